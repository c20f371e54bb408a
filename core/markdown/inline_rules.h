#pragma once

#include <cstdint>

// Rules of the inline extensions both the highlighter (UTF-16) and the HTML renderer (UTF-8)
// apply, so that math, superscript and subscript look the same in the editor and the preview.
namespace vesko::markdown::rules {

inline constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

template <class Ch> constexpr bool isBlank(Ch c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C;
}

template <class Ch> constexpr bool isDigit(Ch c) noexcept
{
    return c >= '0' && c <= '9';
}

// "$" at i opens inline math: a single dollar (not next to another) before a non-blank.
template <class Ch> constexpr bool opensInlineMath(const Ch* s, std::uint32_t n, std::uint32_t i)
{
    return s[i] == '$' && (i == 0 || s[i - 1] != '$') && i + 1 < n && s[i + 1] != '$' &&
           !isBlank(s[i + 1]);
}

// "$" at j closes inline math: after a non-blank that is no backslash, not before a digit.
template <class Ch> constexpr bool closesInlineMath(const Ch* s, std::uint32_t n, std::uint32_t j)
{
    return s[j] == '$' && !isBlank(s[j - 1]) && s[j - 1] != '\\' && s[j - 1] != '$' &&
           (j + 1 >= n || (!isDigit(s[j + 1]) && s[j + 1] != '$'));
}

template <class Ch>
std::uint32_t findInlineMathCloser(const Ch* s, std::uint32_t n, std::uint32_t from)
{
    for (std::uint32_t j = from; j < n; ++j) {
        if (s[j] == '$' && closesInlineMath(s, n, j)) {
            return j;
        }
    }
    return kNotFound;
}

// "$$" at i opens display math: exactly two dollars.
template <class Ch> constexpr bool opensDisplayMath(const Ch* s, std::uint32_t n, std::uint32_t i)
{
    return s[i] == '$' && (i == 0 || s[i - 1] != '$') && i + 2 < n && s[i + 1] == '$' &&
           s[i + 2] != '$';
}

// First "$$" at or after from; display math needs some non-blank content before it.
template <class Ch>
std::uint32_t findDisplayMathCloser(const Ch* s, std::uint32_t n, std::uint32_t from)
{
    for (std::uint32_t j = from; j + 1 < n; ++j) {
        if (s[j] == '$' && s[j + 1] == '$') {
            return j;
        }
    }
    return kNotFound;
}

template <class Ch>
bool hasVisibleContent(const Ch* s, std::uint32_t start, std::uint32_t end)
{
    for (std::uint32_t i = start; i < end; ++i) {
        if (!isBlank(s[i])) {
            return true;
        }
    }
    return false;
}

// Characters allowed inside "^sup^" and "~sub~": no blanks and no Markdown punctuation.
template <class Ch> constexpr bool isScriptChar(Ch c) noexcept
{
    if (isBlank(c)) {
        return false;
    }
    switch (c) {
    case '*':
    case '_':
    case '`':
    case '[':
    case ']':
    case '<':
    case '>':
    case '!':
    case '\\':
    case '$':
    case '^':
    case '~':
    case '&':
        return false;
    default:
        return true;
    }
}

// Closing "^" or "~" of a script opened at i, or kNotFound. "^" right after "[" starts a
// footnote label; "~" next to another "~" belongs to strikethrough.
template <class Ch>
std::uint32_t findScriptCloser(const Ch* s, std::uint32_t n, std::uint32_t i, Ch mark)
{
    if (mark == '^' && i > 0 && s[i - 1] == '[') {
        return kNotFound;
    }
    if (mark == '~' && ((i > 0 && s[i - 1] == '~') || (i + 1 < n && s[i + 1] == '~'))) {
        return kNotFound;
    }
    std::uint32_t j = i + 1;
    while (j < n && isScriptChar(s[j])) {
        ++j;
    }
    if (j == i + 1 || j >= n || s[j] != mark) {
        return kNotFound;
    }
    if (mark == '~' && j + 1 < n && s[j + 1] == '~') {
        return kNotFound;
    }
    return j;
}

} // namespace vesko::markdown::rules
