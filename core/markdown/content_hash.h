#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesko::markdown {

// 64-bit hash of a text's UTF-16 code units; never 0, so that 0 can mean "no analysis".
[[nodiscard]] std::uint64_t contentHash(std::u16string_view text) noexcept;

} // namespace vesko::markdown
