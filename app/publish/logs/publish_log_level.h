#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::publish {

// The levels of the core's log lines ("<time> LEVEL message"), in display order.
enum class PublishLogLevel { debug, info, warn, error };

// The four levels in order: the default filter and the menu's rows.
inline constexpr PublishLogLevel kAllPublishLogLevels[] = {
    PublishLogLevel::debug, PublishLogLevel::info, PublishLogLevel::warn, PublishLogLevel::error};

// A set of levels kept in display order.
using PublishLogLevelSet = QList<PublishLogLevel>;

// Reading levels out of log lines and filtering lines by them. A line without a level of its own
// (a continuation) belongs to the nearest leveled line above it.
class PublishLogLevels final {
public:
    // "DEBUG", "INFO", "WARN", "ERROR".
    [[nodiscard]] static QString token(PublishLogLevel level);
    // A stored token, trimmed and upper-cased; "WARNING" is no token.
    [[nodiscard]] static std::optional<PublishLogLevel> fromToken(const QString& text);
    // The level named by a line's second word ("WARNING" also counts as warn).
    [[nodiscard]] static std::optional<PublishLogLevel> parseLine(const QString& line);
    // Each line's own level, else that of the nearest leveled line above; none before the first.
    [[nodiscard]] static QList<std::optional<PublishLogLevel>>
    resolveEffectiveLevels(const QStringList& lines);
    // The lines whose effective level is none or enabled; all lines when all four are enabled.
    [[nodiscard]] static QStringList filterLines(const QStringList& lines,
                                                 const PublishLogLevelSet& enabled);

    [[nodiscard]] static PublishLogLevelSet all();
    // `levels` without duplicates, in display order.
    [[nodiscard]] static PublishLogLevelSet ordered(const PublishLogLevelSet& levels);
    [[nodiscard]] static bool isAll(const PublishLogLevelSet& levels);
    // Whether a line of effective level `level` is shown under `enabled`.
    [[nodiscard]] static bool shows(const std::optional<PublishLogLevel>& level,
                                    const PublishLogLevelSet& enabled);
};

} // namespace mirt::publish
