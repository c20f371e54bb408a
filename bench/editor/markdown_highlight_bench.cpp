// One keystroke in a note to its painted frame, with the core's Markdown highlighting and
// without it (the same controller and editor, no core), at 100 KB and 1 MB. The keystroke is
// the edit (which lays the visible lines out, and so analyses the text and styles them once)
// and the frame the field asks for, painted as the event loop paints it (the rows the edit
// changed). `full_paint_ms` is a repaint of the whole viewport after the same edit, for
// comparison. The highlighted run also reports its split as counters: the edit and the
// paint of the keystroke, the spans of the visible lines, and, measured beside the keystrokes
// on the same text with the same one-unit edits, the analysis's copy in, the core's analysis,
// and the copy out (with the check of the result). Targets: under 2 ms at 100 KB and under one
// frame (16 ms) at 1 MB.

#include "editor_bench_fixtures.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "core_bridge/markdown_highlight.h"
#include "editor/markdown_highlight.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

namespace {

using namespace mirt;
using mirt::bench::core;
using mirt::bench::noteOfSize;

// CPU time of this thread, in nanoseconds.
double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Measures the thread's CPU time from start() to elapsed().
class CpuTimer final {
public:
    void start() { m_start = threadCpuNs(); }
    [[nodiscard]] double nsecsElapsed() const { return threadCpuNs() - m_start; }

private:
    double m_start = 0;
};

void runKeystrokes(benchmark::State& state, bool highlighted)
{
    const QString note = noteOfSize(state.range(0));
    std::unique_ptr<editor::VeskoCodeEditingController> controller;
    if (highlighted) {
        controller = std::make_unique<editor::VeskoCodeEditingController>(
            note, core().api(), [](const QList<core_bridge::AstTag>&) {},
            [](const QList<editor::MarkdownHeading>&) {},
            [](std::function<void()>) {}, [](const QString&, const QString&) {});
    } else {
        controller = std::make_unique<editor::VeskoCodeEditingController>(note);
    }
    engine::CodeScrollController scroll;
    engine::CodeEditor view(controller.get(), &scroll);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    (void)view.grab();
    const int line = controller->lineCount() / 2;
    controller->setSelection(engine::CodeLineSelection::fromPosition({line, 2}));
    controller->makeCursorVisible();
    QCoreApplication::processEvents();

    double edit = 0;
    double spans = 0;
    double paint = 0;
    double fullPaint = 0;
    CpuTimer timer;
    for (auto _ : state) {
        timer.start();
        controller->replaceSelection(QStringLiteral("x"));
        edit += double(timer.nsecsElapsed());
        timer.start();
        QCoreApplication::processEvents();
        paint += double(timer.nsecsElapsed());
        state.PauseTiming();
        timer.start();
        view.repaint();
        fullPaint += double(timer.nsecsElapsed());
        state.ResumeTiming();
        if (highlighted) {
            state.PauseTiming();
            timer.start();
            engine::CodeTextStyle style;
            for (int i = std::max(0, line - 20); i < std::min(controller->lineCount(), line + 20); ++i) {
                const engine::CodeLine& codeLine = controller->codeLines().at(i);
                benchmark::DoNotOptimize(controller->buildTextSpan(i, codeLine, {codeLine.text(), {}}, style));
            }
            spans += double(timer.nsecsElapsed());
            state.ResumeTiming();
        }
    }
    const double n = double(state.iterations());
    state.counters["edit_ms"] = edit / n / 1e6;
    state.counters["paint_ms"] = paint / n / 1e6;
    state.counters["full_paint_ms"] = fullPaint / n / 1e6;
    if (!highlighted)
        return;
    state.counters["spans_ms"] = spans / n / 1e6;

    // The analysis step by step, as the highlighter does it, on the note typed on further.
    core_bridge::CoreLibApi& api = core().api();
    auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(api.getSharedBufferPtr()));
    QString text = controller->text();
    const qsizetype at = text.size() / 2;
    double copyIn = 0;
    double analysis = 0;
    double copyOut = 0;
    constexpr int kSteps = 50;
    for (int i = 0; i < kSteps; ++i) {
        text.insert(at, QLatin1Char('x'));
        timer.start();
        std::memcpy(buffer, text.utf16(), size_t(text.size()) * 2);
        copyIn += double(timer.nsecsElapsed());
        timer.start();
        const int32_t size = api.parseMarkdownHighlightBySharedBuffer(uint64_t(text.size()) * 2, 0, 0);
        analysis += double(timer.nsecsElapsed());
        timer.start();
        benchmark::DoNotOptimize(
            core_bridge::MarkdownHighlightResult::fromBytes(QByteArray(buffer, size)).rangeCount());
        copyOut += double(timer.nsecsElapsed());
    }
    state.counters["copy_in_ms"] = copyIn / kSteps / 1e6;
    state.counters["analysis_ms"] = analysis / kSteps / 1e6;
    state.counters["copy_out_ms"] = copyOut / kSteps / 1e6;
}

void BM_KeystrokeToFrameHighlighted(benchmark::State& state)
{
    runKeystrokes(state, true);
}

void BM_KeystrokeToFramePlain(benchmark::State& state)
{
    runKeystrokes(state, false);
}

BENCHMARK(BM_KeystrokeToFramePlain)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToFrameHighlighted)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirt::bench::runInApplication(argc, argv);
}
