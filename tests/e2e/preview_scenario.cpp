// Preview: the live preview beside the editor follows typing and scrolling both ways, the
// outline moves the page, closed past the pool's discard delay it gives back its renderer
// process and web view, the full-page preview, a share opened in the in-app browser (a
// loopback page), and PDF export with its options, viewer, save and print to file.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "loopback_http_server.h"
#include "main_window.h"
#include "preview/note_outline_list_tile.h"
#include "preview/note_preview_screen.h"
#include "preview/pdf_export_options_page.h"
#include "preview/pdf_export_route_screen.h"
#include "preview/pdf_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "preview/web_browser_screen.h"
#include "preview/web_view_pool.h"
#include "platform/fake_clock.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

using mirt::preview::NotePreviewScreen;
using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

// Six days of twelve paragraphs make 72, long enough to scroll and to fill several PDF pages. "Day
// 6" is the last heading, so both stages wait for it as the sign that the note has arrived in
// full.
QString tripNote()
{
    QString text = QStringLiteral("# Trip\n\n[Notes online](https://example.org/trip)\n\n");
    for (int day = 1; day <= 6; ++day) {
        text += QStringLiteral("## Day %1\n\n").arg(day);
        for (int line = 1; line <= 12; ++line)
            text += QStringLiteral("Walked %1 km on day %2, then wrote it down.\n\n")
                        .arg(line)
                        .arg(day);
    }
    return text;
}

// A sharing service on loopback whose share addresses are its own pages.
struct FakeShareService {
    // The handler holds `this`, so the object must stay where it was built for as long as the
    // server runs.
    LoopbackHttpServer server{[this](const FakeRequest& request) { return answer(request); }};

    FakeResponse answer(const FakeRequest& request) const
    {
        // Built from the server's own address at request time, so the share leads back to this
        // server and nothing outside the machine is needed.
        const std::string url = server.url() + "/s/s1";
        if (request.method == "POST" && request.target == "/v1/shares")
            return {201, R"({"id":"s1","url":")" + url + R"(","manageKey":"key-s1"})"};
        if (request.target == "/v1/shares/s1")
            return {200, R"({"id":"s1","url":")" + url + R"("})"};
        // The title here is what shareOpensInAppBrowser() waits for; change both together.
        if (request.method == "GET" && request.target == "/s/s1")
            return {200,
                    "<!doctype html><html><head><title>Shared trip</title></head>"
                    "<body><h1>Shared on loopback</h1></body></html>",
                    "text/html; charset=utf-8"};
        return {404, R"({"error":"no such route"})"};
    }
};

// `attached` tells the preview beside the editor from one that fills a page of its own.
NotePreviewScreen* previewScreen(E2eDriver& driver, bool attached)
{
    return driver.find<NotePreviewScreen>(
        [attached](NotePreviewScreen* s) { return s->args().isEditorAttached == attached; },
        attached ? QStringLiteral("the live preview") : QStringLiteral("the full-page preview"),
        30000);
}

QWebEnginePage* pageOf(E2eDriver& driver, NotePreviewScreen* screen)
{
    // The screen can be found before its web content or page exists, so both are polled before the
    // pointer is used.
    driver.waitFor([&] { return screen->webContent() && screen->webContent()->page(); },
                   QStringLiteral("the preview page"));
    return screen->webContent()->page();
}

void waitForPageText(E2eDriver& driver, QWebEnginePage* page, const QString& text)
{
    driver.waitFor(
        [&] {
            // The script yields an empty string while the document has no body, so an early poll
            // simply tries again.
            return driver.evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        },
        QStringLiteral("the preview to show \"%1\"").arg(text), 20000);
}

int pageScroll(E2eDriver& driver, QWebEnginePage* page)
{
    // In whole CSS pixels; callers compare it only with earlier readings of the same page.
    return driver.evaluate(page, QStringLiteral("Math.round(window.scrollY)")).toInt();
}

// Types `text` at once and checks it arrived in the editor as typed.
void typeReachesEditor(E2eDriver& driver, const QString& text, const QString& after)
{
    // There is no click, focus change or wait in here: the editor must already hold the keys when
    // this is called. With 100 characters before, "Resumed." must give exactly 108, so a lost key,
    // a doubled key or a replaced selection fails, and the search for the text catches a wrong
    // order.
    const QString before = driver.editorText();
    driver.type(text);
    const QString now = driver.editorText();
    // Read only for the failure message, to show which widget held the keys instead.
    QWidget* focus = QApplication::focusWidget();
    E2E_CHECK(now.size() == before.size() + text.size() && now.contains(text),
              QStringLiteral("keys typed after %1 reach the editor (focus: %2): %3")
                  .arg(after,
                       QString::fromLatin1(focus ? focus->metaObject()->className() : "none"),
                       oneLine(now)));
}

void clickMenuEntry(E2eDriver& driver, const QString& text)
{
    driver.click(driver.findText(text));
}

// The share of the open note opens in the in-app browser on the loopback page.
void shareOpensInAppBrowser(E2eDriver& driver, NotePreviewScreen* screen)
{
    driver.click(screen->moreButton());
    driver.settle(300);
    driver.shot(QStringLiteral("more-menu"));
    clickMenuEntry(driver, QStringLiteral("Create share"));
    auto* browser = driver.find<mirt::preview::WebBrowserScreen>(
        {}, QStringLiteral("the in-app browser"), 20000);
    // The title is known only once the page has loaded, so this also waits for the load itself.
    driver.waitFor([&] { return browser->pageTitle() == QLatin1String("Shared trip"); },
                   QStringLiteral("the shared page's title"), 20000);
    // Only the start is compared because the port differs from run to run.
    E2E_CHECK(browser->currentUrl().startsWith(QStringLiteral("http://127.0.0.1:")),
              browser->currentUrl());
    driver.settle(500);
    driver.shot(QStringLiteral("browser"));
    driver.click(driver.findByName(QStringLiteral("WebBrowserClose")));
    // The preview's own controls are used again afterwards, so the browser must be gone before
    // returning.
    driver.waitFor([&] { return driver.visible<mirt::preview::WebBrowserScreen>().isEmpty(); },
                   QStringLiteral("the in-app browser to close"));
}

// The summed proportional set of this process and its web engine helpers, in kB.
qint64 processTreePssKb()
{
    // The proportional set divides a shared page among the processes mapping it, so the sum does
    // not count it repeatedly: 30 MB shared by three processes adds 10 MB for each, 30 MB in all.
    qint64 pss = 0;
    for (const qint64 pid : processTree())
        pss += procKilobytes(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), QStringLiteral("Pss"));
    return pss;
}

// Closes the live preview and lets the pool's discard delay pass: its renderer process ends and
// no preview web view is left in the program.
void closedPreviewGivesBackItsRenderer(E2eDriver& driver, mirt::platform::FakeClock& poolClock,
                                       QWebEnginePage* page)
{
    // Taken while the page is alive. The page goes away with its view further down, so from here
    // on only the number may be used.
    const qint64 renderer = page->renderProcessPid();
    // A pid of 0 would make the later wait pass at once, since /proc/0 does not exist.
    E2E_CHECK(renderer > 0 && processTree().contains(renderer),
              QStringLiteral("the preview's renderer %1 runs below the program").arg(renderer));
    // The open figures must be read before the button closes the preview; they are reported at the
    // end beside the closed ones for comparison, with no limit checked.
    const qint64 openPss = processTreePssKb();
    const int openProcesses = int(processTree().size());
    driver.click(driver.findByName(QStringLiteral("NoteEditorPreviewButton")));
    driver.waitFor([&] { return driver.visible<mirt::preview::PreviewWebView>().isEmpty(); },
                   QStringLiteral("the preview to be closed"));
    driver.settle(500);
    // Advanced only after the preview is closed and the event loop has had time to run, so that
    // the pool's delay is already counting when the clock jumps by its full length.
    poolClock.advance(mirt::preview::WebViewPool::kDiscardDelay);
    // The /proc entry disappears when the process has ended and been reaped, so this waits for the
    // real process and not for a signal from the pool.
    driver.waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(renderer)); },
                   QStringLiteral("the closed preview's renderer to end"));
    // Looks through all widgets, hidden ones included, because a view kept in reserve by the pool
    // would not show up among the visible ones.
    const auto views = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += qobject_cast<mirt::preview::PreviewWebView*>(widget) != nullptr ? 1 : 0;
        return count;
    };
    driver.waitFor([&] { return views() == 0; }, QStringLiteral("no preview web view to be left"));
    // Gives the program a moment to come to rest before the closed figures are read.
    driver.settle(1000);
    driver.report(QStringLiteral("preview-open-pss-kb"), openPss);
    driver.report(QStringLiteral("preview-closed-pss-kb"), processTreePssKb());
    driver.report(QStringLiteral("preview-open-processes"), openProcesses);
    driver.report(QStringLiteral("preview-closed-processes"), int(processTree().size()));
}

} // namespace

// Prepares a share service and a hand-driven clock, starts the program and previews a fresh note
// in the way the window's width allows. The note is saved in the home folder, where the
// "preview_pdf" stage later picks it up.
E2E_STAGE("preview_live")
{
    // Lives to the end of the stage, because the program talks to it until the share has been
    // opened.
    FakeShareService share;
    QDir().mkpath(E2eDriver::documentsRoot() + QStringLiteral("/user"));
    {
        // The inner scope closes the file, and so flushes it, before launch() can read it.
        QFile settings(E2eDriver::documentsRoot() + QStringLiteral("/user/share_service.json"));
        E2E_CHECK(settings.open(QIODevice::WriteOnly), "the share settings are written");
        // Put together at run time because the server's address is not known earlier.
        settings.write(R"({"serviceUrl":")" + QByteArray::fromStdString(share.server.url()) +
                       R"(","siteName":"Loopback share"})");
    }
    // The pool's discard delay passes when the stage says so. It outlives the stage: the window
    // closes after it.
    static mirt::platform::FakeClock poolClock;
    // Set before launch(), so the pool already has this clock when the first preview opens.
    mirt::preview::WebViewPool::instance().setClock(&poolClock);
    driver.launch();
    driver.activate();
    mirt::engine::CodeField* field = newNote(driver);
    driver.paste(tripNote());
    driver.focus(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.settle(500);

    // Set in both branches below, since the sharing step works on whichever preview was opened.
    NotePreviewScreen* screen = nullptr;
    if (!driver.variant().narrow()) {
        // Beside the editor: opened by its chord, following the text as it is typed.
        driver.focus(field);
        driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
        screen = previewScreen(driver, true);
        QWebEnginePage* page = pageOf(driver, screen);
        // Seeing the last heading shows that the whole note was rendered, not just its start.
        waitForPageText(driver, page, QStringLiteral("Day 6"));
        // Typed keys go to the widget with focus, so the editor is given it again after the
        // preview has opened.
        driver.focus(field);
        driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
        driver.type(QStringLiteral("\nTyped just now"));
        waitForPageText(driver, page, QStringLiteral("Typed just now"));
        driver.shot(QStringLiteral("live"));

        // Scroll sync, editor to preview and back.
        driver.wheel(field->viewport(), -80);
        driver.settle(800);
        // The editor has just been wheeled far up, so this is the page's position for the start of
        // the note and the base for the next comparison.
        const int top = pageScroll(driver, page);
        // Single notches with pauses let each scroll reach the other side before the next one
        // starts.
        for (int notch = 0; notch < 6; ++notch) {
            driver.wheel(field->viewport(), 1);
            driver.settle(500);
        }
        // Asks for a clear movement, not an exact place: from 0 the page must pass 100 pixels.
        driver.waitFor([&] { return pageScroll(driver, page) > top + 100; },
                       QStringLiteral("the preview to follow the editor's scroll"));
        // The base for the way back: if the editor stands at 600 here, wheeling the preview up
        // must bring it below 500.
        const int editorAfterWheel = field->verticalScrollBar()->value();
        driver.settle(600);
        QWebEngineView* view = screen->webContent()->findChild<QWebEngineView*>();
        E2E_CHECK(view != nullptr, "the live preview has a web view");
        // Qt WebEngine handles input in an inner widget that the view names as its focus proxy;
        // wheel events have to be sent there to scroll the page.
        QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
        for (int notch = 0; notch < 4; ++notch) {
            driver.wheel(surface, -1);
            driver.settle(500);
        }
        driver.waitFor([&] { return field->verticalScrollBar()->value() < editorAfterWheel - 100; },
                       QStringLiteral("the editor to follow the preview's scroll"));
        driver.shot(QStringLiteral("synced"));

        // The outline moves the page to a heading.
        driver.waitFor([&] { return screen->outlineButton()->isVisible(); },
                       QStringLiteral("the outline button"));
        driver.click(screen->outlineButton());
        auto* day5 = driver.find<mirt::preview::NoteOutlineListTile>(
            [](auto* tile) { return tile->title() == QLatin1String("Day 5"); },
            QStringLiteral("the outline's \"Day 5\""));
        driver.shot(QStringLiteral("outline"));
        // Read before the click, so the wait below can tell a real jump from a page that already
        // stood in the right place.
        const int before = pageScroll(driver, page);
        driver.click(day5);
        driver.waitFor(
            [&] {
                // The heading's top is measured from the top of the visible page, so a value under
                // 120 puts it near the upper edge, leaving some room for spacing above it.
                return driver
                    .evaluate(page, QStringLiteral(
                                        "(() => { const h = [...document.querySelectorAll('h2')]"
                                        ".find(e => e.textContent.includes('Day 5'));"
                                        " return h ? Math.round(h.getBoundingClientRect().top) : -1; })()"))
                    .toInt() < 120 &&
                       pageScroll(driver, page) != before;
            },
            QStringLiteral("the page to show \"Day 5\" at its top"));
        // The outline may still lie over the page after the jump or may have closed by itself;
        // only the first case needs a tap.
        if (screen->drawer()->isRightOpen()) {
            // A tap on the dimmed page beside the outline closes it.
            const QPoint left = screen->mapTo(&driver.window(), QPoint(24, screen->height() / 2));
            // The point lies 24 pixels in from the preview's left edge at half its height,
            // converted to window coordinates because the click is aimed at the window.
            driver.clickAt(left);
        }
        // Zero means fully closed, not just on its way, so the drawer no longer covers the buttons
        // used next.
        driver.waitFor([&] { return screen->drawer()->progress() == 0.0; },
                       QStringLiteral("the outline to close"));
    } else {
        // A narrow window previews the whole note as a page of its own.
        driver.click(driver.findButton(QStringLiteral("Preview")));
        // No filter on how the preview is attached: whichever one the button opens is taken.
        screen = driver.find<NotePreviewScreen>({}, QStringLiteral("the note's preview"), 30000);
        QWebEnginePage* page = pageOf(driver, screen);
        waitForPageText(driver, page, QStringLiteral("Day 6"));
        driver.shot(QStringLiteral("full-page"));
    }
    shareOpensInAppBrowser(driver, screen);
    // Counted after the browser has shown the page, so both the creation of the share and the page
    // load are included.
    driver.report(QStringLiteral("share-requests"), int(share.server.requests().size()));
    // Comes last because it closes the preview for good. A narrow window has no preview beside the
    // editor to close.
    if (!driver.variant().narrow())
        closedPreviewGivesBackItsRenderer(driver, poolClock, pageOf(driver, previewScreen(driver, true)));
}

// Needs the home folder left by "preview_live", whose note is resumed here, and takes the output
// folder as its first argument.
E2E_STAGE("preview_pdf")
{
    const QString out = driver.arguments().value(0);
    driver.launch();
    mirt::engine::CodeField* field = driver.editor(30000);
    // The text must be complete before typing, since typeReachesEditor() compares lengths and a
    // late load would upset them.
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("Day 6")); },
                   QStringLiteral("the trip note to come back"), 30000);
    // The note the last session left open comes back with the keyboard.
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the resumed note's caret"));
    // Deliberately not preceded by a click: the keys must reach the resumed note without one.
    typeReachesEditor(driver, QStringLiteral("Resumed."), QStringLiteral("a restart"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    auto* pdf = driver.find<mirt::preview::PdfExportRouteScreen>({}, QStringLiteral("the PDF page"));
    driver.waitFor([&] { return pdf->phase() == mirt::preview::PdfExportRouteScreen::Phase::preview; },
                   QStringLiteral("the PDF to render"), 60000);
    // The viewer appears and counts its pages after rendering ends, so the pointer is checked on
    // each poll.
    driver.waitFor([&] { return pdf->previewScreen() && pdf->previewScreen()->pageCount() > 1; },
                   QStringLiteral("the viewer to count the pages"));
    // Kept as the measure for the A5 run, which must come out with more pages.
    const int pagesA4 = pdf->previewScreen()->pageCount();
    driver.shot(QStringLiteral("viewer"));

    // Options: a smaller page and a wide margin make more pages.
    const int generation = pdf->renderGeneration();
    driver.click(pdf->optionsButton());
    auto* options = driver.find<mirt::preview::PdfExportOptionsPage>({}, QStringLiteral("the PDF options"));
    driver.click(options->presetChip(mirt::preview::PdfExportPagePreset::a5));
    driver.click(options->marginChip(25));
    driver.shot(QStringLiteral("options"));
    driver.click(options->okButton());
    driver.waitFor(
        [&] {
            // The old A4 result can still be on screen right after OK. Only a higher generation
            // proves a new rendering, and only then do the phase and page count speak for A5: with
            // 3 pages on A4, at least 4 are needed.
            return pdf->renderGeneration() > generation &&
                   pdf->phase() == mirt::preview::PdfExportRouteScreen::Phase::preview &&
                   pdf->previewScreen() && pdf->previewScreen()->pageCount() > pagesA4;
        },
        QStringLiteral("the PDF to render again on A5 with more pages"), 60000);
    E2E_CHECK(pdf->settings().pagePreset() == mirt::preview::PdfExportPagePreset::a5, "A5 kept");
    driver.shot(QStringLiteral("viewer-a5"));

    // Save through the file dialog.
    const QString saved = QDir(out).filePath(QStringLiteral("trip.pdf"));
    driver.click(pdf->saveButton());
    driver.answerFileDialog(saved);
    // A missing file has size 0, so polling may start before the file exists. A fresh QFileInfo is
    // made each time because the class caches what it has read.
    driver.waitFor([&] { return QFileInfo(saved).size() > 1000; }, QStringLiteral("the saved PDF"));
    QFile file(saved);
    // Every PDF file begins with these five bytes; the && makes sure the file is open before it is
    // read.
    E2E_CHECK(file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-", "the saved file is a PDF");

    // Print to a file through the system print dialog (modal: answered while it runs).
    const QString printed = QDir(out).filePath(QStringLiteral("printed.pdf"));
    // Registered before the Print click, because the modal dialog runs its own event loop and the
    // stage cannot go on until it is answered. The path is captured by value and the driver by
    // reference, which outlives the handler.
    driver.whenShown([](QWidget* w) { return qobject_cast<QPrintDialog*>(w) != nullptr; },
                     [&driver, printed](QWidget* w) {
                         auto* dialog = qobject_cast<QPrintDialog*>(w);
                         driver.shot(QStringLiteral("print-dialog"));
                         // End picks the last entry, where Qt's own Unix print dialog offers
                         // printing to a file. A dialog without such a child skips this step.
                         if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
                             printers->setFocus();
                             QTest::keyClick(printers, Qt::Key_End);
                         }
                         if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
                             name->setFocus();
                             // Selects the suggested name so that typing replaces it instead of
                             // adding to it.
                             QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                             QTest::keyClicks(name, printed);
                         }
                         QTest::qWait(200);
                         for (QPushButton* b : dialog->findChildren<QPushButton*>())
                             if (b->text().remove(QLatin1Char('&')) == QLatin1String("Print")) {
                                 // The mnemonic mark is removed for the comparison, so "&Print"
                                 // matches too. The return after the click keeps accept() from
                                 // answering the dialog a second time.
                                 QTest::mouseClick(b, Qt::LeftButton);
                                 return;
                             }
                         // Reached only when no button is labelled "Print".
                         dialog->accept();
                     });
    driver.click(pdf->printButton());
    driver.waitFor([&] { return QFileInfo(printed).size() > 1000; }, QStringLiteral("the printed file"));
    driver.report(QStringLiteral("pages"), pagesA4);

    // Back on the note, the keys go on in it.
    QPointer<QWidget> page(pdf);
    driver.click(driver.findButtonIn(pdf, QStringLiteral("Back")));
    // The page may be hidden or deleted on the way back; the QPointer turns null in the second
    // case, so both count as gone.
    driver.waitFor([&] { return !page || !page->isVisible(); }, QStringLiteral("the note again"));
    // Again without a click first: closing the PDF page has to hand the focus back to the note.
    typeReachesEditor(driver, QStringLiteral("Exported."), QStringLiteral("the PDF page"));
    driver.shot(QStringLiteral("back-from-pdf"));
}

// Runs the two stages as separate program starts on one home folder, so the second one also covers
// resuming the note after a restart. Their order matters, as the PDF stage waits for the note the
// preview stage wrote.
class PreviewScenario final : public QObject {
    Q_OBJECT
private slots:
    void previewFollowsTheEditorAndExports()
    {
        E2eHome home;
        {
            // The scope ends the first program object before the second program starts on the same
            // home folder.
            E2eProgram live(home, QStringLiteral("preview_live"));
            QVERIFY2(live.finish(), live.failure().constData());
            // Opening a share takes at least two requests: the POST that creates it and the GET
            // that loads its page.
            QVERIFY(live.reported(QStringLiteral("share-requests")).toInt() >= 2);
        }
        const QString out = home.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // The folder has to exist by now; the stage reads it back as argument 0 and places both
        // PDF files in it.
        E2E_RUN(home, QStringLiteral("preview_pdf"), {out});
    }
};

E2E_REGISTER_SCENARIO(PreviewScenario)
#include "preview_scenario.moc"
