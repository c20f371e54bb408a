/*
 * Converts between microsecond UTC moments and ISO-8601 text. Parsing matches the shape with one
 * pattern, checks the calendar and clock ranges, then shifts any zone offset to UTC; formatting
 * writes UTC with a closing "Z", so an offset in the input is not kept.
 */
#include "fonts/font_timestamp.h"

#include <QRegularExpression>

namespace mirt::fonts {

using namespace std::chrono;

QString FontTimestampText::format(FontTimestamp time)
{
    // Flooring, not truncating, keeps the time of day from going negative before 1970: one
    // microsecond before the epoch becomes 1969-12-31 and 23:59:59.999999.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const auto micros = clock.subseconds().count();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(int(date.year()), 4, 10, QLatin1Char('0'))
                       .arg(unsigned(date.month()), 2, 10, QLatin1Char('0'))
                       .arg(unsigned(date.day()), 2, 10, QLatin1Char('0'))
                       .arg(clock.hours().count(), 2, 10, QLatin1Char('0'))
                       .arg(clock.minutes().count(), 2, 10, QLatin1Char('0'))
                       .arg(qint64(clock.seconds().count()), 2, 10, QLatin1Char('0'))
                       .arg(qint64(micros / 1000), 3, 10, QLatin1Char('0'));
    // 123456 microseconds give ".123" and then "456"; 123000 stop at ".123".
    if (micros % 1000 != 0) {
        text += QStringLiteral("%1").arg(qint64(micros % 1000), 3, 10, QLatin1Char('0'));
    }
    return text + QLatin1Char('Z');
}

std::optional<FontTimestamp> FontTimestampText::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
        R"(\s*(?:([Zz])|([+-])(\d{2}):?(\d{2}))?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const year_month_day date{year{match.captured(1).toInt()},
                              month{match.captured(2).toUInt()},
                              day{match.captured(3).toUInt()}};
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    // The pattern checks only digits, so 30 February, hour 24 and second 60 are refused here.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    QString fraction = match.captured(7).left(6);
    qint64 micros = 0;
    if (!fraction.isEmpty()) {
        // Padding on the right gives the digits their place value: ".5" becomes "500000", half a
        // second.
        micros = fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
    }
    FontTimestamp time = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} +
                         microseconds{micros};
    if (!match.captured(9).isEmpty()) {
        const minutes offset = hours{match.captured(10).toInt()} +
                               minutes{match.captured(11).toInt()};
        // A zone ahead of UTC is subtracted: 10:00+02:00 has an offset of 120 minutes and becomes
        // 08:00 UTC. With "Z" or no zone the sign group is empty and this is skipped.
        time += match.captured(9) == QLatin1String("+") ? -offset : offset;
    }
    return time;
}

FontTimestamp FontTimestampText::now()
{
    // The system clock may tick finer than a microsecond, and that conversion has to be explicit.
    return floor<microseconds>(system_clock::now());
}

} // namespace mirt::fonts
