#pragma once
// The note editor's real controller in a real code field offscreen, seen through the editor's
// adapter, for the template, footnote and task tools.

#include "../commands/editor_commands_fixture.h"
#include "editor_engine/model/code_line_editing_value.h"

namespace mirt::testing {

// "a ‹1› b" from "a [1] b": brackets are awkward to type in test tables.
inline QString tokens(QString text)
{
    text.replace(u'[', QChar(0x2039));
    text.replace(u']', QChar(0x203A));
    return text;
}

struct EditorToolsFixture {
    // `prepare` runs on the controller before the field first paints it.
    explicit EditorToolsFixture(
        const QString& text, QSize size = {400, 200},
        const std::function<void(editor::VeskoCodeEditingController&)>& prepare = {})
        : controller(text), adapter(controller)
    {
        if (prepare)
            prepare(controller);
        engine::CodeEditorStyle style;
        style.fontSize = 14;
        style.fontHeight = 1.4;
        style.textColor = QColor(Qt::black);
        editor = std::make_unique<engine::CodeEditor>(&controller, &scroll, style);
        editor->resize(size);
        editor->show();
        flush();
    }

    void flush() const
    {
        QCoreApplication::sendPostedEvents();
        editor->field()->flushFrame();
    }
    [[nodiscard]] QString text() const { return adapter.text(); }
    [[nodiscard]] engine::TextSelection selection() const { return adapter.selection(); }
    [[nodiscard]] QString selectedText() const
    {
        const engine::TextSelection s = selection();
        return text().mid(s.start(), s.end() - s.start());
    }
    void select(int base, int extent) { adapter.setSelection({base, extent}); }
    void caret(int offset) { adapter.setSelection(engine::TextSelection::collapsed(offset)); }
    // Selects the first occurrence of `needle`.
    void selectText(const QString& needle)
    {
        const int at = int(text().indexOf(needle));
        select(at, at + int(needle.size()));
    }

    editor::VeskoCodeEditingController controller;
    editor::CodeLineEditingControllerAdapter adapter;
    engine::CodeScrollController scroll;
    std::unique_ptr<engine::CodeEditor> editor;
};

} // namespace mirt::testing
