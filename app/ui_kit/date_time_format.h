#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace mirt::ui_kit {

struct DateTimeFormatOptions {
    bool includeSeconds = true;
    // Today's times show only the clock.
    bool omitCurrentDate = false;
    // Dates of the current year leave out the year.
    bool omitCurrentYear = false;
};

// The one date and time format of the interface: "2024-03-05 22:07:09" in local time.
class DateTimeFormat final {
public:
    // Formats an ISO 8601 date-time text in the system's time zone; any text that is not a
    // date-time comes back unchanged.
    [[nodiscard]] static QString formatDateTime(const QString& text,
                                                const DateTimeFormatOptions& options = {});
    // The same against a given zone and current time (tests pin both).
    [[nodiscard]] static QString formatDateTime(const QString& text,
                                                const DateTimeFormatOptions& options,
                                                const QTimeZone& zone, const QDateTime& now);
    // Parses an ISO 8601 date-time: a date, an optional time with optional fraction and an
    // optional zone designator; a text without a zone is a time in `localZone`.
    [[nodiscard]] static QDateTime parseIso8601(const QString& text, const QTimeZone& localZone);
};

[[nodiscard]] inline QString formatDateTime(const QString& text,
                                            const DateTimeFormatOptions& options = {})
{
    return DateTimeFormat::formatDateTime(text, options);
}

} // namespace mirt::ui_kit
