// One keystroke inside a fenced code line to its painted frame, with code colouring and, as the
// reference in the same process, with the same Markdown highlighting but no code colouring, on
// notes of 100 KB and 1 MB made of prose and python, javascript, C++ and JSON blocks. Counters
// give the split: analysis (copy in, the core's analysis, copy out), spans of the visible lines
// (the code line's highlighting included) and paint. A third figure is the cost of colouring a
// whole screen of code lines that were never coloured (what a scroll to a new place in a long
// block costs; a paint spends at most 4 ms of it and leaves the rest for after the frame).

#include "editor_bench_fixtures.h"
#include "core_bridge/core_lib.h"
#include "editor/code_block_highlight.h"
#include "editor/highlight_js_engine.h"
#include "editor/note_editor_code_theme.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace mirt;
using mirt::bench::core;

QString codeNoteOfSize(qsizetype units)
{
    QString text;
    text.reserve(units + 512);
    for (int i = 0; text.size() < units; ++i) {
        text += QStringLiteral("## Part %1\n\nSome prose with **bold** and `code`.\n\n").arg(i);
        switch (i % 4) {
        case 0:
            text += QStringLiteral("```python\ndef step_%1(items, limit=10):\n"
                                   "    total = sum(x * 2 for x in items if x > limit)  # %1\n"
                                   "    return {\"total\": total, \"name\": \"step\"}\n```\n\n")
                        .arg(i);
            break;
        case 1:
            text += QStringLiteral("```js\nconst value%1 = items.map((x) => x + %1).filter(Boolean);\n"
                                   "export function run%1(a, b) { return a * b; } // run\n```\n\n")
                        .arg(i);
            break;
        case 2:
            text += QStringLiteral("```cpp\n#include <vector>\nint compute%1(const std::vector<int>& v) "
                                   "{ return static_cast<int>(v.size()) + %1; }\n```\n\n")
                        .arg(i);
            break;
        default:
            text += QStringLiteral("```json\n{\"id\": %1, \"name\": \"item\", \"tags\": [\"a\", "
                                   "\"b\"], \"ok\": true}\n```\n\n")
                        .arg(i);
            break;
        }
    }
    text.truncate(units);
    return text;
}

// The python line "    total = …" nearest the middle of the note.
int middleCodeLine(const editor::VeskoCodeEditingController& controller)
{
    const engine::CodeLines& lines = controller.codeLines();
    for (int i = lines.length() / 2; i < lines.length(); ++i) {
        if (lines.at(i).text().startsWith(QStringLiteral("    total =")))
            return i;
    }
    return lines.length() / 2;
}

void runCodeKeystrokes(benchmark::State& state, bool coloured)
{
    editor::HighlightJsEngine::instance().warmUpNow();
    const QString note = codeNoteOfSize(state.range(0));
    QList<std::function<void()>> deferred;
    editor::VeskoCodeEditingController controller(
        note, core().api(), [](const QList<core_bridge::AstTag>&) {},
        [](const QList<editor::MarkdownHeading>&) {},
        [&](std::function<void()> work) { deferred.append(std::move(work)); },
        [](const QString&, const QString&) {});
    if (coloured) {
        controller.initCodeTheme(&editor::cachedNoteEditorCodeThemeLight(),
                                 &editor::cachedNoteEditorCodeThemeDark());
    }
    engine::CodeScrollController scroll;
    engine::CodeEditor view(&controller, &scroll);
    view.resize(900, 700);
    view.show();
    const int line = middleCodeLine(controller);
    controller.setSelection(engine::CodeLineSelection::fromPosition({line, 10}));
    controller.makeCursorVisible();
    // Every grammar on screen compiled and every visible line coloured before timing.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        (void)view.grab();
        while (!deferred.isEmpty())
            deferred.takeFirst()();
    }

    double analysis = 0;
    double spans = 0;
    double paint = 0;
    QElapsedTimer timer;
    engine::CodeTextStyle style;
    for (auto _ : state) {
        controller.replaceSelection(QStringLiteral("x"));
        timer.start();
        controller.markdownHighlight()->parseAst(controller.text(), 0, 0);
        analysis += double(timer.nsecsElapsed());
        timer.start();
        for (int i = std::max(0, line - 20); i < std::min(controller.lineCount(), line + 20); ++i) {
            const engine::CodeLine& codeLine = controller.codeLines().at(i);
            benchmark::DoNotOptimize(
                controller.buildTextSpan(i, codeLine, {codeLine.text(), {}}, style));
        }
        spans += double(timer.nsecsElapsed());
        timer.start();
        view.repaint();
        paint += double(timer.nsecsElapsed());
        // What the frame left for after it (nothing when the keystroke's line fit the budget).
        while (!deferred.isEmpty())
            deferred.takeFirst()();
        QCoreApplication::processEvents();
    }
    const double n = double(state.iterations());
    state.counters["analysis_ms"] = analysis / n / 1e6;
    state.counters["spans_ms"] = spans / n / 1e6;
    state.counters["paint_ms"] = paint / n / 1e6;
}

void BM_CodeKeystrokeToFrameColoured(benchmark::State& state)
{
    runCodeKeystrokes(state, true);
}

void BM_CodeKeystrokeToFrameUncoloured(benchmark::State& state)
{
    runCodeKeystrokes(state, false);
}

// Forty code lines never coloured before, all highlighted at once (no frame budget).
void BM_ScreenOfNewCodeLines(benchmark::State& state)
{
    editor::HighlightJsEngine& engine = editor::HighlightJsEngine::instance();
    engine.warmUpNow();
    const QStringList grammars{QStringLiteral("python"), QStringLiteral("js"),
                               QStringLiteral("cpp"), QStringLiteral("json")};
    const QStringList samples{
        QStringLiteral("    total = sum(x * 2 for x in items if x > limit)  # %1"),
        QStringLiteral("const value%1 = items.map((x) => x + 1).filter(Boolean);"),
        QStringLiteral("int compute%1(const std::vector<int>& v) { return 1; }"),
        QStringLiteral("{\"id\": %1, \"name\": \"item\", \"ok\": true}")};
    {
        editor::CodeBlockHighlight warm(&editor::cachedNoteEditorCodeThemeLight(), nullptr, {},
                                        [](std::function<void()> work) { work(); });
        for (int g = 0; g < grammars.size(); ++g) {
            (void)warm.highlightCodeBlock(samples[g].arg(0), grammars[g], {}, {},
                                          ui_kit::AppBrightness::light);
        }
    }
    engine.setFrameBudgetNs(std::numeric_limits<qint64>::max());
    int round = 0;
    for (auto _ : state) {
        editor::CodeBlockHighlight colourer(&editor::cachedNoteEditorCodeThemeLight(), nullptr);
        ++round;
        for (int i = 0; i < 40; ++i) {
            benchmark::DoNotOptimize(colourer.highlightCodeBlock(
                samples[i % 4].arg(round * 100 + i), grammars[i % 4], {}, {},
                ui_kit::AppBrightness::light));
        }
    }
    engine.setFrameBudgetNs(editor::HighlightJsEngine::kFrameBudgetNs);
    state.counters["per_line_ms"] = benchmark::Counter(
        double(state.iterations()) * 40, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CodeKeystrokeToFrameUncoloured)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeKeystrokeToFrameColoured)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenOfNewCodeLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirt::bench::runInApplication(argc, argv);
}
