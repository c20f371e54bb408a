/*
 * Passes plain text to and from the application's clipboard.
 */
#include "commands/system_editor_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mirt::commands {

void SystemEditorClipboard::writeText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void SystemEditorClipboard::readText(std::function<void(std::optional<QString>)> onRead)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    // Runs before readText() returns. A missing clipboard, one without plain text and an empty
    // text are all reported as none.
    onRead(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

} // namespace mirt::commands
