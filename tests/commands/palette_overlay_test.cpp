// The command palette over a window: keys, activation, history, the toggle, and the delayed
// "Working…" dialog with a fake clock.
#include "commands/command_palette_async_runner.h"
#include "commands/command_palette_bus.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/editor_command_palette_launcher.h"
#include "commands/editor_command_palette_overlay.h"
#include "commands/user_command_shortcuts_repository.h"
#include "platform/fake_clock.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/picker_search_query_history.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::commands;
using mirt::platform::FakeClock;
using mirt::platform::ProviderContainer;

namespace {

// All entries land in the same group and carry no shortcut label, so the tests tell them apart by
// id, title and enabled state.
CommandPaletteEntry entry(const char* id, const char* title, bool enabled = true)
{
    return CommandPaletteEntry{.commandId = QString::fromLatin1(id),
                               .group = QStringLiteral("Editor"),
                               .title = QString::fromLatin1(title),
                               .keywords = {},
                               .iconSvg = std::nullopt,
                               .enabled = enabled,
                               .shortcutLabel = std::nullopt};
}

// A wide window with a palette launcher over a registry of a few commands and a bus that
// records what reaches it, with whether the palette was still open then.
struct PaletteFixture {
    // Both overrides are in place before the container is first read, so whatever those reads pull
    // in is built from them. The launcher comes last because it needs the window, the container
    // and the registered commands.
    PaletteFixture()
    {
        // Keeps the shortcuts repository inside the temporary directory, away from the real user's
        // files.
        container.overrideWith(userCommandShortcutsRepositoryProvider, [this](ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([this] { return root.path(); });
        });
        // The default chords are an empty map, so no key binding from the shipped defaults plays a
        // part here.
        container.overrideWith(commandShortcutBindingsProvider, [](ProviderContainer& c) {
            return std::make_unique<CommandShortcutBindingsNotifier>(
                [] { return CommandChordMap{}; }, c.read(userCommandShortcutsRepositoryProvider));
        });
        // The tests rely on these four entries: one that toggles the palette itself, one that is
        // disabled, and two headings that a single query finds together. Adding an entry changes
        // the row count and the last index they expect.
        container.read(commandPaletteRegistryProvider)
            .registerSource(QStringLiteral("test"),
                            {entry("editor.cmd.toggle_command_palette", "Command Palette"),
                             entry("editor.cmd.heading1", "Heading 1"),
                             entry("editor.cmd.heading2", "Heading 2", false),
                             entry("editor.cmd.bold", "Bold")});
        // The handler uses the launcher, which is created further down. That works because nothing
        // is dispatched until a test opens the palette.
        container.read(commandPaletteBusProvider)
            .registerHandler(QStringLiteral("recorder"),
                             makeCommandHandler([this](const CommandExecuteRequest& request) {
                                 dispatched << request.commandId;
                                 openAtDispatch << launcher->isOpen();
                                 return true;
                             }));
        // Well above the 600 pixels of width the palette needs before it opens.
        window.resize(1000, 700);
        editorField = new QLineEdit(&window);
        window.show();
        // A widget gets the keyboard focus only in an active window, and the tests check focus on
        // both the search field and the editor field.
        QApplication::setActiveWindow(&window);
        launcher = std::make_unique<EditorCommandPaletteLauncher>(EditorCommandPaletteLauncher::Inputs{
            .context = &window,
            .container = &container,
            .prepareBeforeOpen = [this]() -> QCoro::Task<void> {
                ++prepared;
                co_return;
            },
            .requestEditorFocus = [this] { editorField->setFocus(); },
        });
    }

    // Opens the palette and waits until its field has the focus.
    void open()
    {
        // Opening first awaits the prepare coroutine, so the overlay may appear only after some
        // turns of the event loop. Call this only while the palette is closed, as toggling an open
        // one closes it.
        launcher->toggle();
        QTRY_VERIFY_WITH_TIMEOUT(launcher->overlay() != nullptr, 2000);
        QTRY_VERIFY(field()->hasFocus());
    }
    // Dereferences the overlay, so it may be used only once open() has brought one up.
    QLineEdit* field() const { return launcher->overlay()->searchField(); }
    void type(const QString& text)
    {
        // The text goes in as real key presses, so the palette sees each prefix as its own query:
        // "bold" arrives as "b", "bo", "bol" and "bold".
        field()->clear();
        QTest::keyClicks(field(), text);
    }
    QStringList shownIds() const
    {
        QStringList ids;
        // Cuts off the eleven characters of "editor.cmd.", so "editor.cmd.bold" becomes "bold".
        // Disabled rows are listed as well.
        for (const auto& row : launcher->overlay()->filteredRows())
            ids << row.commandId.mid(11);
        return ids;
    }
    QStringList history()
    {
        return container
            .read(mirt::ui_kit::pickerSearchQueryHistoryProvider(
                mirt::ui_kit::PickerSearchHistoryScope::commandPalette))
            .history();
    }

    // Members are destroyed in reverse order. The launcher therefore goes before the window and
    // container it points to, and the directory outlives the container whose repository uses it.
    QTemporaryDir root;
    ProviderContainer container;
    QWidget window;
    QLineEdit* editorField = nullptr;
    std::unique_ptr<EditorCommandPaletteLauncher> launcher;
    QStringList dispatched;
    QList<bool> openAtDispatch;
    int prepared = 0;
};

// Finishes only when somebody advances the fake clock by the delay, and then returns or throws.
// The clock is taken by reference and must outlive the coroutine.
QCoro::Task<void> waitOnFakeClock(FakeClock& clock, std::chrono::milliseconds delay, bool fail)
{
    mirt::ui_kit::ModalCompletion done;
    // The timer stays in the coroutine's frame, next to the completion that its callback refers
    // to, for as long as the wait lasts.
    auto timer = clock.startSingleShot(delay, [&done] { done.finish(); });
    co_await done.wait();
    if (fail)
        throw std::runtime_error("script failed");
}

// Qt Test runs each private slot as a separate test function. Q_OBJECT in a source file needs the
// generated moc file included at the end.
class PaletteOverlayTest final : public QObject {
    Q_OBJECT
private slots:
    void typingResetsTheSelectionAndKeysDoNotWrap()
    {
        PaletteFixture f;
        f.open();
        QCOMPARE(f.prepared, 1);
        QCOMPARE(f.shownIds().size(), 4);
        // Four rows, so End selects index 3. Down from there stays at 3, and Ctrl+Up goes straight
        // back to 0.
        QTest::keyClick(f.field(), Qt::Key_End);
        QCOMPARE(f.launcher->controller().selectedIndex(), 3);
        QTest::keyClick(f.field(), Qt::Key_Down);
        QCOMPARE(f.launcher->controller().selectedIndex(), 3);
        QTest::keyClick(f.field(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.launcher->controller().selectedIndex(), 0);
        QTest::keyClick(f.field(), Qt::Key_Up);
        QCOMPARE(f.launcher->controller().selectedIndex(), 0);
        // Moves off the first row so that the return to 0 after typing is a real change.
        QTest::keyClick(f.field(), Qt::Key_Down);
        f.type(QStringLiteral("  HEAD"));
        QCOMPARE(f.launcher->controller().selectedIndex(), 0);
        QCOMPARE(f.shownIds(), (QStringList{"heading1", "heading2"}));

        f.type(QStringLiteral("zzz"));
        QVERIFY(f.launcher->overlay()->emptyLabel()->isVisible());
        QCOMPARE(f.launcher->overlay()->emptyLabel()->text(), QStringLiteral("No matching commands"));
        // With no rows to act on, neither the arrow keys nor Return may move the selection, close
        // the palette or dispatch anything.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Return})
            QTest::keyClick(f.field(), key);
        QVERIFY(f.launcher->isOpen());
        QCOMPARE(f.launcher->controller().selectedIndex(), 0);
        QVERIFY(f.dispatched.isEmpty());
    }

    void enterRunsTheCommandAfterThePaletteIsGone()
    {
        PaletteFixture f;
        f.open();
        f.type(QStringLiteral("bold"));
        // The key press is delivered synchronously, so the palette is already closed on the next
        // line. The command goes out in a later turn of the event loop, which runs only while
        // QTRY_COMPARE waits.
        QTest::keyClick(f.field(), Qt::Key_Return);
        QVERIFY(!f.launcher->isOpen());
        QVERIFY2(f.dispatched.isEmpty(), "dispatch waits for a later turn");
        QTRY_COMPARE(f.dispatched, QStringList{"editor.cmd.bold"});
        // The value was recorded inside the handler, so it proves the order: the palette closed
        // first, then the command arrived.
        QCOMPARE(f.openAtDispatch, QList<bool>{false});
        QTRY_VERIFY(f.editorField->hasFocus());
        QCOMPARE(f.history(), QStringList{"bold"});
    }

    void disabledAndToggleRows()
    {
        PaletteFixture f;
        f.open();
        // Return on a disabled row runs nothing and leaves the palette open, yet the query still
        // enters the history.
        f.type(QStringLiteral("heading 2"));
        QTest::keyClick(f.field(), Qt::Key_Return);
        QVERIFY2(f.launcher->isOpen(), "a disabled row keeps the palette open");
        QCOMPARE(f.history(), QStringList{"heading 2"});

        f.type(QStringLiteral("palette"));
        QTest::keyClick(f.field(), Qt::Key_Return);
        QVERIFY(!f.launcher->isOpen());
        // Gives a dispatch posted to the event loop time to arrive. Without the wait, the empty
        // list would prove nothing.
        QTest::qWait(50);
        QVERIFY2(f.dispatched.isEmpty(), "the toggle row only closes");
    }

    void altUpRecallsTheNewestQueryThenTheOlder()
    {
        PaletteFixture f;
        // Closing with Escape stores the query too, so after both rounds "head" is the newest and
        // "bold" the older one.
        for (const char* query : {"bold", "head"}) {
            f.open();
            f.type(QString::fromLatin1(query));
            QTest::keyClick(f.field(), Qt::Key_Escape);
            // Waits until the palette has left the screen, so that the next open() starts from a
            // fully closed state.
            QTRY_VERIFY(!f.launcher->isShown());
        }
        f.open();
        QVERIFY(f.field()->text().isEmpty());
        // Alt+Up steps back from the empty field to "head" and then "bold", and Alt+Down returns
        // to the newer query.
        QTest::keyClick(f.field(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(f.field()->text(), QStringLiteral("head"));
        QTest::keyClick(f.field(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(f.field()->text(), QStringLiteral("bold"));
        QTest::keyClick(f.field(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.field()->text(), QStringLiteral("head"));
    }

    void theToggleOpensOnlyWhenWideAndClosesWhenOpen()
    {
        PaletteFixture f;
        // One pixel below the limit. The short wait leaves time for a late opening to show up, and
        // 600 pixels is then enough.
        f.window.resize(599, 500);
        f.launcher->toggle();
        QTest::qWait(30);
        QVERIFY(f.launcher->overlay() == nullptr && !f.launcher->isOpening());
        f.window.resize(600, 500);
        f.open();
        // The launcher reports itself closed at once, but the overlay leaves and the focus returns
        // only later, hence the polling below. The final open() shows that the same launcher can
        // be used again.
        f.launcher->toggle();
        QVERIFY(!f.launcher->isOpen());
        QTRY_VERIFY(f.editorField->hasFocus());
        QTRY_VERIFY(mirt::ui_kit::ModalOverlay::openOverlays(&f.window).isEmpty());
        QTRY_VERIFY(!f.launcher->isShown());
        f.open();
    }

    void workingDialogShowsOnlyForSlowActions()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        FakeClock clock;
        // ms is how long the action runs on the fake clock, and dialog says whether the progress
        // dialog should ever appear. An action of 100 ms ends before the 320 ms threshold, while
        // one of 1000 ms outlasts it.
        struct Case {
            int ms;
            bool fail;
            bool dialog;
        };
        for (const Case c : {Case{100, false, false}, Case{1000, false, true}, Case{1000, true, true}}) {
            bool finished = false;
            bool raised = false;
            // Started without being awaited, so the loop below can drive the clock. Everything is
            // passed as a parameter instead of captured: the temporary lambda dies at the end of
            // this statement, while parameters live on in the coroutine's frame.
            [](QWidget* at, FakeClock& timer, Case run, bool& done, bool& threw) -> QCoro::Task<void> {
                try {
                    co_await CommandPaletteAsyncRunner::runWithDelayedProgress(at, timer, [&timer, run] {
                        return waitOnFakeClock(timer, std::chrono::milliseconds(run.ms), run.fail);
                    });
                } catch (const std::runtime_error&) {
                    // A failing action's exception must come through the runner to its caller. The
                    // done flag is set either way, so failure also counts as finished.
                    threw = true;
                }
                done = true;
            }(&window, clock, c, finished, raised);
            // Step through time; the dialog shows from 320 ms while the action runs.
            bool seen = false;
            bool seenAfterEnd = false;
            // Steps of 10 ms run past the longest action, up to 1200 ms. Events are processed
            // after each step so that posted work and dialog changes take effect before the
            // dialogs are counted.
            for (int t = 10; t <= 1200; t += 10) {
                clock.advance(std::chrono::milliseconds(10));
                QCoreApplication::processEvents();
                const auto dialogs = CommandPaletteAsyncRunner::openProgressDialogs(&window);
                if (!dialogs.isEmpty()) {
                    seen = true;
                    QVERIFY(t >= 320);
                    QCOMPARE(dialogs.first()->findChild<QLabel*>()->text(), QStringLiteral("Working…"));
                }
                // Catches a dialog that outlives its action, even by a single step.
                if (finished && !dialogs.isEmpty())
                    seenAfterEnd = true;
                // From 330 ms until just before the action ends there must be exactly one dialog.
                // For the 100 ms case the condition is never true.
                if (t > 320 && t < c.ms)
                    QCOMPARE(dialogs.size(), 1);
            }
            QTRY_VERIFY(finished);
            QCOMPARE(seen, c.dialog);
            QVERIFY(!seenAfterEnd);
            QCOMPARE(raised, c.fail);
            // Each case must also leave the window without dialogs, because the next one uses the
            // same window and clock.
            QVERIFY(CommandPaletteAsyncRunner::openProgressDialogs(&window).isEmpty());
        }
    }
};

} // namespace

MIRT_REGISTER_QTEST(PaletteOverlayTest)
#include "palette_overlay_test.moc"
