// A burst of 500 typed keys into a 1 MB note through the real key path (key events queued for
// the window, which hands them to the focused field), with the core's Markdown highlighting and
// without it (the same controller and editor, no core). Reports the longest time between two
// painted frames while keys arrive, the frames painted and how long the burst took to be
// handled. Target: a new frame at least every 100 ms while keys arrive, highlighted or not.

#include "editor_bench_fixtures.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace mirt;
using mirt::bench::core;
using mirt::bench::noteOfSize;

constexpr int kKeys = 500;
constexpr qsizetype kNoteUnits = 1024 * 1024;

// Records when the watched widget paints.
class PaintClock final : public QObject {
public:
    explicit PaintClock(const QElapsedTimer& clock) : m_clock(clock) {}
    std::vector<double> paints; // milliseconds on the clock

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
};

void runBurst(benchmark::State& state, bool highlighted)
{
    const QString note = noteOfSize(kNoteUnits);
    std::unique_ptr<editor::VeskoCodeEditingController> controller;
    if (highlighted) {
        controller = std::make_unique<editor::VeskoCodeEditingController>(
            note, core().api(), [](const QList<core_bridge::AstTag>&) {},
            [](const QList<editor::MarkdownHeading>&) {});
    } else {
        controller = std::make_unique<editor::VeskoCodeEditingController>(note);
    }
    engine::CodeScrollController scroll;
    engine::CodeEditor view(controller.get(), &scroll);
    view.resize(900, 700);
    view.show();
    engine::CodeField* field = view.field();
    view.activateWindow();
    field->setFocus();
    const int line = controller->lineCount() / 2;
    controller->setSelection(engine::CodeLineSelection::fromPosition({line, 2}));
    controller->makeCursorVisible();
    field->flushFrame();
    QCoreApplication::processEvents();

    double longestGap = 0;
    double frames = 0;
    double handled = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        PaintClock paints(clock);
        field->viewport()->installEventFilter(&paints);
        clock.start();
        // Queued at once, as keys wait in the window system's queue, so that a slow key delays
        // the ones behind it as it does in the real window.
        QWindow* window = view.window()->windowHandle();
        for (int i = 0; i < kKeys; ++i) {
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        }
        const QString typed = QString(kKeys, u'x');
        while (!controller->codeLines().at(line).text().contains(typed))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double lastKey = double(clock.nsecsElapsed()) / 1e6;
        // The frame that shows the last key.
        const std::size_t before = paints.paints.size();
        QElapsedTimer wait;
        wait.start();
        while (paints.paints.size() == before && wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        field->viewport()->removeEventFilter(&paints);

        // Gaps between frames while keys arrive, counted from the first key.
        double previous = 0;
        double gap = 0;
        for (const double at : paints.paints) {
            gap = std::max(gap, at - previous);
            previous = at;
            if (at > lastKey)
                break;
        }
        longestGap = std::max(longestGap, gap);
        frames += double(paints.paints.size());
        handled += lastKey;
    }
    const double n = double(state.iterations());
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["frames"] = frames / n;
    state.counters["burst_ms"] = handled / n;
}

void BM_KeyBurstFramesPlain(benchmark::State& state)
{
    runBurst(state, false);
}

void BM_KeyBurstFramesHighlighted(benchmark::State& state)
{
    runBurst(state, true);
}

BENCHMARK(BM_KeyBurstFramesPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyBurstFramesHighlighted)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirt::bench::runInApplication(argc, argv);
}
