#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Character classes of the Markdown grammar over UTF-16 text. Internal to the scanner.
namespace vesko::markdown::chars {

[[nodiscard]] constexpr bool isSpaceOrTab(char32_t c) noexcept
{
    return c == u' ' || c == u'\t';
}

[[nodiscard]] constexpr bool isLineEnd(char32_t c) noexcept
{
    return c == u'\n' || c == u'\r';
}

// The first line end ("\n" or "\r") at or after from, or text.size(). Eight code units at a
// time: a note may be one line of a million units.
[[nodiscard]] inline std::size_t findLineEnd(std::u16string_view text, std::size_t from) noexcept
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi16(u'\n');
    const __m128i carriage = _mm_set1_epi16(u'\r');
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, newline), _mm_cmpeq_epi16(units, carriage)));
        if (hits != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
        }
    }
#endif
    while (i < text.size() && !isLineEnd(text[i])) {
        ++i;
    }
    return i;
}

// ASCII whitespace as the block grammar knows it.
[[nodiscard]] constexpr bool isAsciiSpace(char32_t c) noexcept
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C;
}

[[nodiscard]] constexpr bool isAsciiDigit(char32_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

[[nodiscard]] constexpr bool isAsciiAlpha(char32_t c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

[[nodiscard]] constexpr bool isAsciiAlnum(char32_t c) noexcept
{
    return isAsciiAlpha(c) || isAsciiDigit(c);
}

[[nodiscard]] constexpr bool isAsciiPunct(char32_t c) noexcept
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

[[nodiscard]] constexpr char32_t asciiLower(char32_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
}

// Whitespace for emphasis flanking: ASCII whitespace and the Unicode space separators.
[[nodiscard]] constexpr bool isUnicodeWhitespace(char32_t c) noexcept
{
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The Unicode punctuation categories, for code points past ASCII.
[[nodiscard]] bool isNonAsciiPunct(char32_t c) noexcept;

// ASCII punctuation and the Unicode punctuation categories. Inline: every delimiter run asks
// it twice, and nearly always about ASCII.
[[nodiscard]] inline bool isUnicodePunct(char32_t c) noexcept
{
    return c < 0x80 ? isAsciiPunct(c) : isNonAsciiPunct(c);
}

[[nodiscard]] constexpr bool isHighSurrogate(char32_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}

[[nodiscard]] constexpr bool isLowSurrogate(char32_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

[[nodiscard]] constexpr char32_t fromSurrogates(char16_t high, char16_t low) noexcept
{
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// Code point that ends right before position i; a line end at the start of the text.
[[nodiscard]] inline char32_t codePointBefore(std::u16string_view s, std::size_t i) noexcept
{
    if (i == 0 || i > s.size()) {
        return u'\n';
    }
    const char16_t low = s[i - 1];
    if (isLowSurrogate(low) && i >= 2 && isHighSurrogate(s[i - 2])) {
        return fromSurrogates(s[i - 2], low);
    }
    return low;
}

// Code point that starts at position i; a line end past the end of the text.
[[nodiscard]] inline char32_t codePointAt(std::u16string_view s, std::size_t i) noexcept
{
    if (i >= s.size()) {
        return u'\n';
    }
    const char16_t high = s[i];
    if (isHighSurrogate(high) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
        return fromSurrogates(high, s[i + 1]);
    }
    return high;
}

} // namespace vesko::markdown::chars
