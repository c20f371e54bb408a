#pragma once

#include <string_view>

namespace vesko::pdf {

// A formula travels inside inline markup as its TeX, escaped like the text around it, between
// two private-use characters; the opening one says inline or display style.
inline constexpr std::string_view kMathInlineOpen = "\xEE\x80\x80";  // U+E000
inline constexpr std::string_view kMathDisplayOpen = "\xEE\x80\x81"; // U+E001
inline constexpr std::string_view kMathClose = "\xEE\x80\x82";       // U+E002

} // namespace vesko::pdf
