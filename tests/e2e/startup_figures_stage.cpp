// Not a scenario: the stage that bench/startup and bench/preview run to measure the real program.
// "home" starts it and reports once the home screen shows the note list (or the empty home);
// "preview" then writes one note, opens the live preview beside it and reports the memory in use;
// "note" does the same with the preview closed; "preview_hidden" shows the preview, closes it,
// reports once the hidden page has been given back (past the pool's discard delay) and then how
// long the preview takes to show the note again.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "preview/web_view_pool.h"
#include "shell/home_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <unistd.h>

namespace {

struct MemoryFigures {
    qint64 rss = 0;
    qint64 pss = 0;
    // Pages no other process maps: unlike the proportional set, it does not move with whatever
    // else on the machine maps the same libraries.
    qint64 uss = 0;
    QJsonObject pssByProcess;
    int processes = 0;
};

MemoryFigures readMemory()
{
    MemoryFigures figures;
    figures.rss = procKilobytes(QStringLiteral("/proc/self/status"), QStringLiteral("VmRSS"));
    // Shared pages counted once across the processes: what the whole program costs.
    const QList<qint64> tree = processTree();
    for (const qint64 pid : tree) {
        const QString rollup = QStringLiteral("/proc/%1/smaps_rollup").arg(pid);
        const qint64 own = procKilobytes(rollup, QStringLiteral("Pss"));
        figures.pss += own;
        figures.uss += procKilobytes(rollup, QStringLiteral("Private_Clean")) +
                       procKilobytes(rollup, QStringLiteral("Private_Dirty"));
        figures.pssByProcess.insert(QStringLiteral("%1 %2").arg(pid).arg(processName(pid)), own);
    }
    figures.processes = int(tree.size());
    return figures;
}

// The process count last: the benchmark stops reading there.
void reportMemory(const MemoryFigures& figures)
{
    E2eDriver::report(QStringLiteral("rss_kb"), figures.rss);
    E2eDriver::report(QStringLiteral("pss_by_process_kb"), figures.pssByProcess);
    E2eDriver::report(QStringLiteral("pss_total_kb"), figures.pss);
    E2eDriver::report(QStringLiteral("uss_total_kb"), figures.uss);
    E2eDriver::report(QStringLiteral("processes"), figures.processes);
}

const QString kNote = QStringLiteral(
    "# Field notes\n\nThe river was **high** after the rain; the ferry ran late.\n\n"
    "Bought bread, cheese and 茶叶.\n\n## Costs\n\n| item | price |\n|---|---|\n| ferry | 4 |\n");

} // namespace

E2E_STAGE("startup_figures")
{
    const QString mode = driver.arguments().value(0);
    const bool expectNotes = driver.arguments().value(1) == QLatin1String("notes");
    driver.launch();
    driver.find<mirt::shell::HomeScreen>({}, QStringLiteral("the home screen"), 60000);
    if (expectNotes)
        driver.find<mirt::notes::NoteListView>(
            [](auto* list) { return list->model() && list->model()->noteCount() > 0; },
            QStringLiteral("the note list's first page"), 60000);
    driver.report(QStringLiteral("home"), true);
    if (mode == QLatin1String("home")) {
        driver.settle(1000);
        reportMemory(readMemory());
        return;
    }

    newNote(driver);
    driver.type(kNote);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"));
    // The panel stays open across starts once opened; the button toggles it.
    const auto webView = [](QWidget* w) { return w->inherits("QWebEngineView"); };
    if (mode == QLatin1String("note")) {
        if (!driver.visible<QWidget>(webView).isEmpty())
            driver.click(driver.findByName(QStringLiteral("NoteEditorPreviewButton")));
        driver.waitFor([&] { return driver.visible<QWidget>(webView).isEmpty(); },
                       QStringLiteral("the preview to be closed"));
        driver.settle(4000);
        driver.shot(QStringLiteral("note"));
        reportMemory(readMemory());
        return;
    }
    if (driver.visible<QWidget>(webView).isEmpty())
        driver.click(driver.findByName(QStringLiteral("NoteEditorPreviewButton")));
    driver.find<QWidget>(webView, QStringLiteral("the live preview"), 30000);
    // The page loads and renders in the web engine's own processes.
    driver.settle(4000);
    driver.shot(QStringLiteral("preview"));
    if (mode == QLatin1String("preview_hidden")) {
        driver.click(driver.findByName(QStringLiteral("NoteEditorPreviewButton")));
        driver.waitFor([&] { return driver.visible<QWidget>(webView).isEmpty(); },
                       QStringLiteral("the preview to be closed"));
        const auto delay = mirt::preview::WebViewPool::kDiscardDelay;
        driver.settle(int(delay.count()) + 5000);
        driver.shot(QStringLiteral("preview_hidden"));
        const MemoryFigures hidden = readMemory();
        // Opened again: until the page shows the note.
        QElapsedTimer reopen;
        reopen.start();
        driver.click(driver.findByName(QStringLiteral("NoteEditorPreviewButton")));
        auto* view = driver.find<mirt::preview::PreviewWebView>(
            {}, QStringLiteral("the live preview again"), 30000);
        driver.waitFor(
            [&] {
                return driver
                    .evaluate(view->previewPage(),
                              QStringLiteral("document.body ? document.body.innerText : ''"))
                    .toString()
                    .contains(QStringLiteral("ferry ran late"));
            },
            QStringLiteral("the reopened preview to show the note"), 30000);
        driver.report(QStringLiteral("reopen_ms"), qint64(reopen.elapsed()));
        reportMemory(hidden);
        return;
    }
    reportMemory(readMemory());
}
