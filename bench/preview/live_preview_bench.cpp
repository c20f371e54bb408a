// A text change in a 100 KB note until the live preview page's applyPreviewHtml promise has
// resolved (the 300 ms wait after typing left out), beside a full reload of the same note
// (markdownToHtml and the page load) in the same process, with the real core and the real
// preview page. A change is the editor's analysis of the new text (which hands it to the
// core), the core's fragment, and the page call (a patch of the changed blocks), each reported
// as a counter; the change run also measures the mean full reload of the same note and prints
// both with their ratio (patched: the share of changes the page took as a patch). Target: under
// 50 ms and far below the reload. Needs an X server: `xvfb-run -a build/release/bin/preview_live_bench`.

#include "../../tests/core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/markdown_highlight.h"
#include "platform/system_clock.h"
#include "preview/note_preview_live_updater.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_profile.h"
#include "preview/preview_web_view.h"
#include "preview/vesko_scheme_environment.h"
#include "preview/web_view_pool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace mirt;

constexpr qsizetype kNoteUnits = 100 * 1024;
constexpr int kLoadTimeoutMs = 60'000;

// Sections of prose, lists, a table, a code block and a formula, repeated to the size.
QString noteOfSize(qsizetype units)
{
    QString text;
    text.reserve(units + 1024);
    for (int i = 0; text.size() < units; ++i) {
        text += QStringLiteral("## Section %1\n\n").arg(i);
        text += QStringLiteral("Paragraph %1 with **bold** and *italic* words, `inline code` and a "
                               "[link](https://example.com/%1). It runs on for a while so that the "
                               "line wraps in the preview like ordinary prose does.\n\n")
                    .arg(i);
        text += QStringLiteral("- [ ] task %1\n- [x] done %1\n  - nested item\n\n").arg(i);
        text += QStringLiteral("| Name | Count |\n| ---- | ----: |\n| alpha | %1 |\n| beta | %2 |\n\n")
                    .arg(i)
                    .arg(i * 2);
        if (i % 4 == 0)
            text += QStringLiteral("```cpp\nint f%1(int x) { return x * %1; }\n```\n\n").arg(i);
        if (i % 8 == 0)
            text += QStringLiteral("Energy is $E = mc^%1$.\n\n").arg(i % 9 + 1);
    }
    text.truncate(units);
    return text;
}

core_bridge::CoreLib& core()
{
    static core_bridge::CoreLib lib;
    static const bool ready = [] {
        testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

platform::Clock& clock()
{
    static platform::SystemClock system;
    return system;
}

// Runs the event loop until `done` holds; false after the time limit.
template <class Predicate> bool spinUntil(Predicate done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > kLoadTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// One preview surface on the shared pooled view: the live shell or the full page of a note.
class Surface final {
public:
    Surface(bool live, const QString& markdown)
    {
        preview::WebViewPool::instance().reset();
        preview::PreviewWebContent::Options options;
        options.markdown = markdown;
        options.isEditorAttached = live;
        options.webViewKey = preview::WebViewPool::instance().getWebViewKey();
        preview::WebViewPool::instance().addUse();
        options.core = []() -> core_bridge::CoreLibApi& { return core().api(); };
        options.clock = &clock();
        options.readFontId = [] { return std::optional<QString>(); };
        options.showError = [this](const QString& message) { errors << message; };
        options.onLoadingChanged = [this](bool loading) {
            if (!loading)
                ++loadsEnded;
        };
        if (live)
            options.onLivePageReady = [this](preview::PreviewWebPage* ready) { page = ready; };
        content = std::make_unique<preview::PreviewWebContent>(std::move(options));
        content->resize(900, 1000);
        content->show();
    }

    // Builds and loads the full page of `markdown`, until the load check ends.
    bool reload(const QString& markdown)
    {
        const int before = loadsEnded;
        content->reload(markdown, ui_kit::AppBrightness::light);
        return spinUntil([&] { return loadsEnded > before; }) && errors.isEmpty();
    }

    std::unique_ptr<preview::PreviewWebContent> content;
    preview::PreviewWebPage* page = nullptr;
    QStringList errors;
    int loadsEnded = 0;
};

// The mean wall time of `runs` full reloads of `note`, in milliseconds; negative on failure.
double meanReloadMs(const QString& note, int runs)
{
    Surface full(false, note);
    if (!spinUntil([&] { return full.loadsEnded > 0; }) || !full.errors.isEmpty())
        return -1;
    QElapsedTimer timer;
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        // Another text each time, as after an edit, so no cached page is reused.
        const QString changed = note.left(note.size() / 2) + QString::number(i) + note.mid(note.size() / 2);
        timer.start();
        if (!full.reload(changed))
            return -1;
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    return total / runs;
}

// The figures of the change benchmark's last (measured) run, printed after all runs.
struct ChangeFigures {
    double liveMs = -1;
    double reloadMs = -1;
    double pageMs = -1;
} lastRun;

void BM_LivePreviewChange(benchmark::State& state)
{
    const QString note = noteOfSize(kNoteUnits);
    const double reloadMs = meanReloadMs(note, 3);
    if (reloadMs < 0) {
        state.SkipWithError("the full page did not load");
        return;
    }

    Surface live(true, QString());
    if (!spinUntil([&] { return live.page != nullptr; })) {
        state.SkipWithError("the live shell did not load");
        return;
    }
    core_bridge::MarkdownSharedBufferHighlighter highlighter(core().api());
    QString text = note;
    std::optional<uint64_t> analysed;
    QStringList pageErrors;
    double analysis = 0;
    double fragment = 0;
    int patched = 0;
    preview::PreviewWebPage* page = live.page;
    preview::NotePreviewLiveUpdater updater({
        .clock = clock(),
        .isMounted = [] { return true; },
        .currentText = [&] { return text; },
        .buildFragment =
            [&] {
                QElapsedTimer timer;
                timer.start();
                core_bridge::MarkdownPreviewFragmentResult result = core().api().tryBuildMarkdownPreviewFragment();
                fragment += double(timer.nsecsElapsed());
                return result;
            },
        .latestContentHash = [&] { return analysed; },
        .applyHtml = [page](QString html, QString token) {
            return preview::PreviewPageScripts::applyPreviewHtml(page, std::move(html), std::move(token));
        },
        .applyPatch = [page, &patched](QVariantMap patch) -> QCoro::Task<bool> {
            const bool applied = co_await preview::PreviewPageScripts::applyPreviewPatch(page, std::move(patch));
            patched += applied ? 1 : 0;
            co_return applied;
        },
        .clearHtml = {},
        .showError = [&](QString message) -> QCoro::Task<void> {
            pageErrors << message;
            co_return;
        },
        .setSourceLength =
            [page](int length) -> QCoro::Task<void> {
                (void)co_await preview::PreviewPageScripts::evaluate(
                    page, QStringLiteral("window.__veskoSourceUtf16Len = %1").arg(length));
            },
        .afterApplied = {},
    });

    // One edit in the middle of the note, alternately typed and removed.
    const qsizetype middle = note.size() / 2;
    bool typed = false;
    const auto change = [&] {
        if (typed)
            text.remove(middle, 1);
        else
            text.insert(middle, QLatin1Char('x'));
        typed = !typed;
        QElapsedTimer timer;
        timer.start();
        const core_bridge::MarkdownHighlightOutcome outcome =
            highlighter.highlight(text, uint32_t(middle), uint32_t(middle));
        analysis += double(timer.nsecsElapsed());
        const auto* result = std::get_if<core_bridge::MarkdownHighlightResult>(&outcome);
        analysed = result != nullptr ? std::optional<uint64_t>(result->contentsHash()) : std::nullopt;
        testing::await(updater.push(text));
    };
    change(); // the first fragment fills the empty shell
    analysis = 0;
    fragment = 0;
    patched = 0;
    // The page's own share: the synchronous part of its page functions (parse, replace,
    // typeset, move positions).
    (void)testing::await(preview::PreviewPageScripts::evaluate(
        page, QStringLiteral("(function () { window.__applyMs = 0;"
                             " ['applyPreviewHtml', 'applyPreviewPatch'].forEach(function (name) {"
                             " var inner = window[name]; if (!inner) { return; }"
                             " window[name] = function (a, b) { var t = performance.now();"
                             " var done = inner(a, b); window.__applyMs += performance.now() - t;"
                             " return done; }; }); return 0; })()")));

    QElapsedTimer total;
    double sum = 0;
    for (auto _ : state) {
        total.start();
        change();
        const double elapsed = double(total.nsecsElapsed()) / 1e9;
        sum += elapsed;
        state.SetIterationTime(elapsed);
    }
    if (!pageErrors.isEmpty() || !live.errors.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("the page reported: ") + (pageErrors + live.errors).join(u"; ")));
        return;
    }
    const double n = double(state.iterations());
    state.counters["analysis_ms"] = analysis / n / 1e6;
    state.counters["fragment_ms"] = fragment / n / 1e6;
    state.counters["page_sync_ms"] =
        testing::await(preview::PreviewPageScripts::evaluate(page, QStringLiteral("window.__applyMs")))
            .toDouble() /
        n;
    state.counters["reload_ms"] = reloadMs;
    const double liveMs = sum / n * 1e3;
    state.counters["live_ms"] = liveMs;
    state.counters["ratio"] = liveMs / reloadMs;
    state.counters["patched"] = double(patched) / n;
    lastRun = {liveMs, reloadMs, state.counters["page_sync_ms"].value};
}

void BM_FullReload(benchmark::State& state)
{
    const QString note = noteOfSize(kNoteUnits);
    Surface full(false, note);
    if (!spinUntil([&] { return full.loadsEnded > 0; }) || !full.errors.isEmpty()) {
        state.SkipWithError("the full page did not load");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const QString changed = note.left(note.size() / 2) + QString::number(++round) + note.mid(note.size() / 2);
        if (!full.reload(changed)) {
            state.SkipWithError("the full page did not load");
            return;
        }
    }
}

BENCHMARK(BM_LivePreviewChange)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullReload)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu");
    preview::PreviewWebProfile::registerSchemeIfNeeded();
    QApplication app(argc, argv);
    QTemporaryDir documents;
    preview::VeskoSchemeEnvironment environment;
    environment.documentsRoot = [&documents] { return documents.path(); };
    environment.core = []() -> core_bridge::CoreLibApi& { return core().api(); };
    preview::PreviewWebProfile::setSchemeEnvironment(environment);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (lastRun.liveMs >= 0)
        std::printf("live preview after an edit, 100 KB note: %.1f ms (page share %.1f ms; target 50 ms); "
                    "full page reload: %.1f ms; ratio %.3f\n",
                    lastRun.liveMs, lastRun.pageMs, lastRun.reloadMs, lastRun.liveMs / lastRun.reloadMs);
    benchmark::Shutdown();
    preview::WebViewPool::instance().reset();
    return 0;
}
