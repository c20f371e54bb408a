#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::commands {

// One command as a source offers it to the palette. Immutable value; the title is already in
// the interface language.
struct CommandPaletteEntry final {
    // What activation dispatches; the entry's identity across sources.
    QString commandId;
    // "core", "Editor", "Find", "Note", "View", "Extended"; other groups sort last.
    QString group;
    QString title;
    // Further search words, English and Chinese side by side.
    QStringList keywords;
    std::optional<QString> iconSvg;
    bool enabled = true;
    // Shown when the key bindings give no label for the command.
    std::optional<QString> shortcutLabel;

    bool operator==(const CommandPaletteEntry&) const = default;

    // "CommandPaletteEntry(commandId: …, group: …, …)" with every field.
    [[nodiscard]] QString toString() const;
};

} // namespace mirt::commands
