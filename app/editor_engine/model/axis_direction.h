#pragma once

// A direction of caret movement.
enum class AxisDirection { up, right, down, left };
