#pragma once

#include <cstddef>
#include <cstdint>

namespace vesko::wire {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(const uint8_t* data, size_t size) noexcept;

} // namespace vesko::wire
