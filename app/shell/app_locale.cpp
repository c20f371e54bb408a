/*
 * Reads a language tag strictly from left to right into language, script and region, and joins
 * them with underscores again in name(). Each part is recognised by its length and kind of
 * characters alone, not by a list of known codes.
 */
#include "shell/app_locale.h"

#include <QStringList>

namespace mirt::shell {

namespace {

// True for an empty string too, so callers check the length as well.
bool isLetters(const QString& text)
{
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            return false;
        }
    }
    return true;
}

bool isDigits(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

} // namespace

// For example, "zh_hans_cn.UTF-8" becomes "zh-hans-cn" and gives zh, Hans and CN. A blank tag
// gives an empty locale, which callers can tell by its empty languageCode.
AppLocale AppLocale::fromLanguageTag(const QString& tag)
{
    QString normalized = tag.trimmed();
    // POSIX names carry an encoding or modifier ("zh_CN.UTF-8", "de_DE@euro").
    normalized = normalized.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = normalized.split(QLatin1Char('-'), Qt::SkipEmptyParts);

    AppLocale locale;
    if (parts.isEmpty()) {
        return locale;
    }
    locale.languageCode = parts.first().toLower();
    qsizetype next = 1;
    if (next < parts.size() && parts[next].size() == 4 && isLetters(parts[next])) {
        locale.scriptCode = parts[next].left(1).toUpper() + parts[next].mid(1).toLower();
        ++next;
    }
    // Without a script, next is still 1, so "en-GB" finds its region there. Only this one part is
    // tried: "ca-valencia-ES" gives just "ca".
    if (next < parts.size() && ((parts[next].size() == 2 && isLetters(parts[next])) ||
                                (parts[next].size() == 3 && isDigits(parts[next])))) {
        locale.countryCode = parts[next].toUpper();
    }
    return locale;
}

QString AppLocale::name() const
{
    QString result = languageCode;
    if (!scriptCode.isEmpty()) {
        result += QLatin1Char('_') + scriptCode;
    }
    if (!countryCode.isEmpty()) {
        result += QLatin1Char('_') + countryCode;
    }
    return result;
}

QDebug operator<<(QDebug debug, const AppLocale& locale)
{
    // Restores the caller's spacing setting, which nospace() changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "AppLocale(" << locale.name() << ')';
    return debug;
}

} // namespace mirt::shell
