#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::commands {

// One row of the palette: an entry with its group label and shortcut label resolved for the
// current language and key bindings. Immutable value.
struct CommandPaletteDisplayRow final {
    QString commandId;
    // The group id, not its label.
    QString group;
    QString title;
    // The title alone for "core" and "Editor"; otherwise "<group label>: <title>".
    QString primaryTitle;
    // "<group label> · <title>".
    QString semanticsLabel;
    // The entry's keywords followed by the group label.
    QStringList keywords;
    std::optional<QString> iconSvg;
    bool enabled = true;
    std::optional<QString> shortcutLabel;

    bool operator==(const CommandPaletteDisplayRow&) const = default;

    // Substring test of the trimmed, lower-cased query against the shown title, the group id
    // and the keywords; never the command id or the shortcut. An empty query matches.
    [[nodiscard]] bool matchesQuery(const QString& query) const;

    [[nodiscard]] QString toString() const;
};

} // namespace mirt::commands
