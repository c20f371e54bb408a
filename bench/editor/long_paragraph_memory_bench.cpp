// Memory while typing one long paragraph: 10,000 characters typed key by key through the real key
// path into a highlighted editor, each key laid out and painted before the next, with the caret
// at the end and no line break. The reference types the same characters with a line break after
// every 30. Both report the heap the program holds afterwards (malloc's bytes in use, the editor
// still open); the target is the paragraph within 1.2 times the reference.

#include "editor_bench_fixtures.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_highlighter.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace mirt;
using mirt::bench::core;

constexpr int kCharacters = 10'000;
constexpr int kBreakEvery = 30;

double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void sendKey(QWindow* window, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &release);
}

struct Typed {
    double heapMb = 0;
    double cachedParagraphs = 0;
};

Typed typeInto(bool lineBreaks)
{
    const QString words = QStringLiteral("the quiet river bends past old mills and wide fields ");
    auto controller = std::make_unique<editor::VeskoCodeEditingController>(
        QString(), core().api(), [](const QList<core_bridge::AstTag>&) {},
        [](const QList<editor::MarkdownHeading>&) {});
    engine::CodeScrollController scroll;
    auto view = std::make_unique<engine::CodeEditor>(controller.get(), &scroll);
    view->resize(900, 700);
    view->show();
    engine::CodeField* field = view->field();
    view->activateWindow();
    field->setFocus();
    field->flushFrame();
    QCoreApplication::processEvents();
    QWindow* window = view->window()->windowHandle();

    for (int i = 0; i < kCharacters; ++i) {
        if (lineBreaks && i > 0 && i % kBreakEvery == 0)
            sendKey(window, Qt::Key_Return, QStringLiteral("\r"));
        const QChar c = words.at(i % words.size());
        sendKey(window, c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), QString(c));
        QCoreApplication::processEvents();
        field->flushFrame();
    }
    QCoreApplication::processEvents();
    field->flushFrame();

    Typed typed;
    typed.heapMb = heapInUseMb();
    typed.cachedParagraphs = view->highlighter().provider().cachedCount();
    const int expectedLines = lineBreaks ? (kCharacters + kBreakEvery - 1) / kBreakEvery : 1;
    if (controller->lineCount() != expectedLines)
        qFatal("typed %d lines, expected %d", controller->lineCount(), expectedLines);
    return typed;
}

void BM_TypeLongParagraphMemory(benchmark::State& state)
{
    core();
    malloc_trim(0);
    const double start = heapInUseMb();
    Typed paragraph;
    Typed lines;
    for (auto _ : state) {
        // The reference first, so that whatever the first run leaves warm counts against it.
        lines = typeInto(true);
        paragraph = typeInto(false);
    }
    state.counters["start_heap_mb"] = start;
    state.counters["lines_heap_mb"] = lines.heapMb;
    state.counters["paragraph_heap_mb"] = paragraph.heapMb;
    state.counters["paragraph_vs_lines"] = paragraph.heapMb / lines.heapMb;
    state.counters["lines_cached_paragraphs"] = lines.cachedParagraphs;
    state.counters["paragraph_cached_paragraphs"] = paragraph.cachedParagraphs;
}

BENCHMARK(BM_TypeLongParagraphMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return mirt::bench::runInApplication(argc, argv);
}
