#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace mirt::fonts {

// A moment in UTC to the microsecond, so that a manifest read and written again keeps its
// "installed_at" texts unchanged.
using FontTimestamp = std::chrono::sys_time<std::chrono::microseconds>;

// ISO-8601 text of a FontTimestamp.
class FontTimestampText final {
public:
    // "2024-05-01T08:09:10.123Z", or "…10.123456Z" when the microseconds are not zero.
    [[nodiscard]] static QString format(FontTimestamp time);
    // A date-time with optional seconds, fraction (more than six digits are cut off) and zone
    // ("Z" or ±hh[:]mm); without a zone the time is taken as UTC. None when it does not parse.
    [[nodiscard]] static std::optional<FontTimestamp> parse(const QString& text);
    [[nodiscard]] static FontTimestamp now();
};

} // namespace mirt::fonts
