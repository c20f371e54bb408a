/*
 * Lets a note's view port drive the code editor engine. Carets are converted between one offset
 * into the whole text and the engine's line index and offset, using line starts counted afresh
 * from the current text on each call. Calls that need the field first check that the editor still
 * exists and has one; without it reads give an empty, zero or -1 answer and writes do nothing.
 * Jumps and line positions go straight to the scroll controller, without that check.
 */
#include "editor/code_editor_view_port.h"

#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <algorithm>

namespace mirt::editor {

namespace {

// The lines' starts as UTF-16 offsets into the text joined with "\n".
QList<int> lineStartsOf(const QString& text)
{
    // "ab\n\nc" gives 0, 3 and 4. Empty text still has one line, at 0, and a final newline adds an
    // empty last line that starts at the text's end.
    QList<int> starts{0};
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            starts << i + 1;
        }
    }
    return starts;
}

} // namespace

// The editor is held by a QPointer, which turns null when it is destroyed. The scroll controller
// is a plain pointer and must outlive this object.
CodeEditorViewPort::CodeEditorViewPort(engine::CodeEditor& editor,
                                       engine::CodeScrollController& scroll,
                                       std::function<QString()> boundNoteId)
    : m_editor(&editor), m_scroll(&scroll), m_boundNoteId(std::move(boundNoteId))
{}

bool CodeEditorViewPort::isMounted() const
{
    return m_editor && m_editor->field();
}

QString CodeEditorViewPort::boundNoteId() const
{
    return m_boundNoteId ? m_boundNoteId() : QString();
}

std::optional<double> CodeEditorViewPort::scrollPixels() const
{
    const engine::CodeField* field = isMounted() ? m_editor->field() : nullptr;
    // A field with no vertical extent has no position to report, which callers can tell apart from
    // being at 0; maxScrollExtent answers 0 in the same case.
    if (!field || !field->layout().maxVerticalScrollExtent()) {
        return std::nullopt;
    }
    return field->scroller().verticalPixels();
}

double CodeEditorViewPort::maxScrollExtent() const
{
    return isMounted() ? m_editor->field()->layout().maxVerticalScrollExtent().value_or(0) : 0;
}

void CodeEditorViewPort::jumpTo(double pixels)
{
    m_scroll->jumpVertical(pixels);
}

std::optional<int> CodeEditorViewPort::firstVisibleLineIndex() const
{
    return m_scroll->firstVisibleLineIndex();
}

std::optional<double> CodeEditorViewPort::firstVisibleLinePixelOffset() const
{
    return m_scroll->firstVisibleLinePixelOffset();
}

std::optional<double> CodeEditorViewPort::pixelOffsetForLine(int line, double residual) const
{
    return m_scroll->pixelOffsetForLine(line, residual);
}

void CodeEditorViewPort::setLayoutChangedCallback(std::function<void()> callback)
{
    m_scroll->setLayoutListener(std::move(callback));
}

void CodeEditorViewPort::clearFirstLayoutReady()
{
    m_scroll->resetFirstLayoutReady();
}

bool CodeEditorViewPort::hasFocus() const
{
    return isMounted() && m_editor->field()->hasFocus();
}

void CodeEditorViewPort::requestFocus()
{
    if (isMounted()) {
        m_editor->ensureInput();
    }
}

void CodeEditorViewPort::unfocus()
{
    if (isMounted()) {
        m_editor->field()->clearFocus();
    }
}

std::pair<int, int> CodeEditorViewPort::selection() const
{
    if (!isMounted()) {
        return {-1, -1};
    }
    const engine::CodeLineEditingController& controller = m_editor->controller();
    const QList<int> starts = lineStartsOf(controller.text());
    const engine::CodeLineSelection& selection = controller.selection();
    const auto linear = [&starts](int index, int offset) {
        if (index < 0 || offset < 0 || index >= starts.size()) {
            return -1;
        }
        return starts[index] + offset;
    };
    return {linear(selection.baseIndex, selection.baseOffset),
            linear(selection.extentIndex, selection.extentOffset)};
}

int CodeEditorViewPort::textLength() const
{
    return isMounted() ? static_cast<int>(m_editor->controller().text().size()) : 0;
}

void CodeEditorViewPort::setCollapsedSelection(int offset)
{
    if (!isMounted()) {
        return;
    }
    engine::CodeLineEditingController& controller = m_editor->controller();
    const QString text = controller.text();
    const QList<int> starts = lineStartsOf(text);
    const int clamped = std::clamp(offset, 0, static_cast<int>(text.size()));
    const auto line = std::upper_bound(starts.begin(), starts.end(), clamped) - starts.begin() - 1;
    controller.setSelection(engine::CodeLineSelection::fromPosition(
        {static_cast<int>(line), clamped - starts[line], engine::TextAffinity::downstream}));
}

void CodeEditorViewPort::showSoftKeyboard(bool show)
{
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        show ? input->show() : input->hide();
    }
}

} // namespace mirt::editor
