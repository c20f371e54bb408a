/*
 * Lays out an optional label, a slider and a hint in one column and ties the slider to the shared
 * font size in both directions. A value the slider hands over goes to the notifier, and a state
 * change in the notifier is put back into the slider, so a size set elsewhere shows here too.
 */
#include "editor/note_editor_font_size_controls.h"

#include "editor/note_editor_font_size.h"
#include "editor/note_editor_font_size_notifier.h"
#include "platform/localized_text.h"
#include "ui_kit/step_value_slider.h"
#include "ui_kit/scaled_font.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::editor {

NoteEditorFontSizeControls::NoteEditorFontSizeControls(NoteEditorFontSizeNotifier& fontSize,
                                                       bool showLabel, QWidget* parent)
    : QWidget(parent),
      m_slider(new ui_kit::StepValueSlider(fontSize.state(), NoteEditorFontSize::kMin,
                                           NoteEditorFontSize::kMax, QStringLiteral("px"),
                                           kCommitDelayMs, this))
{
    setObjectName(QStringLiteral("NoteEditorFontSizeControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A host that already names the setting, such as a dialog with the same title, leaves the
    // label and its gap out.
    if (showLabel) {
        auto* label = new QLabel(platform::localized("Editor text size", "编辑器字号"), this);
        label->setObjectName(QStringLiteral("NoteEditorFontSizeLabel"));
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        label->setFont(font);
        column->addWidget(label);
        column->addSpacing(8);
    }
    column->addWidget(m_slider);
    column->addSpacing(8);
    auto* hint = new QLabel(platform::localized("Only affects note editor body text.",
                                                "仅影响笔记编辑器正文字号。"),
                            this);
    hint->setObjectName(QStringLiteral("NoteEditorFontSizeHint"));
    hint->setWordWrap(true);
    hint->setFont(ui_kit::scaledFont(hint->font(), 0.9));
    column->addWidget(hint);

    // The lambda holds the notifier by reference, so the notifier must outlive these controls.
    connect(m_slider, &ui_kit::StepValueSlider::changed, this,
            [&fontSize](int value) { fontSize.setFontSize(value); });
    // A value echoed back from here raises no second change, because setFontSize sets the state
    // only when the size differs.
    connect(&fontSize, &platform::NotifierBase::changed, m_slider,
            [this, &fontSize] { m_slider->setValue(fontSize.state()); });
}

} // namespace mirt::editor
