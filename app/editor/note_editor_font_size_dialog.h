#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::editor {

class NoteEditorFontSizeNotifier;

// "Editor text size": the stepper in a 360-wide dialog with one Close action. Changes apply
// while it is open; closing changes nothing.
class NoteEditorFontSizeDialog final {
public:
    static constexpr int kWidth = 360;

    NoteEditorFontSizeDialog() = delete;
    // Completes when the dialog closes.
    static QCoro::Task<void> show(QWidget* context, NoteEditorFontSizeNotifier& fontSize);
};

} // namespace mirt::editor
