// The log viewer offscreen: following a file, one read at a time, the filter, copy, the find
// bar, download and the viewer's modal.
#include "../spaces/test_gate.h"
#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_find_field.h"
#include "editor_engine/model/code_find_value.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "platform/fake_file_dialogs.h"
#include "platform/in_memory_preferences_store.h"
#include "publish/logs/publish_log_editing_controller.h"
#include "publish/logs/publish_log_editor.h"
#include "publish/logs/publish_log_level_filter_repository.h"
#include "publish/logs/publish_log_viewer.h"
#include "publish/logs/publish_log_viewer_page.h"
#include "publish/logs/publish_preview_log_dialog_header.h"
#include "publish/logs/publish_preview_log_find_bar.h"
#include "publish/publish_log.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QDir>
#include <QToolButton>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::publish;
using mirt::testing::Gate;
using mirt::ui_kit::ToastLayer;
namespace engine = mirt::engine;

namespace {

// Timers that fire only when the test says so.
class ManualTimers final {
public:
    // Starting and stopping just change the flag and the counter; no time passes. fire() runs the
    // callback even when the timer is inactive, so a test that cares must check isActive() first.
    struct Timer final : PublishLogTimer {
        std::chrono::milliseconds interval;
        std::function<void()> onTimeout;
        bool active = false;
        // Counts restarts too, which shows whether typing pushes a pending search back.
        int starts = 0;
        void start() override
        {
            active = true;
            ++starts;
        }
        void stop() override { active = false; }
        [[nodiscard]] bool isActive() const override { return active; }
        void fire()
        {
            if (onTimeout)
                onTimeout();
        }
    };

    // The returned function keeps a pointer to this object, so the object must outlive whoever
    // creates timers through it.
    PublishLogTimer::Factory factory()
    {
        return [this](std::chrono::milliseconds interval, bool repeating, std::function<void()> cb) {
            auto timer = std::make_unique<Timer>();
            timer->interval = interval;
            timer->onTimeout = [raw = timer.get(), repeating, cb = std::move(cb)] {
                // A one-shot timer is marked inactive before its callback runs, so a callback that
                // starts it again leaves it active.
                if (!repeating)
                    raw->active = false;
                cb();
            };
            // The caller owns the timer; this list keeps a plain pointer, valid just as long as
            // that owner keeps the timer.
            timers.push_back(timer.get());
            return timer;
        };
    }
    // Timers are told apart by their interval. The earliest one created with that interval is
    // returned, or null if there is none.
    Timer* find(std::chrono::milliseconds interval) const
    {
        for (Timer* timer : timers) {
            if (timer->interval == interval)
                return timer;
        }
        return nullptr;
    }
    std::vector<Timer*> timers;
};

// Reads at once, then answers only when the gate opens (while held).
class HeldReader final : public PublishLogFileReader {
public:
    // The request is taken by value, so it stays in the coroutine's frame while the read waits at
    // the gate.
    QCoro::Task<PublishLogReadResult> read(PublishLogReadRequest request) override
    {
        ++reads;
        // The file is read before the wait, so a held answer shows the file as it was when the
        // read began, not when the gate opens.
        PublishLogReadResult result = readNow(request);
        if (hold)
            co_await gate.wait();
        co_return result;
    }
    // Looked at once per read, after the file has been read. It must be set before the poll that
    // is to be held, and clearing it does not release a read already waiting; that takes
    // gate.open().
    bool hold = false;
    int reads = 0;
    Gate gate;
};

// A failed QVERIFY returns from this helper, not from the test that called it. The file is closed
// on return, so the bytes are written out before the next read.
void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    QVERIFY(file.open(mode));
    file.write(bytes);
}

QByteArray mixedLog(int lines)
{
    static const char* levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "2026-12-16T10:00:00.000 " + QByteArray(levels[i % 4]) + " line " +
                QByteArray::number(i) + "\n";
    return text;
}

} // namespace

class PublishLogViewerTest final : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order, so the editor, declared last, goes before the
        // store, reader, timers and folder it works with.
        QTemporaryDir dir;
        QString path;
        ManualTimers timers;
        std::shared_ptr<HeldReader> reader = std::make_shared<HeldReader>();
        mirt::platform::InMemoryPreferencesStore store;
        std::unique_ptr<PublishLogEditor> editor;

        explicit Fixture(const QByteArray& initial)
        {
            // The level cache outlives a single fixture, so it is emptied before any editor can
            // read it.
            PublishLogLevelFilterRepository::resetCache();
            path = dir.filePath(QStringLiteral("preview.log"));
            writeFile(path, initial, QIODevice::WriteOnly);
        }
        PublishLogEditor::Services services()
        {
            return {reader, timers.factory(), &store};
        }
        PublishLogEditor& open(PublishLogEditor::Options options = {})
        {
            // The fixture's file is filled in when the caller names no other path.
            if (!options.initialLogPath)
                options.initialLogPath = path;
            // A second call builds a new editor over the same store and file, and then destroys
            // the former one. That is how a test reopens the viewer.
            editor = std::make_unique<PublishLogEditor>(std::move(options), services());
            editor->resize(800, 400);
            editor->show();
            return *editor;
        }
        void append(const QByteArray& bytes) { writeFile(path, bytes, QIODevice::Append); }
        QString text() const { return editor->editController().text(); }
        // Fires one poll without waiting for its read to end, so callers follow it with a QTRY
        // check.
        void poll()
        {
            ManualTimers::Timer* timer = timers.find(PublishLogEditor::kPollInterval);
            // Polling must already be running: callers wait for the first text or isPolling()
            // before they come here.
            QVERIFY(timer != nullptr && timer->isActive());
            timer->fire();
        }
    };

private slots:
    // QTest runs this after every test function, so no filter choice leaks into the next one.
    void cleanup() { PublishLogLevelFilterRepository::resetCache(); }

    void followsAGrowingFileWithoutUndoRecords()
    {
        // The last line has no line end yet; the append below completes it to "t INFO part", which
        // must replace the half line and not follow it.
        Fixture f("t INFO a\nt INFO pa");
        f.open();
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a\nt INFO pa"));
        // The text can show before the poll timer is started, and poll() needs that timer active.
        QTRY_VERIFY(f.editor->isPolling());
        f.append("rt\nt INFO b\n");
        f.poll();
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a\nt INFO part\nt INFO b"));
        // The same file again: nothing read beyond its status.
        const int reads = f.reader->reads;
        // An unchanged file still costs one call of the reader. Waiting for the count proves that
        // the poll took place before the text is compared.
        f.poll();
        QTRY_COMPARE(f.reader->reads, reads + 1);
        QCOMPARE(f.text(), QStringLiteral("t INFO a\nt INFO part\nt INFO b"));
        // Text that arrives from the file must not become something the user can undo.
        QVERIFY(!f.editor->editController().canUndo());
        // Shorter: shown anew.
        writeFile(f.path, "t WARN z\n", QIODevice::WriteOnly | QIODevice::Truncate);
        f.poll();
        QTRY_COMPARE(f.text(), QStringLiteral("t WARN z"));
    }

    // A poll that fires while a read is held back starts no second read, so the held (older)
    // read cannot land after a newer one.
    void aHeldReadIsNotOvertaken()
    {
        Fixture f("t INFO a\n");
        f.open();
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a"));
        QTRY_VERIFY(f.editor->isPolling());
        // Set after the opening read, so that just the following polls are held.
        f.reader->hold = true;
        f.append("t INFO b\n");
        f.poll();
        // One read from opening plus the held one. The held read has already taken "t INFO b" from
        // the file.
        QTRY_COMPARE(f.reader->reads, 2);
        f.append("t INFO c\n");
        f.poll();
        QCOMPARE(f.reader->reads, 2);
        // Cleared before the gate opens, so later reads answer at once.
        f.reader->hold = false;
        f.reader->gate.open();
        // "t INFO c" is missing here because it was appended after the held read had looked at the
        // file. The next poll brings it.
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a\nt INFO b"));
        f.poll();
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a\nt INFO b\nt INFO c"));
    }

    void newLinesScrollToTheEndUnlessSearching()
    {
        // 300 lines are far taller than the 400 pixel editor, so the end can be reached only by
        // scrolling.
        Fixture f(mixedLog(300));
        f.open();
        engine::CodeField* field = f.editor->codeEditor()->field();
        QTRY_VERIFY(field->scroller().verticalPixels() > 0);
        // The opening scroll animates for 200 ms.
        QTest::qWait(400);
        // Back to the top, where a scroll caused by new lines would show as a position above 0.
        field->scroller().jumpVertical(0);
        // Set on the controller itself, which skips the find bar and its typing delay.
        f.editor->findController().findInputController().setText(QStringLiteral("line 1"));
        f.append(mixedLog(5));
        f.poll();
        QTRY_VERIFY(f.text().endsWith(QStringLiteral("line 4")));
        // Gives an unwanted scroll time to start; its absence cannot be waited for with QTRY.
        QTest::qWait(300);
        QCOMPARE(field->scroller().verticalPixels(), 0);
        // With the search empty, the next lines scroll the view to the end again.
        f.editor->findController().findInputController().setText(QString());
        f.append(mixedLog(2));
        f.poll();
        QTRY_VERIFY(field->scroller().verticalPixels() > 0);
    }

    void levelFilterAndWrapSurviveReopening()
    {
        Fixture f("head\nt INFO a\nmore a\nt ERROR b\ntrace b\n");
        f.open();
        QTRY_VERIFY(f.editor->isPolling());
        // Each of these toggles is accepted because at least one level stays enabled.
        for (PublishLogLevel level : {PublishLogLevel::debug, PublishLogLevel::info, PublishLogLevel::warn})
            QVERIFY(f.editor->toggleLogLevelFilter(level));
        // Error is the last enabled level, so turning it off is refused: the call returns false
        // and the set stays as it was.
        QVERIFY(!f.editor->toggleLogLevelFilter(PublishLogLevel::error));
        QCOMPARE(f.editor->enabledLevels(), PublishLogLevelSet{PublishLogLevel::error});
        QCOMPARE(f.text(), QStringLiteral("head\nt ERROR b\ntrace b"));
        f.editor->toggleSoftWrap();
        // A new viewer in a fresh process reads the stored choice.
        PublishLogLevelFilterRepository::resetCache();
        // The store is kept while the cache is empty, so both choices can come only from what the
        // first editor saved.
        f.open();
        QTRY_COMPARE(f.editor->enabledLevels(), PublishLogLevelSet{PublishLogLevel::error});
        QVERIFY(f.editor->wordWrap());
        QTRY_COMPARE(f.text(), QStringLiteral("head\nt ERROR b\ntrace b"));
    }

    void copyScopes()
    {
        Fixture f("t INFO a\nt ERROR b\n");
        f.open();
        QTRY_COMPARE(f.text(), QStringLiteral("t INFO a\nt ERROR b"));
        QVERIFY(f.editor->toggleLogLevelFilter(PublishLogLevel::info));
        // With nothing selected the whole view is copied. That is the filtered text, so the hidden
        // INFO line is left out.
        QCOMPARE(f.editor->copyText(), PublishLogCopyScope::full);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("t ERROR b"));
        f.editor->editController().selectAll();
        // Columns 2 to 7 of "t ERROR b", with the end not included, are the five letters of
        // "ERROR".
        f.editor->editController().setSelection(
            engine::CodeLineSelection::fromPositions({0, 2}, {0, 7}));
        QCOMPARE(f.editor->copyText(), PublishLogCopyScope::selected);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ERROR"));
        Fixture empty("");
        empty.open();
        // The text is empty before and after the first read, so polling is the sign that the file
        // has been read.
        QTRY_VERIFY(empty.editor->isPolling());
        // An empty view gives no copy scope at all, not an empty full copy.
        QCOMPARE(empty.editor->copyText(), std::nullopt);
    }

    void findBarSearchesOnceAfterTyping()
    {
        QByteArray log;
        // Twelve lines with one match each, numbered from 0, so that match n sits on line index n
        // - 1.
        for (int i = 0; i < 12; ++i)
            log += "t INFO needle " + QByteArray::number(i) + "\n";
        Fixture f(log);
        f.open();
        QTRY_VERIFY(f.text().contains(QStringLiteral("needle 11")));
        PublishPreviewLogFindBar* bar = f.editor->findBar();
        ManualTimers::Timer* timer = f.timers.find(PublishPreviewLogFindBar::kSearchDelay);
        QVERIFY(timer != nullptr);
        engine::CodeFindField& input = f.editor->findController().findInputController();
        QTest::keyClicks(bar->searchField(), QStringLiteral("needle"));
        // Typing alone does not reach the search. Six keys start the timer six times, and the
        // search text changes when it fires.
        QCOMPARE(input.text(), QString());
        QCOMPARE(timer->starts, 6);
        timer->fire();
        QCOMPARE(input.text(), QStringLiteral("needle"));
        QTRY_COMPARE(bar->matchLabel()->text(), QStringLiteral("1/12"));
        // The first match is current after the search, so two clicks lead from 1/12 to 3/12, which
        // is line index 2.
        bar->nextButton()->click();
        bar->nextButton()->click();
        QCOMPARE(bar->matchLabel()->text(), QStringLiteral("3/12"));
        QCOMPARE(f.editor->editController().selectedText(), QStringLiteral("needle"));
        QCOMPARE(f.editor->editController().selection().extentIndex, 2);
        // Emptying clears at once.
        bar->searchField()->clear();
        // No timer is fired here: emptying the field bypasses the delay.
        QCOMPARE(input.text(), QString());
        QTRY_COMPARE(bar->matchLabel()->text(), QStringLiteral("0/0"));
        QVERIFY(!bar->nextButton()->isEnabled());
        // Enter without matches only selects the field's text.
        bar->searchField()->setText(QStringLiteral("absent"));
        bar->searchField()->setFocus();
        // Enter also bypasses the delay, so the search text is set without firing the timer.
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        QCOMPARE(input.text(), QStringLiteral("absent"));
        QCOMPARE(bar->searchField()->selectedText(), QStringLiteral("absent"));
        QTRY_COMPARE(bar->matchLabel()->text(), QStringLiteral("0/0"));
        // Escape with text clears and is consumed.
        QTest::keyClick(bar->searchField(), Qt::Key_Escape);
        QCOMPARE(bar->searchField()->text(), QString());
    }

    void downloadOffersTheFile()
    {
        Fixture f("t INFO a\n");
        f.open();
        QTRY_VERIFY(f.editor->isPolling());
        QWidget window;
        window.resize(600, 400);
        window.show();
        ToastLayer* layer = mirt::ui_kit::ToastLayer::install(&window);
        mirt::platform::FakeFileDialogs dialogs;
        // The user's answer is queued beforehand, under a name that differs from the suggested
        // one.
        dialogs.queueAnswer(f.dir.filePath(QStringLiteral("saved.log")));
        PublishLogEditor* editor = f.editor.get();
        // The header gets a function that finds the editor when asked, not the editor itself. An
        // empty function, as in the last call, stands for having no editor.
        const PublishLogEditorKey key = [editor] { return editor; };
        (void)PublishPreviewLogDialogHeader::downloadLogFile(&window, key, QStringLiteral("T"),
                                                             &dialogs);
        QTRY_COMPARE(dialogs.saveRequests().size(), 1);
        const auto request = dialogs.saveRequests().first();
        QCOMPARE(request.suggestedName, QStringLiteral("preview.log"));
        QCOMPARE(request.extensions, QStringList{QStringLiteral("log")});
        QCOMPARE(request.bytes, QByteArray("t INFO a\n"));
        // The message names the suggested file, preview.log, although the dialog answered
        // saved.log.
        QTRY_VERIFY(layer->messages().contains(QStringLiteral("preview.log saved successfully")));
        // With the file gone from disk the user gets a message and no save dialog. The count at
        // the end covers this call and the one without an editor.
        QFile::remove(f.path);
        (void)PublishPreviewLogDialogHeader::downloadLogFile(&window, key, QStringLiteral("T"),
                                                             &dialogs);
        QTRY_VERIFY(layer->messages().contains(QStringLiteral("Log file not found on disk.")));
        (void)PublishPreviewLogDialogHeader::downloadLogFile(&window, {}, QStringLiteral("T"),
                                                             &dialogs);
        QCOMPARE(dialogs.saveRequests().size(), 1);
    }

    // A preview viewer whose session is gone closes with the toast; an export viewer without a
    // file stays; Escape in an empty search field closes the modal.
    void viewerClosesWithItsSession()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.log"));
        writeFile(path, "t INFO a\n", QIODevice::WriteOnly);
        QWidget window;
        window.resize(1000, 800);
        window.show();
        ToastLayer* layer = mirt::ui_kit::ToastLayer::install(&window);
        ManualTimers timers;
        bool sessionGone = false;
        PublishLogViewerRouteArgs preview;
        preview.initialLogPath = path;
        preview.title = QStringLiteral("Preview logs");
        preview.live = true;
        preview.trackActiveSession = true;
        // Answering with no path tells the viewer that its session has ended, even though the log
        // file itself still exists.
        preview.resolveLogPath = []() -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        // The toast is put on the window, so it can still be seen once the viewer is closed.
        preview.onNoActiveSession = [&sessionGone, &window] {
            sessionGone = true;
            PublishLogViewer::showNoActiveSessionToast(&window);
        };
        bool closed = false;
        // Arguments are taken by value so that they live in the coroutine while the modal is open.
        // The flag is a reference to the test's variable and turns true once show() has returned.
        auto run = [](QWidget* w, PublishLogViewerRouteArgs args, PublishLogEditor::Services s,
                      bool& done) -> QCoro::Task<void> {
            co_await PublishLogViewer::show(w, std::move(args), s);
            done = true;
        };
        (void)run(&window, preview, {std::make_shared<PublishLogFileReader>(), timers.factory(), nullptr},
                  closed);
        QTRY_VERIFY(closed);
        QVERIFY(sessionGone);
        QVERIFY(layer->messages().contains(
            QStringLiteral("No active preview session. Start preview first.")));

        // No live tracking and no path resolver here, so a missing file is no reason to close.
        PublishLogViewerRouteArgs exported;
        exported.initialLogPath = path;
        exported.title = QStringLiteral("Export log");
        // The flag is reused, so it must be false again before the second viewer starts.
        closed = false;
        (void)run(&window, exported, {std::make_shared<PublishLogFileReader>(), timers.factory(), nullptr},
                  closed);
        PublishLogViewerPage* page = nullptr;
        // The page is looked up repeatedly, as it may not exist yet right after the call.
        QTRY_VERIFY((page = window.findChild<PublishLogViewerPage*>()) != nullptr);
        QTRY_VERIFY(page->editor()->isPolling());
        QFile::remove(path);
        timers.find(PublishLogEditor::kPollInterval)->fire();
        // Lets the read of the removed file finish; staying open can be checked only after some
        // time has passed.
        QTest::qWait(50);
        QVERIFY(!closed);
        QLineEdit* field = page->editor()->findBar()->searchField();
        field->setFocus();
        // The Escape must meet the field as the user would have it, focused and empty.
        QTRY_VERIFY(field->hasFocus());
        // The first Escape in the empty field closes the modal.
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(closed);
    }

    // With MIRT_LOG_VIEWER_SHOTS set to a folder: the viewer over a log written by the core's
    // own log writer, with a search and the level menu open, wide and narrow, light and dark.
    void screenshots()
    {
        // Without the variable the test is skipped, so ordinary runs write no pictures.
        const QString folder = qEnvironmentVariable("MIRT_LOG_VIEWER_SHOTS");
        if (folder.isEmpty())
            QSKIP("MIRT_LOG_VIEWER_SHOTS is not set");
        QDir().mkpath(folder);
        QTemporaryDir dir;
        vesko::publish::PublishLog log(dir.filePath(QStringLiteral("logs")).toStdString(), "preview");
        log.write("INFO", "Preview server listening on http://127.0.0.1:52731/");
        // Gives 320 DEBUG and INFO lines with a few others between them: warnings at i = 5, 28, 51
        // up to 143, and errors at 9, 50, 91 and 132.
        for (int i = 0; i < 160; ++i) {
            log.write("DEBUG", "render page notes/page-" + std::to_string(i) + ".html");
            log.write("INFO", "GET /notes/page-" + std::to_string(i) + ".html 200 in " +
                                  std::to_string(2 + i % 7) + " ms");
            if (i % 23 == 5)
                log.write("WARN", "theme asset not found: /assets/cover-" + std::to_string(i) +
                                      ".png (served the placeholder)");
            if (i % 41 == 9)
                log.write("ERROR", "page notes/draft-" + std::to_string(i) +
                                       ".html failed: front matter is not valid YAML at line 3");
        }
        const QString path = QString::fromStdString(log.currentFile().string());
        // Two themes times two sizes make four rounds, and each saves two pictures.
        for (const bool dark : {false, true}) {
            mirt::ui_kit::AppTheme theme = mirt::ui_kit::AppThemeNotifier::fallback();
            theme.brightness = dark ? mirt::ui_kit::AppBrightness::dark : mirt::ui_kit::AppBrightness::light;
            theme.scheme = dark ? mirt::ui_kit::AppColorScheme::dark() : mirt::ui_kit::AppColorScheme::light();
            // Applied before the window is built, so the widgets are created in the theme of this
            // round.
            mirt::ui_kit::AppStyle::apply(theme);
            for (const QSize size : {QSize(1280, 820), QSize(480, 860)}) {
                QWidget window;
                window.resize(size);
                window.show();
                ManualTimers timers;
                PublishLogViewerRouteArgs args;
                args.initialLogPath = path;
                args.title = QStringLiteral("Preview logs");
                bool closed = false;
                auto run = [](QWidget* w, PublishLogViewerRouteArgs a, PublishLogEditor::Services s,
                              bool& done) -> QCoro::Task<void> {
                    co_await PublishLogViewer::show(w, std::move(a), s);
                    done = true;
                };
                (void)run(&window, args,
                          {std::make_shared<PublishLogFileReader>(), timers.factory(), nullptr}, closed);
                PublishLogViewerPage* page = nullptr;
                QTRY_VERIFY((page = window.findChild<PublishLogViewerPage*>()) != nullptr);
                QTRY_VERIFY(page->editor()->isPolling());
                PublishPreviewLogFindBar* bar = page->editor()->findBar();
                // Matches page 15 and pages 150 to 159, each in a DEBUG and an INFO line, which
                // makes 22 matches.
                bar->searchField()->setText(QStringLiteral("notes/page-15"));
                // The timers are manual, so the delayed search would not start without this.
                timers.find(PublishPreviewLogFindBar::kSearchDelay)->fire();
                QTRY_VERIFY(bar->matchLabel()->text() != QStringLiteral("0/0"));
                bar->nextButton()->click();
                // Leaves time for the scroll to the match to settle before the picture is taken.
                QTest::qWait(400);
                // Gives names such as log-viewer-narrow-dark; the limit of 600 separates the
                // widths 1280 and 480.
                const QString name = QStringLiteral("%1/log-viewer-%2-%3")
                                         .arg(folder, size.width() > 600 ? QStringLiteral("wide")
                                                                         : QStringLiteral("narrow"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(window.grab().save(name + QStringLiteral("-search.png")));
                auto* more = page->findChild<QToolButton*>(QStringLiteral("PublishLogMore"));
                QVERIFY(more != nullptr);
                more->click();
                QTest::qWait(300);
                QVERIFY(window.grab().save(name + QStringLiteral("-menu.png")));
            }
        }
    }
};

QTEST_MAIN(PublishLogViewerTest)
#include "publish_log_viewer_test.moc"
