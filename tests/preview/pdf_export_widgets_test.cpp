// The PDF export screens: the options page, the viewer with print and save, the saved-file
// notice, and the export route against a fake core.

#include "analytics/analytics_service.h"
#include "platform/fake_file_dialogs.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "preview/file_manager_reveal.h"
#include "preview/pdf_custom_page_size_field.h"
#include "preview/pdf_export_options_page.h"
#include "preview/pdf_export_route_screen.h"
#include "preview/pdf_export_settings_notifier.h"
#include "preview/pdf_preview_screen.h"
#include "preview/saved_file_names.h"
#include "preview/saved_file_notice.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/route_page_app_bar.h"
#include "ui_kit/step_value_slider.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorosignal.h>
#include <algorithm>

using namespace mirt::preview;
using mirt::core_bridge::PdfRenderOptionsBridge;
using mirt::core_bridge::PdfRenderResultBridge;

namespace {

// Writes a PDF of `pages` A6 pages, each with its number.
QString writeFixturePdf(const QString& path, int pages)
{
    // The painter opens the first page by itself, so newPage is called before each later page;
    // calling it for the first too would leave a blank page in front and spoil the page counts the
    // tests rely on.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        QFont font = painter.font();
        font.setPointSize(48);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter,
                         QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter completes the document, and the writer is gone by the time the caller
    // gets the path, so the file can be opened at once.
    painter.end();
    return path;
}

// Keeps events with their data but failures by name alone, and drops page views, so a test can
// compare the exact list of what was reported.
class RecordingPdfAnalytics final : public mirt::analytics::AnalyticsService {
public:
    QList<QPair<QString, QVariantMap>> events;
    QStringList failures;
    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {
        failures << event;
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString& name, const QVariantMap& data) override { events.append({name, data}); }
};

// A render the test finishes when it likes.
class RenderGate final : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString markdown;
        PdfRenderOptionsBridge options;
    };
    QList<Call> calls;
    QList<std::optional<QString>> answers; // a path, or none for a core failure

    // The index is taken before the call is recorded, so call n waits for answers[n]. Each release
    // wakes every waiting call; the loop checks again and puts back to sleep those whose answer
    // has not come. The arguments are taken by value because they must outlive the suspension. An
    // answer without a path is thrown as an error.
    QCoro::Task<PdfRenderResultBridge> render(QString, QString markdown, PdfRenderOptionsBridge options)
    {
        const int index = static_cast<int>(calls.size());
        calls.append({markdown, options});
        while (answers.size() <= index) {
            co_await qCoro(this, &RenderGate::released);
        }
        const auto answer = answers[index];
        if (!answer) {
            throw std::runtime_error("CoreCallException(render broke)");
        }
        co_return PdfRenderResultBridge{*answer, std::nullopt};
    }
    // Answers the earliest call that has no answer yet, as answers are matched to calls by
    // position.
    void answer(std::optional<QString> path)
    {
        answers.append(std::move(path));
        emit released();
    }
    // Fills the slots below the index with empty paths, and those count as answers. With nothing
    // answered, answerAt(1) would also release call 0 with an empty path, so answer the calls in
    // order when earlier ones are still waiting.
    void answerAt(int index, std::optional<QString> path)
    {
        while (answers.size() <= index) answers.append(QString());
        answers[index] = std::move(path);
        emit released();
    }

signals:
    void released();
};

void keyInto(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, key, modifiers);
}

} // namespace

// Qt Test runs the private slots one after another on a single object, so the temporary folder and
// its files are shared by all tests and removed when the object goes.
class PdfExportWidgetsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The name depends on the page count alone, so a second call with the same count writes the
    // same path again.
    QString fixture(int pages)
    {
        return writeFixturePdf(m_dir.filePath(QStringLiteral("fixture%1.pdf").arg(pages)), pages);
    }

private slots:
    void customShowsTheA4SizeAndConfirmsIt()
    {
        PdfExportOptionsPage page(PdfExportSettings::defaults());
        // The page is not shown in this test. isVisibleTo asks whether the field would appear if
        // the page did, where isVisible would be false in both states.
        QVERIFY(!page.widthField()->isVisibleTo(&page));
        page.presetChip(PdfExportPagePreset::custom)->click();
        QVERIFY(page.widthField()->isVisibleTo(&page));
        QCOMPARE(page.widthField()->text(), QStringLiteral("210"));
        QCOMPARE(page.heightField()->text(), QStringLiteral("297"));
        QSignalSpy finished(&page, &PdfExportOptionsPage::finished);
        page.okButton()->click();
        QCOMPARE(finished.size(), 1);
        // One signal serves both outcomes: it carries settings after OK and an empty optional
        // after Cancel.
        const auto result = finished[0][0].value<std::optional<PdfExportSettings>>();
        QVERIFY(result.has_value());
        QCOMPARE(result->pagePreset(), PdfExportPagePreset::custom);
        // The default settings hold no custom size, and a custom page without one is refused. The
        // A4 numbers shown in the fields must therefore be stored as real values, even though the
        // user typed nothing.
        QCOMPARE(result->pageWidthMm(), std::optional<int>(210));
        QCOMPARE(result->pageHeightMm(), std::optional<int>(297));
    }

    void arrowKeysStepWithinBounds()
    {
        PdfExportOptionsPage page(PdfExportSettings::defaults());
        page.presetChip(PdfExportPagePreset::custom)->click();
        QLineEdit* width = page.widthField()->lineEdit();
        width->setText(QStringLiteral("415"));
        // From 415 the larger step ends at the upper bound of 420, and a further Up leaves it
        // there.
        keyInto(width, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(width->text(), QStringLiteral("420"));
        keyInto(width, Qt::Key_Up);
        QCOMPARE(width->text(), QStringLiteral("420"));
        QLineEdit* height = page.heightField()->lineEdit();
        // An empty field counts from the lower bound, so the first Up gives 80 + 1 = 81.
        height->clear();
        keyInto(height, Qt::Key_Up);
        QCOMPARE(height->text(), QStringLiteral("81"));
        height->clear();
        // Letters are dropped as they are typed, so 1a2b leaves 12.
        QTest::keyClicks(height, QStringLiteral("1a2b"));
        QCOMPARE(height->text(), QStringLiteral("12"));
    }

    // Each row breaks one rule. 80 wide with 25 margins leaves 80 - 2 * 25 = 30, under the 48
    // needed. 300 by 100 has a height to width ratio of a third, below a half. 500 by 500 is
    // square, so its size is the one thing wrong. The wide column selects the 25 margin.
    void refusedSizesKeepThePageOpen_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("message");
        QTest::newRow("too narrow") << "80" << "80" << true
                                    << "Content area is too narrow; reduce margins or enlarge the page";
        QTest::newRow("bad aspect") << "300" << "100" << false << "Page aspect ratio is not allowed";
        QTest::newRow("out of range") << "500" << "500" << false << "Page size is out of allowed range";
    }

    void refusedSizesKeepThePageOpen()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, wide);
        QFETCH(QString, message);
        // The page needs a parent here, because the test looks up the snack bar on the surrounding
        // window. The window also owns the page and deletes it.
        QWidget window;
        auto* page = new PdfExportOptionsPage(PdfExportSettings::defaults(), {}, &window);
        page->presetChip(PdfExportPagePreset::custom)->click();
        page->widthField()->setText(width);
        page->heightField()->setText(height);
        if (wide) page->marginChip(25)->click();
        QSignalSpy finished(page, &PdfExportOptionsPage::finished);
        page->okButton()->click();
        // A refused OK must not emit finished, since whoever listens would take that as the end of
        // the dialog.
        QCOMPARE(finished.size(), 0);
        auto* bar = mirt::ui_kit::AppSnackBar::current(&window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), message);
    }

    // The slider and the chips are two views of one margin and must agree after each change. Chip
    // 0 stands for Standard, the margin that follows the page.
    void marginChipsAndSlider()
    {
        PdfExportOptionsPage page(PdfExportSettings::defaults());
        QCOMPARE(page.marginSlider()->value(), 21);
        // Emitting the signal stands in for dragging the slider. The page must then check chip 18
        // and uncheck Standard.
        emit page.marginSlider()->changed(18);
        QVERIFY(page.marginChip(18)->isChecked());
        QVERIFY(!page.marginChip(0)->isChecked());
        // Standard brings back the margin worked out for A4, 21, not the last one chosen.
        page.marginChip(0)->click();
        QCOMPARE(page.marginSlider()->value(), 21);
        page.presetChip(PdfExportPagePreset::a5)->click();
        page.marginChip(25)->click();
        page.presetChip(PdfExportPagePreset::a5)->click(); // again: back to Standard
        QVERIFY(page.draft().marginFollowPage());
        QCOMPARE(page.marginSlider()->value(), 15);
        // With Standard active again, a new preset moves the slider by itself: a width of 108
        // gives 11.
        page.presetChip(PdfExportPagePreset::phonePortrait)->click();
        QCOMPARE(page.marginSlider()->value(), 11);
    }

    // The custom size is removed when a named preset is confirmed, so 150 by 200 does not linger
    // in the stored settings. Cancel still emits finished, so the caller gets an answer either
    // way.
    void customToA5DropsTheSizeAndCancelGivesNone()
    {
        PdfExportSettingsChanges c;
        c.pagePreset = PdfExportPagePreset::custom;
        c.pageWidthMm = 150;
        c.pageHeightMm = 200;
        PdfExportOptionsPage page(PdfExportSettings::defaults().copyWith(c));
        QCOMPARE(page.widthField()->text(), QStringLiteral("150"));
        page.presetChip(PdfExportPagePreset::a5)->click();
        auto confirmed = page.confirm();
        QVERIFY(confirmed);
        QVERIFY(!confirmed->pageWidthMm().has_value());
        QSignalSpy finished(&page, &PdfExportOptionsPage::finished);
        page.cancelButton()->click();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished[0][0].value<std::optional<PdfExportSettings>>().has_value());
    }

    void viewerCountsPagesAndPrintsEveryPage()
    {
        mirt::platform::FakeFileDialogs dialogs;
        PdfPreviewScreen screen(fixture(3), QStringLiteral("a.pdf"), dialogs);
        screen.resize(500, 700);
        screen.show();
        // The count may arrive after the constructor returns, so the test waits for it before
        // reading the counter.
        QTRY_COMPARE(screen.pageCount(), 3);
        QCOMPARE(screen.pageCounterText(), QStringLiteral("1 / 3"));
        auto* counter = screen.findChild<QLabel*>(QStringLiteral("pdfPageCounter"));
        QVERIFY(counter && counter->isVisible());
        QCOMPARE(counter->text(), QStringLiteral("1 / 3"));

        const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
        // Replaces the system print dialog. Sending the printer to a PDF file lets the test count
        // the printed pages without a real printer, and returning true means the user accepted.
        screen.setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        // The output is opened straight after this call, so handlePrint must have finished writing
        // when it returns.
        screen.handlePrint();
        QPdfDocument check;
        check.load(printed);
        QCOMPARE(check.pageCount(), 3);
    }

    void missingFileShowsTheErrorView()
    {
        mirt::platform::FakeFileDialogs dialogs;
        QWidget window;
        auto* screen = new PdfPreviewScreen(m_dir.filePath(QStringLiteral("gone.pdf")),
                                            QStringLiteral("a.pdf"), dialogs, &window);
        // The error is there as soon as the screen is constructed, with no need to show it or
        // wait.
        QVERIFY(screen->errorMessage().has_value());
        QVERIFY(screen->errorMessage()->startsWith(QStringLiteral("The PDF file does not exist: ")));
        bool asked = false;
        // The lambda sets the flag and returns true. The flag staying false proves that a missing
        // file stops printing before the dialog is asked for.
        screen->setPrintDialogRunner([&](QPrinter&, QWidget*) { return asked = true; });
        screen->handlePrint();
        QVERIFY(!asked);
        QCOMPARE(mirt::ui_kit::AppSnackBar::current(&window)->text(), QStringLiteral("PDF file does not exist"));
    }

    void anUnreadablePathShowsTheCheckFailure()
    {
        // A folder where the PDF should be exists but cannot be read as a file.
        const QString folder = m_dir.filePath(QStringLiteral("folder.pdf"));
        QVERIFY(QDir().mkpath(folder));
        mirt::platform::FakeFileDialogs dialogs;
        QWidget window;
        auto* screen = new PdfPreviewScreen(folder, QStringLiteral("a.pdf"), dialogs, &window);
        QVERIFY(screen->errorMessage().has_value());
        // The expected prefix goes through the same language choice as the screen's text, so the
        // test holds in either language. The size check demands that a reason follows the prefix.
        const QString prefix = mirt::platform::localized("Checking the file failed: ", "检查文件时出错: ");
        QVERIFY2(screen->errorMessage()->startsWith(prefix) && screen->errorMessage()->size() > prefix.size(),
                 qPrintable(*screen->errorMessage()));
        const QList<QLabel*> labels = screen->findChildren<QLabel*>();
        // The message must also reach the user, so some label has to show exactly the text that
        // errorMessage gives.
        QVERIFY(std::ranges::any_of(labels, [&](const QLabel* shown) {
            return shown->text() == *screen->errorMessage();
        }));
        QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("usePrintPreview")) != nullptr);
    }

    void saveThroughTheDialogThenNotice()
    {
        mirt::platform::FakeFileDialogs dialogs;
        QWidget window;
        window.resize(400, 600);
        window.show();
        const QString name = QStringLiteral("MirtNote_20250107_093005_with_a_long_tail.pdf");
        auto* screen = new PdfPreviewScreen(fixture(1), name, dialogs, &window);
        // An empty answer plays a user who closes the dialog. Answers must be queued before
        // handleSave, which asks the dialog for one.
        dialogs.queueAnswer(std::nullopt);
        screen->handleSave();
        QTRY_VERIFY(mirt::ui_kit::AppSnackBar::current(&window));
        QCOMPARE(mirt::ui_kit::AppSnackBar::current(&window)->text(), QStringLiteral("Save cancelled"));
        QVERIFY(!SavedFileNotice::current(&window));

        const QString target = m_dir.filePath(QStringLiteral("saved.pdf"));
        dialogs.queueAnswer(target);
        screen->handleSave();
        QTRY_VERIFY(SavedFileNotice::current(&window));
        QCOMPARE(dialogs.saveRequests().last().suggestedName, name);
        QCOMPARE(dialogs.saveRequests().last().extensions, QStringList{QStringLiteral("pdf")});
        QCOMPARE(dialogs.saveRequests().last().title, QStringLiteral("Choose export destination"));
        auto* notice = SavedFileNotice::current(&window);
        // The notice shows the name given to the screen, not the chosen saved.pdf. That name has
        // 45 characters, over the 32 allowed, so its first 31 and an ellipsis are shown.
        QCOMPARE(notice->text(), QStringLiteral("Saved as: ") + name.left(31) + QChar(0x2026));
        // In a window 400 wide the notice leaves 48 free, giving 352. At 1200 it stops at 480. The
        // second check uses the same notice, so it must follow a resize while it is open.
        QCOMPARE(notice->width(), 352);
        window.resize(1200, 600);
        QCOMPARE(notice->width(), 480);
    }

    void namesAndReveal()
    {
        // 32 characters is the longest name shown whole. A longer one is cut to 31 so that the
        // ellipsis brings it back to 32.
        QCOMPARE(truncateFileNameForDisplay(QString(32, QLatin1Char('a'))), QString(32, QLatin1Char('a')));
        QCOMPARE(truncateFileNameForDisplay(QString(40, QLatin1Char('a'))),
                 QString(31, QLatin1Char('a')) + QChar(0x2026));
        QCOMPARE(fileNameFromPath(QStringLiteral("report.pdf")), QStringLiteral("report.pdf"));
        QCOMPARE(fileNameFromPath(QStringLiteral("/a/b/c.pdf")), QStringLiteral("c.pdf"));
        // A path that ends in a slash has no file name, so the result is empty, not b.
        QCOMPARE(fileNameFromPath(QStringLiteral("/a/b/")), QString());

        // Both ways of revealing a file are made to fail: the command ends with code 1, and
        // opening the folder instead returns false. The error text can then be checked without a
        // desktop.
        const auto failing = [](QString, QStringList) -> QCoro::Task<FileManagerReveal::CommandResult> {
            co_return FileManagerReveal::CommandResult{1, QString()};
        };
        const auto noFolder = [](const QString&) { return false; };
        const auto revealText = [&](const QString& path) {
            QString text;
            // A QCoro task starts running at once, and neither fake suspends, so the text is
            // filled before the call returns and the reference to it stays valid. A fake that
            // really waited would break this.
            [](QString path, auto run, auto open, QString& out) -> QCoro::Task<void> {
                try {
                    co_await FileManagerReveal::reveal(path, run, open);
                } catch (const std::exception& error) {
                    out = QString::fromUtf8(error.what());
                }
            }(path, failing, noFolder, text);
            return text;
        };
        const QString gone = m_dir.filePath(QStringLiteral("removed.pdf"));
        QCOMPARE(revealText(gone), QStringLiteral("Bad state: File not found: ") + gone);
        // The file exists, so reveal gets past its first check and on to the command. The number
        // in the message is the exit code from the fake.
        QCOMPARE(revealText(fixture(1)), QStringLiteral("Bad state: dbus-send failed (1)"));
    }

    void routeRendersOnceAfterTheFirstFrameAndReports()
    {
        RenderGate gate;
        RecordingPdfAnalytics analytics;
        mirt::platform::InMemoryPreferencesStore store;
        PdfExportSettingsNotifier notifier(store);
        PdfExportSettingsChanges phone;
        phone.pagePreset = PdfExportPagePreset::phonePortrait;
        // Saved before the route is built, so the render options checked below must come from
        // these settings and not from the defaults.
        notifier.save(PdfExportSettings::defaults().copyWith(phone));
        mirt::platform::FakeFileDialogs dialogs;
        PdfExportRouteDependencies deps;
        deps.render = [&](QString root, QString md, PdfRenderOptionsBridge o) {
            return gate.render(root, md, o);
        };
        deps.languageTag = [] { return QStringLiteral("zh-CN"); };
        deps.previewFontId = [] { return std::optional<QString>(QStringLiteral("font-x")); };
        deps.settings = &notifier;
        deps.analytics = &analytics;
        deps.dialogs = &dialogs;
        PdfExportRouteScreen route(PdfExportArgs{QStringLiteral("# Hi"), QString()}, deps);
        // Building the route must not start a render; that waits until the route is shown.
        QCOMPARE(gate.calls.size(), 0);
        route.resize(600, 800);
        route.show();
        QTRY_COMPARE(gate.calls.size(), 1);
        // The gate has not answered yet, which holds the route in the working phase long enough to
        // check its title and its hidden save button.
        QCOMPARE(route.phase(), PdfExportRouteScreen::Phase::working);
        QCOMPARE(route.appBar()->title(), QStringLiteral("Export PDF"));
        QVERIFY(!route.saveButton()->isVisibleTo(&route));
        QCOMPARE(gate.calls[0].options.pagePreset, mirt::core_bridge::PagePresetBridge::phonePortrait);
        QCOMPARE(gate.calls[0].options.language, QStringLiteral("zh-CN"));
        QCOMPARE(gate.calls[0].options.previewFont, QStringLiteral("font-x"));

        gate.answer(fixture(3));
        QTRY_COMPARE(route.phase(), PdfExportRouteScreen::Phase::preview);
        QCOMPARE(route.appBar()->title(), QStringLiteral("PDF Preview"));
        QVERIFY(route.saveButton()->isVisibleTo(&route));
        QCOMPARE(analytics.events.size(), 1);
        QCOMPARE(analytics.events[0].first, QStringLiteral("pdf_preview_open"));
        QCOMPARE(analytics.events[0].second.value(QStringLiteral("page_size")).toString(), QStringLiteral("phone"));
        QTRY_COMPARE(route.previewScreen()->pageCounterText(), QStringLiteral("1 / 3"));
        // The route was given an empty file name, so it makes up one of its own.
        QVERIFY(route.defaultFileName().startsWith(QStringLiteral("MirtNote_")));
        // Going over to the preview must not start a second render.
        QCOMPARE(gate.calls.size(), 1);
        // A picture is saved when the variable names a folder; otherwise this step is skipped.
        if (const QString shots = qEnvironmentVariable("MIRT_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(300); // pages are drawn off the GUI thread
            route.grab().save(QDir(shots).filePath(QStringLiteral("pdf-export-route.png")));
        }
    }

    void olderRenderNeverShowsAndMissingFileOffersRetry()
    {
        RenderGate gate;
        RecordingPdfAnalytics analytics;
        PdfExportRouteDependencies deps;
        deps.render = [&](QString root, QString md, PdfRenderOptionsBridge o) {
            return gate.render(root, md, o);
        };
        deps.analytics = &analytics;
        mirt::platform::FakeFileDialogs dialogs;
        deps.dialogs = &dialogs;
        PdfExportRouteScreen route(PdfExportArgs{QStringLiteral("x"), QStringLiteral("n.pdf")}, deps);
        route.show();
        QTRY_COMPARE(gate.calls.size(), 1);
        // The second render starts while the first still waits at the gate, so both are open at
        // once and the order of their answers is up to the test.
        route.startRender(); // a newer render overtakes the first
        QCOMPARE(gate.calls.size(), 2);
        gate.answerAt(0, fixture(1));
        // There is nothing to wait for when the right result is no change, so the event loop gets
        // a short time in which a stale result would show itself.
        QTest::qWait(20);
        QCOMPARE(route.phase(), PdfExportRouteScreen::Phase::working);
        QVERIFY(analytics.events.isEmpty());

        const QString missing = m_dir.filePath(QStringLiteral("never-written.pdf"));
        // The render itself succeeds here, but its path leads to no file. The route has to check
        // that the file exists before it opens the preview.
        gate.answerAt(1, missing);
        QTRY_COMPARE(route.phase(), PdfExportRouteScreen::Phase::error);
        QCOMPARE(route.errorMessage(), QStringLiteral("Bad state: PDF not found: ") + missing);
        QCOMPARE(route.findChild<QLabel*>(QStringLiteral("pdfErrorText"))->text(), *route.errorMessage());
        // Exactly one failure is expected, so the overtaken render must not report one either.
        QCOMPARE(analytics.failures, QStringList{QStringLiteral("pdf_export_fail")});

        // Retry starts the new render within the click, which is why the call count is checked
        // without waiting.
        route.findChild<QPushButton*>(QStringLiteral("pdfRetry"))->click();
        QCOMPARE(gate.calls.size(), 3);
        QCOMPARE(route.phase(), PdfExportRouteScreen::Phase::working);
        gate.answerAt(2, fixture(1));
        QTRY_COMPARE(route.phase(), PdfExportRouteScreen::Phase::preview);
    }

    void badStoredPageFailsWithoutTheCoreAndOptionsMendIt()
    {
        RenderGate gate;
        mirt::platform::InMemoryPreferencesStore store;
        // 70000 is beyond the 420 limit and also gives a bad aspect ratio, so the message expected
        // below shows that the size range is checked first. The store is filled before the
        // notifier is made, so the notifier starts out with this page.
        store.setString(QStringLiteral("vesko_app_settings_v1"),
                        QStringLiteral(R"({"pdf_export":{"page_preset":"custom","page_width_mm":70000,"page_height_mm":300}})"));
        PdfExportSettingsNotifier notifier(store);
        PdfExportRouteDependencies deps;
        deps.render = [&](QString root, QString md, PdfRenderOptionsBridge o) {
            return gate.render(root, md, o);
        };
        deps.settings = &notifier;
        std::optional<PdfExportSettings> optionsAnswer;
        // Reads the variable each time the options are opened, so the test can play a cancel first
        // and a confirmed choice later. It does not suspend, so the effects of openOptionsModal
        // can be checked right after the call.
        deps.openOptions = [&](QWidget*, PdfExportSettings) -> QCoro::Task<std::optional<PdfExportSettings>> {
            co_return optionsAnswer;
        };
        PdfExportRouteScreen route(PdfExportArgs{QStringLiteral("x"), QString()}, deps);
        route.show();
        QTRY_COMPARE(route.phase(), PdfExportRouteScreen::Phase::error);
        QCOMPARE(route.errorMessage(), QStringLiteral("Page size is out of allowed range"));
        // The page is refused before the core is asked, so no render reaches the gate.
        QCOMPARE(gate.calls.size(), 0);

        route.openOptionsModal(); // cancelled: nothing changes
        QCOMPARE(route.phase(), PdfExportRouteScreen::Phase::error);
        QCOMPARE(gate.calls.size(), 0);

        optionsAnswer = PdfExportSettings::defaults();
        // A confirmed choice does three things: it starts one render, updates the notifier and
        // rewrites the stored document, so the bad page does not return at the next load.
        route.openOptionsModal();
        QCOMPARE(gate.calls.size(), 1);
        QCOMPARE(notifier.settings(), PdfExportSettings::defaults());
        QVERIFY(store.getString(QStringLiteral("vesko_app_settings_v1"))->contains(QStringLiteral("\"a4\"")));
    }
};

// Supplies main with the Qt application object that widgets need. The moc file is included below
// because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(PdfExportWidgetsTest)
#include "pdf_export_widgets_test.moc"
