/*
 * Opens a dialog around the font size controls and suspends until it closes; the controls write
 * straight to the notifier, so no result is read from the dialog.
 */
#include "editor/note_editor_font_size_dialog.h"

#include "editor/note_editor_font_size_controls.h"
#include "platform/localized_text.h"
#include "ui_kit/app_alert_dialog.h"

#include <QPointer>

namespace mirt::editor {

QCoro::Task<void> NoteEditorFontSizeDialog::show(QWidget* context,
                                                 NoteEditorFontSizeNotifier& fontSize)
{
    if (context == nullptr)
        co_return;
    auto* dialog = new ui_kit::AppAlertDialog;
    dialog->setObjectName(QStringLiteral("NoteEditorFontSizeDialog"));
    dialog->setTitle(platform::localized("Editor text size", "编辑器字号"));
    auto* controls = new NoteEditorFontSizeControls(fontSize, false);
    // The controls get 360 - 48 = 312 pixels.
    controls->setFixedWidth(kWidth - 48);
    dialog->setContent(controls);
    dialog->addAction({QStringLiteral("close"), platform::localized("Close", "关闭")});
    // The notifier is used by reference throughout this wait, so it must live until the dialog
    // closes.
    co_await dialog->exec(context);
}

} // namespace mirt::editor
