/*
 * Tests a palette row against a search text and prints the row for diagnostics.
 */
#include "commands/command_palette_display_row.h"

#include <algorithm>

namespace mirt::commands {

namespace {

QString paletteRowOptionalText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

bool CommandPaletteDisplayRow::matchesQuery(const QString& query) const
{
    if (query.isEmpty()) {
        return true;
    }
    // Only the row's side is lower-cased here; a query with capitals would not match, so the
    // caller must pass it lower-cased.
    if (primaryTitle.toLower().contains(query) || group.toLower().contains(query)) {
        return true;
    }
    return std::any_of(keywords.cbegin(), keywords.cend(), [&query](const QString& keyword) {
        return keyword.toLower().contains(query);
    });
}

QString CommandPaletteDisplayRow::toString() const
{
    // The single arg() call fills all places in one pass, so a "%1" inside a title is not taken
    // for a placeholder.
    return QStringLiteral("CommandPaletteDisplayRow(commandId: %1, group: %2, title: %3, "
                          "primaryTitle: %4, semanticsLabel: %5, keywords: [%6], iconSvg: %7, "
                          "enabled: %8, shortcutLabel: %9)")
        .arg(commandId, group, title, primaryTitle, semanticsLabel,
             keywords.join(QStringLiteral(", ")), paletteRowOptionalText(iconSvg),
             enabled ? QStringLiteral("true") : QStringLiteral("false"),
             paletteRowOptionalText(shortcutLabel));
}

} // namespace mirt::commands
