#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesko::markdown {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string toUtf8(std::u16string_view text);

// UTF-8 to UTF-16; malformed sequences become U+FFFD, one per offending byte.
[[nodiscard]] std::u16string toUtf16(std::string_view text);

} // namespace vesko::markdown
