#pragma once

#include <QString>
#include <optional>

namespace mirt::commands {

// The SVG texts of the command icons, read from the resources once. Every icon paints with
// "currentColor", which the view that draws it replaces by its tint.
class CommandIconSet final {
public:
    // The drawing for commands that have none of their own.
    [[nodiscard]] static const QString& defaultSvg();
    // The one drawing of every user script command.
    [[nodiscard]] static const QString& userCommandSvg();
    // The SVG text of the resource icon `name` ("editor_bold"); empty when there is none.
    [[nodiscard]] static QString load(const QString& name);
};

// The drawings of the eight application commands.
class AppCommandIcons final {
public:
    [[nodiscard]] static std::optional<QString> svg(const QString& commandId);
    // `svg`, or the default drawing.
    [[nodiscard]] static QString requireSvg(const QString& commandId);
};

// The drawings of the 49 built-in editor palette entries; "editor.cmd.delete_line" and
// "editor.cmd.delete_note" share one. The formatting toolbars take their icons here too.
class EditorCommandIcons final {
public:
    [[nodiscard]] static std::optional<QString> svg(const QString& commandId);
    [[nodiscard]] static QString requireSvg(const QString& commandId);
    // The ids the table holds, in palette order.
    [[nodiscard]] static int tableSize();
};

} // namespace mirt::commands
