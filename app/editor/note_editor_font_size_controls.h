#pragma once

#include <QWidget>

namespace mirt::ui_kit {
class StepValueSlider;
}

namespace mirt::editor {

class NoteEditorFontSizeNotifier;

// The stepper for the note body's text size: an optional label, a 12–20 px slider that hands
// over a value once it rests for 300 ms (or at once on release or a button), and a hint that
// only the note body changes.
class NoteEditorFontSizeControls final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCommitDelayMs = 300;

    NoteEditorFontSizeControls(NoteEditorFontSizeNotifier& fontSize, bool showLabel,
                               QWidget* parent = nullptr);

    [[nodiscard]] ui_kit::StepValueSlider* slider() const { return m_slider; }

private:
    ui_kit::StepValueSlider* m_slider;
};

} // namespace mirt::editor
