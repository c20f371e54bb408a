#include "markdown/char_class.h"

#include <QChar>

namespace vesko::markdown::chars {

bool isUnicodePunct(char32_t c) noexcept
{
    if (c < 0x80) {
        return isAsciiPunct(c);
    }
    return QChar::isPunct(c);
}

char32_t codePointBefore(std::u16string_view s, std::size_t i) noexcept
{
    if (i == 0 || i > s.size()) {
        return u'\n';
    }
    const char16_t low = s[i - 1];
    if (QChar::isLowSurrogate(low) && i >= 2 && QChar::isHighSurrogate(s[i - 2])) {
        return QChar::surrogateToUcs4(s[i - 2], low);
    }
    return low;
}

char32_t codePointAt(std::u16string_view s, std::size_t i) noexcept
{
    if (i >= s.size()) {
        return u'\n';
    }
    const char16_t high = s[i];
    if (QChar::isHighSurrogate(high) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1])) {
        return QChar::surrogateToUcs4(high, s[i + 1]);
    }
    return high;
}

} // namespace vesko::markdown::chars
