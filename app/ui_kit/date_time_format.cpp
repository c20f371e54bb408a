/*
 * Turns ISO 8601 text into short numeric dates and times for display. parseIso8601() yields an
 * invalid QDateTime for text it cannot read, and formatDateTime() then hands the text back
 * unchanged. Otherwise the moment is converted to the display zone before its day is compared with
 * today, so what gets omitted follows the viewer's calendar. The shorter overload supplies the
 * system zone and the current time.
 */
#include "ui_kit/date_time_format.h"

#include <QRegularExpression>

namespace mirt::ui_kit {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clockText(const QTime& t, bool includeSeconds)
{
    QString text = twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
    if (includeSeconds)
        text += QLatin1Char(':') + twoDigits(t.second());
    return text;
}

} // namespace

QDateTime DateTimeFormat::parseIso8601(const QString& text, const QTimeZone& localZone)
{
    // Date, then an optional time ("T" or a space) with an optional fraction, then an optional
    // zone ("Z" or an offset with or without a colon).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)?)"
        R"(\s*(Z|z|[+-]\d\d(?::?\d\d)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch() || text.trimmed().isEmpty())
        return {};

    // In the compact form the year group first grabs up to six digits and then backs off: 20240115
    // splits into 2024, 01 and 15.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};

    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString fraction = m.captured(7);
    // The fraction is cut or padded to three digits: "5" means 500 ms and "123456" means 123.
    const int millis = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, '0').toInt();
    // 24:00 is the end of the day: midnight of the next one.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && millis == 0;
    // QTime rejects hour 24, so it becomes 0 here and the day is added at the end. 24:30 is left
    // alone and fails the validity check.
    if (endOfDay)
        hour = 0;
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return {};

    const QString zoneText = m.captured(8);
    QDateTime result;
    if (zoneText.isEmpty()) {
        result = QDateTime(date, time, localZone);
    } else if (zoneText.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        result = QDateTime(date, time, QTimeZone::utc());
    } else {
        // "+05:30" becomes "0530", that is 5 * 3600 + 30 * 60 = 19800 seconds east of UTC; "+05"
        // has zero minutes.
        QString digits = zoneText.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return {};
        const int sign = zoneText.startsWith(QLatin1Char('-')) ? -1 : 1;
        result = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    }
    // 2024-12-31T24:00 becomes 2025-01-01 00:00.
    if (endOfDay)
        result = result.addDays(1);
    return result.isValid() ? result : QDateTime();
}

QString DateTimeFormat::formatDateTime(const QString& text, const DateTimeFormatOptions& options)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return formatDateTime(text, options, zone, QDateTime::currentDateTime().toTimeZone(zone));
}

QString DateTimeFormat::formatDateTime(const QString& text, const DateTimeFormatOptions& options,
                                       const QTimeZone& zone, const QDateTime& now)
{
    const QDateTime parsed = parseIso8601(text, zone);
    if (!parsed.isValid())
        return text;
    const QDateTime local = parsed.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    const QDate day = local.date();
    const QString clock = clockText(local.time(), options.includeSeconds);

    if (options.omitCurrentDate && day == today)
        return clock;

    QString dateText;
    // With the current year omitted, 5 March at 09:07 reads "03-05 09:07"; in another year the
    // year is put in front.
    if (!(options.omitCurrentYear && day.year() == today.year()))
        dateText = QString::number(day.year()) + QLatin1Char('-');
    dateText += twoDigits(day.month()) + QLatin1Char('-') + twoDigits(day.day());
    return dateText + QLatin1Char(' ') + clock;
}

} // namespace mirt::ui_kit
