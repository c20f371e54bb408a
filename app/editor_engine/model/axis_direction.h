#pragma once

namespace mirt::engine {

// A direction of caret movement.
enum class AxisDirection { up, right, down, left };

} // namespace mirt::engine
