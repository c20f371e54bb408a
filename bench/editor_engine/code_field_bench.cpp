// The code field's layout and paint on a 1 MB text, each beside QPlainTextEdit doing the same
// on the same text in this process: scrolling by pages, scrolling row by row over lines never
// laid out, and one painted frame after a keystroke, with and without word wrap; and one
// floating-caret step beside a plain caret move on the same view.
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/model/axis_direction.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_floating_cursor_point.h"
#include "editor_engine/view/code_input_controller.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

using namespace mirt::engine;

namespace {

constexpr QSize kViewSize(800, 600);
constexpr int kMiddleLine = 10000;

// About 1 MB in 20,000 lines; every fourth line is long enough to wrap in an 800 px view.
const QString& text()
{
    static const QString value = [] {
        QStringList lines;
        for (int i = 0; i < 20000; ++i) {
            if (i % 4 == 3) {
                QString longLine;
                for (int part = 0; part < 4; ++part)
                    longLine += QStringLiteral("the quick brown fox %1 jumps over the lazy dog; ")
                                    .arg(i * 4 + part);
                lines << longLine;
            } else {
                lines << QStringLiteral("    value_%1 = compute(value_%1, %2);").arg(i).arg(i % 97);
            }
        }
        return lines.join(u'\n');
    }();
    return value;
}

// The engine's editor over the text, shown at a fixed size.
struct EngineView {
    explicit EngineView(bool wordWrap)
    {
        controller.setText(text());
        CodeEditorStyle style;
        style.fontSize = 14;
        style.fontHeight = 1.4;
        editor = std::make_unique<CodeEditor>(&controller, &scroll, style);
        editor->setWordWrap(wordWrap);
        editor->resize(kViewSize);
        editor->show();
        field()->flushFrame();
        frame = QImage(field()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    [[nodiscard]] CodeField* field() const { return editor->field(); }
    void paint() { field()->viewport()->render(&frame); }

    CodeLineEditingControllerImpl controller;
    CodeScrollController scroll;
    std::unique_ptr<CodeEditor> editor;
    QImage frame;
};

// The reference: a plain text edit over the same text at the same size.
struct ReferenceView {
    explicit ReferenceView(bool wordWrap)
    {
        edit.setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QFont font;
        font.setPixelSize(14);
        edit.setFont(font);
        edit.setPlainText(text());
        edit.resize(kViewSize);
        edit.show();
        QCoreApplication::processEvents();
        frame = QImage(edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint() { edit.viewport()->render(&frame); }

    QPlainTextEdit edit;
    QImage frame;
};

// Moves a scroll bar by `step`, starting again at the top after the end.
void advance(QScrollBar* bar, int step)
{
    const int next = bar->value() + step;
    bar->setValue(next > bar->maximum() ? 0 : next);
}

void BM_CodeField_ScrollPages(benchmark::State& state)
{
    EngineView view(state.range(0) != 0);
    QScrollBar* bar = view.field()->verticalScrollBar();
    for (auto _ : state) {
        advance(bar, view.field()->viewport()->height());
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QPlainTextEdit_ScrollPages(benchmark::State& state)
{
    ReferenceView view(state.range(0) != 0);
    QScrollBar* bar = view.edit.verticalScrollBar();
    for (auto _ : state) {
        // The reference scrolls in lines; a page step is one viewport of them.
        advance(bar, bar->pageStep());
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CodeField_ScrollRows(benchmark::State& state)
{
    EngineView view(state.range(0) != 0);
    QScrollBar* bar = view.field()->verticalScrollBar();
    const int row = int(view.field()->layout().preferredLineHeight());
    for (auto _ : state) {
        advance(bar, row);
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QPlainTextEdit_ScrollRows(benchmark::State& state)
{
    ReferenceView view(state.range(0) != 0);
    QScrollBar* bar = view.edit.verticalScrollBar();
    for (auto _ : state) {
        advance(bar, 1);
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

// One keystroke (a typed letter, then a backspace, in turn) and the frame painted after it,
// with the caret in the middle of the document.
void BM_CodeField_KeystrokeFrame(benchmark::State& state)
{
    EngineView view(state.range(0) != 0);
    view.controller.setSelection(CodeLineSelection::fromPosition({kMiddleLine, 4}));
    view.controller.makeCursorTop();
    view.field()->flushFrame();
    view.paint();
    bool type = true;
    for (auto _ : state) {
        if (type)
            view.editor->inputController().typeText(QStringLiteral("x"));
        else
            view.controller.deleteBackward();
        type = !type;
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QPlainTextEdit_KeystrokeFrame(benchmark::State& state)
{
    ReferenceView view(state.range(0) != 0);
    QTextCursor cursor(view.edit.document()->findBlockByNumber(kMiddleLine));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    view.edit.setTextCursor(cursor);
    view.edit.centerCursor();
    view.paint();
    bool type = true;
    for (auto _ : state) {
        if (type)
            view.edit.insertPlainText(QStringLiteral("x"));
        else
            view.edit.textCursor().deletePreviousChar();
        type = !type;
        view.paint();
    }
    state.SetItemsProcessed(state.iterations());
}

// One floating-caret update (the hit test, the landing place and the state) with the caret in
// the middle of the document, the finger swinging between two points.
void BM_CodeField_FloatingCursorUpdate(benchmark::State& state)
{
    EngineView view(state.range(0) != 0);
    view.controller.setSelection(CodeLineSelection::fromPosition({kMiddleLine, 4}));
    view.controller.makeCursorTop();
    view.field()->flushFrame();
    CodeInputController& input = view.editor->inputController();
    input.updateFloatingCursor(CodeFloatingCursorPoint::start());
    bool right = true;
    for (auto _ : state) {
        input.updateFloatingCursor(
            CodeFloatingCursorPoint::update(right ? QPointF(120, 80) : QPointF(40, 160)));
        right = !right;
    }
    input.updateFloatingCursor(CodeFloatingCursorPoint::end());
    state.SetItemsProcessed(state.iterations());
}

// The reference: the caret moved one character, right and left in turn, and the field laid
// out again for the new selection.
void BM_CodeField_CaretMove(benchmark::State& state)
{
    EngineView view(state.range(0) != 0);
    view.controller.setSelection(CodeLineSelection::fromPosition({kMiddleLine, 4}));
    view.controller.makeCursorTop();
    view.field()->flushFrame();
    bool right = true;
    for (auto _ : state) {
        view.controller.moveCursor(right ? AxisDirection::right : AxisDirection::left);
        view.field()->layout().ensureLayout();
        right = !right;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Argument: 1 with word wrap, 0 without.
BENCHMARK(BM_CodeField_ScrollPages)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPlainTextEdit_ScrollPages)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeField_ScrollRows)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPlainTextEdit_ScrollRows)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeField_KeystrokeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPlainTextEdit_KeystrokeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeField_FloatingCursorUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeField_CaretMove)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The application outlives every benchmark and is destroyed before Qt's own globals; a
    // function-local static one was destroyed after them and crashed the exit.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
