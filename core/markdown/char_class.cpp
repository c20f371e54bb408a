#include "markdown/char_class.h"

#include <QChar>

namespace vesko::markdown::chars {

bool isNonAsciiPunct(char32_t c) noexcept
{
    return QChar::isPunct(c);
}

} // namespace vesko::markdown::chars
