/*
 * Prints an entry for diagnostics, with "null" for an absent icon or shortcut.
 */
#include "commands/command_palette_entry.h"

namespace mirt::commands {

namespace {

QString paletteEntryOptionalText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

QString CommandPaletteEntry::toString() const
{
    // One arg() call for all fields keeps percent signs in their texts from being read as
    // placeholders.
    return QStringLiteral("CommandPaletteEntry(commandId: %1, group: %2, title: %3, "
                          "keywords: [%4], iconSvg: %5, enabled: %6, shortcutLabel: %7)")
        .arg(commandId, group, title, keywords.join(QStringLiteral(", ")),
             paletteEntryOptionalText(iconSvg),
             enabled ? QStringLiteral("true") : QStringLiteral("false"),
             paletteEntryOptionalText(shortcutLabel));
}

} // namespace mirt::commands
