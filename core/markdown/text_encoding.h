#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesko::markdown {

// Writes the code point c as UTF-8 at out + at, where there is room for it; returns the end.
inline std::size_t writeUtf8(char* out, std::size_t at, char32_t c)
{
    if (c < 0x80) {
        out[at++] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[at++] = static_cast<char>(0xC0 | (c >> 6));
        out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[at++] = static_cast<char>(0xE0 | (c >> 12));
        out[at++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[at++] = static_cast<char>(0xF0 | (c >> 18));
        out[at++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[at++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return at;
}

inline void appendUtf8(std::string& out, char32_t c)
{
    char bytes[4];
    out.append(bytes, writeUtf8(bytes, 0, c));
}

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string toUtf8(std::u16string_view text);

// UTF-8 to UTF-16; malformed sequences become U+FFFD, one per offending byte.
[[nodiscard]] std::u16string toUtf16(std::string_view text);

} // namespace vesko::markdown
