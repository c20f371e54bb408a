/*
 * Finds the level of log lines and filters them by a set of enabled levels. A line's level is
 * parsed from its second word, and a line without one takes the level of the nearest line above
 * that has one. Both the level list and the filter walk the lines with this same carry, so a
 * change to the rule must be made in both. The set helpers depend on the shared list of levels for
 * order and completeness.
 */
#include "publish/logs/publish_log_level.h"

namespace mirt::publish {

namespace {

qsizetype skipLogSpaces(const QString& text, qsizetype from)
{
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    return from;
}

qsizetype skipLogWord(const QString& text, qsizetype from)
{
    while (from < text.size() && !text.at(from).isSpace())
        ++from;
    return from;
}

} // namespace

QString PublishLogLevels::token(PublishLogLevel level)
{
    switch (level) {
    case PublishLogLevel::debug:
        return QStringLiteral("DEBUG");
    case PublishLogLevel::info:
        return QStringLiteral("INFO");
    case PublishLogLevel::warn:
        return QStringLiteral("WARN");
    case PublishLogLevel::error:
        return QStringLiteral("ERROR");
    }
    return {};
}

// Case and outer spaces are ignored, but the word must equal a token: "warning" gives nothing
// here, while the line parser accepts it.
std::optional<PublishLogLevel> PublishLogLevels::fromToken(const QString& text)
{
    const QString upper = text.trimmed().toUpper();
    for (PublishLogLevel level : kAllPublishLogLevels) {
        if (upper == token(level))
            return level;
    }
    return std::nullopt;
}

// Only the second word counts, and it must match whole. In "12:30:05 WARN disk" the first word
// ends at 8 and the second spans 9 to 13, giving warn; "INFO started" has no level, nor does
// "12:30:05 WARN: disk".
std::optional<PublishLogLevel> PublishLogLevels::parseLine(const QString& line)
{
    // Words are found in place: a 100,000-line log is parsed on every reload.
    const qsizetype start = skipLogSpaces(line, 0);
    if (start == line.size())
        return std::nullopt;
    const qsizetype afterFirst = skipLogWord(line, start);
    if (afterFirst == line.size())
        return std::nullopt;
    const qsizetype wordStart = skipLogSpaces(line, afterFirst);
    const qsizetype wordEnd = skipLogWord(line, wordStart);
    // Reached when only spaces follow the first word.
    if (wordEnd == wordStart)
        return std::nullopt;
    const QStringView word = QStringView(line).mid(wordStart, wordEnd - wordStart);
    const auto is = [&word](QLatin1StringView name) {
        return word.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (is(QLatin1StringView("DEBUG")))
        return PublishLogLevel::debug;
    if (is(QLatin1StringView("INFO")))
        return PublishLogLevel::info;
    if (is(QLatin1StringView("WARN")) || is(QLatin1StringView("WARNING")))
        return PublishLogLevel::warn;
    if (is(QLatin1StringView("ERROR")))
        return PublishLogLevel::error;
    return std::nullopt;
}

QList<std::optional<PublishLogLevel>>
PublishLogLevels::resolveEffectiveLevels(const QStringList& lines)
{
    QList<std::optional<PublishLogLevel>> levels;
    levels.reserve(lines.size());
    // Stays empty until the first line with a level, so lines before it have none.
    std::optional<PublishLogLevel> carried;
    for (const QString& line : lines) {
        if (const auto own = parseLine(line))
            carried = own;
        levels.append(carried);
    }
    return levels;
}

// With only error enabled, an INFO line and the unmarked lines under it are dropped together, up
// to the next line with a level. The carry starts empty on each call, so a list cut in mid-entry
// begins with lines that are shown whatever the filter.
QStringList PublishLogLevels::filterLines(const QStringList& lines,
                                          const PublishLogLevelSet& enabled)
{
    if (isAll(enabled))
        return lines;
    QStringList shown;
    std::optional<PublishLogLevel> carried;
    for (const QString& line : lines) {
        if (const auto own = parseLine(line))
            carried = own;
        if (shows(carried, enabled))
            shown.append(line);
    }
    return shown;
}

PublishLogLevelSet PublishLogLevels::all()
{
    return {std::begin(kAllPublishLogLevels), std::end(kAllPublishLogLevels)};
}

// Walking the full list rather than the input gives a fixed order and drops duplicates.
PublishLogLevelSet PublishLogLevels::ordered(const PublishLogLevelSet& levels)
{
    PublishLogLevelSet result;
    for (PublishLogLevel level : kAllPublishLogLevels) {
        if (levels.contains(level))
            result.append(level);
    }
    return result;
}

bool PublishLogLevels::isAll(const PublishLogLevelSet& levels)
{
    for (PublishLogLevel level : kAllPublishLogLevels) {
        if (!levels.contains(level))
            return false;
    }
    return true;
}

bool PublishLogLevels::shows(const std::optional<PublishLogLevel>& level,
                             const PublishLogLevelSet& enabled)
{
    // Lines without a level pass even when the enabled set is empty.
    return !level || enabled.contains(*level);
}

} // namespace mirt::publish
