// Recording a command's chord: the popup's keys, the overlay's save, conflict, restore and
// failure paths, and the overlay over a real palette opened from a row's gear.
#include "commands/command_palette_bus.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/command_palette_row_delegate.h"
#include "commands/command_palette_shortcut_recording_notifier.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/command_shortcut_recording_overlay.h"
#include "commands/command_shortcut_recording_popup.h"
#include "commands/editor_command_palette_launcher.h"
#include "commands/editor_command_palette_overlay.h"
#include "commands/user_command_shortcuts_repository.h"
#include "log_capture.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::commands;
using mirt::platform::ProviderContainer;

namespace {

// Bold has a default chord, which makes it the command for conflict and restore cases. Heading 1
// starts without one, so whatever it holds came from a recording.
constexpr const char* kBold = "editor.cmd.bold";
constexpr const char* kHeading = "editor.cmd.heading1";

CommandPaletteEntry paletteEntry(const char* id, const char* title)
{
    return CommandPaletteEntry{.commandId = QString::fromLatin1(id),
                               .group = QStringLiteral("Editor"),
                               .title = QString::fromLatin1(title),
                               .keywords = {},
                               .iconSvg = std::nullopt,
                               .enabled = true,
                               .shortcutLabel = std::nullopt};
}

// One key press with the modifiers already held (no press of the modifier keys themselves).
void pressHeld(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers,
               bool autoRepeat = false)
{
    // QTest::keyClick would first send a press for each modifier key, and the popup reacts to
    // those. A single hand-made press stands for modifiers that were never released after the
    // previous chord. No release event follows.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
}

void pressAutoRepeat(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    pressHeld(target, key, modifiers, true);
}

// A window with toasts over a documents root of its own; bold has the default "mod+b",
// heading 1 none.
struct RecordingFixture {
    // Both overrides are in place before bindings() is first called, so nothing is read from or
    // written to a real user folder. The toast layer is installed on the window so that toasts()
    // can read back the messages a recording raises.
    RecordingFixture()
    {
        container.overrideWith(userCommandShortcutsRepositoryProvider, [this](ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([this] { return root.path(); });
        });
        container.overrideWith(commandShortcutBindingsProvider, [](ProviderContainer& c) {
            return std::make_unique<CommandShortcutBindingsNotifier>(
                [] { return CommandChordMap{{kBold, "mod+b"}}; },
                c.read(userCommandShortcutsRepositoryProvider));
        });
        (void)bindings().state();
        window.resize(1000, 700);
        mirt::ui_kit::ToastLayer::install(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    CommandShortcutBindingsNotifier& bindings()
    {
        return container.read(commandShortcutBindingsProvider);
    }
    // Looks only at chords the user saved, not at the effective ones. Bold running on its default
    // "mod+b" therefore gives an empty result here.
    std::optional<QString> userChord(const char* id)
    {
        return bindings().bindingsOrEmpty().userChords().value(QString::fromLatin1(id));
    }
    // Starts a recording and resets closes, so the counter always speaks of the latest one. The
    // close callback only counts; it doesn't remove the overlay. A test that starts a new
    // recording while the last is still open schedules the old overlay's deletion first.
    CommandShortcutRecordingOverlay* record(const char* id)
    {
        closes = 0;
        overlay = new CommandShortcutRecordingOverlay(container, QString::fromLatin1(id),
                                                      [this] { ++closes; }, &window);
        overlay->show();
        return overlay;
    }
    CommandShortcutRecordingPopup* popup() const { return overlay->popup(); }
    QStringList toasts() const { return mirt::ui_kit::ToastLayer::of(&window)->messages(); }

    // The window is declared after the container and so is destroyed before it, together with the
    // overlays it owns. The temporary folder goes last.
    QTemporaryDir root;
    ProviderContainer container;
    QWidget window;
    // The window owns the overlay. A QPointer turns null when the overlay is deleted, which lets a
    // test ask whether it still exists.
    QPointer<CommandShortcutRecordingOverlay> overlay;
    int closes = 0;
};

// Most tests drive the popup directly with key events, then compare three things: the saved user
// chord, how often the overlay asked to close, and the toasts. The last three go through the
// palette launcher, where focus, layout and teardown matter too.
class ShortcutRecordingTest final : public QObject {
    Q_OBJECT
private slots:
    void theLastChordIsSavedAndModifiersAloneAreRefused()
    {
        RecordingFixture f;
        f.record(kHeading);
        QTest::keyClick(f.popup(), Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(f.popup(), Qt::Key_J, Qt::ControlModifier);
        // Each complete chord replaces the one before: Ctrl+K is dropped when Ctrl+J arrives, and
        // Qt::ControlModifier is written as "mod". Nothing is stored until Return.
        QCOMPARE(f.popup()->pendingChord(), std::optional<QString>("mod+j"));
        QTest::keyClick(f.popup(), Qt::Key_Return);
        QCOMPARE(f.userChord(kHeading), std::optional<QString>("mod+j"));
        QCOMPARE(f.closes, 1);

        f.record(kHeading);
        // Presses without releases, so Ctrl and Shift still count as held and the preview stays at
        // "mod+shift" when Return comes.
        QTest::keyPress(f.popup(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(f.popup(), Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.popup()->previewText(), QStringLiteral("mod+shift"));
        QTest::keyClick(f.popup(), Qt::Key_Return);
        QCOMPARE(f.popup()->errorMessage(),
                 std::optional<QString>("Enter a complete key combination (modifier keys only "
                                        "are not enough)."));
        // record() set the counter back to 0, so this shows that the refused Return did not close
        // the recording. The chord saved in the first half also stays as it was.
        QCOMPARE(f.closes, 0);
        QCOMPARE(f.userChord(kHeading), std::optional<QString>("mod+j"));
        // The next key that changes the preview clears the error.
        QTest::keyClick(f.popup(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(f.popup()->errorMessage(), std::nullopt);
    }

    void returnAndEscapeWithModifiersConfirmAndCancel()
    {
        RecordingFixture f;
        int cancelled = 0;
        f.record(kHeading);
        // closes goes up both when a chord is saved and when the recording is cancelled, so the
        // signal is needed to tell them apart. Both popups share this counter, and the final value
        // of 1 also shows that saving did not emit cancelled.
        connect(f.popup(), &CommandShortcutRecordingPopup::cancelled, [&] { ++cancelled; });
        pressHeld(f.popup(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // With Ctrl and Alt still down, Return confirms "mod+alt+j" and isn't itself recorded as
        // "mod+alt+return".
        pressHeld(f.popup(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(f.userChord(kHeading), std::optional<QString>("mod+alt+j"));

        f.record(kHeading);
        connect(f.popup(), &CommandShortcutRecordingPopup::cancelled, [&] { ++cancelled; });
        QTest::keyClick(f.popup(), Qt::Key_M, Qt::ControlModifier);
        // Escape cancels even with Shift held. The pending "mod+m" is thrown away and the chord
        // from the first recording remains.
        pressHeld(f.popup(), Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(cancelled, 1);
        QCOMPARE(f.closes, 1);
        QCOMPARE(f.userChord(kHeading), std::optional<QString>("mod+alt+j"));
        // Tab is recorded, never a focus move.
        f.record(kHeading);
        QTest::keyClick(f.popup(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.popup()->pendingChord(), std::optional<QString>("mod+tab"));
    }

    // Return pressed with modifiers of its own (their keys go down again first) confirms the
    // chord recorded before them.
    void returnWithFreshModifiersConfirmsTheRecordedChord_data()
    {
        // Qt Test runs the test function once per row, so each set of modifiers starts with a new
        // fixture and nothing saved.
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("none") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("ctrl+alt+shift")
            << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    }
    void returnWithFreshModifiersConfirmsTheRecordedChord()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        RecordingFixture f;
        f.record(kHeading);
        QTest::keyClick(f.popup(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // For the "ctrl+alt+shift" row, keyClick sends presses of those three keys before Return.
        // They must not wipe out the finished "mod+alt+j" or turn the confirmation into the error
        // for modifiers alone.
        QTest::keyClick(f.popup(), Qt::Key_Return, modifiers);
        QCOMPARE(f.userChord(kHeading), std::optional<QString>("mod+alt+j"));
        QCOMPARE(f.closes, 1);
    }

    void aChordHeldByAnotherCommandWarnsInTheLanguageAndKeepsThePopup_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << false << QStringLiteral("Shortcut already used by \"editor.cmd.bold\"");
        QTest::newRow("zh") << true << QStringLiteral("快捷键已被「editor.cmd.bold」占用");
    }
    void aChordHeldByAnotherCommandWarnsInTheLanguageAndKeepsThePopup()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, message);
        auto& language = mirt::platform::ActiveLocalization::instance();
        // The active language is shared by the whole process, so it has to be set before the
        // conflict is raised. An empty kind gives the English text expected in the "en" row.
        language.setKind(chinese ? std::optional(mirt::platform::LocalizationKind::ZhCn)
                                 : std::nullopt);
        RecordingFixture f;
        f.record(kHeading);
        QTest::keyClick(f.popup(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(f.popup(), Qt::Key_Return);
        // Reset before the first comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in Chinese. The toast is read after the reset, so its text has to be
        // fixed when it is shown.
        language.setKind(std::nullopt);
        QCOMPARE(f.toasts(), QStringList{message});
        QCOMPARE(f.closes, 0);
        // On a conflict the overlay is neither deleted nor hidden, so another chord can be tried
        // straight away.
        QVERIFY(f.overlay && f.popup()->isVisible());
        QCOMPARE(f.userChord(kHeading), std::nullopt);
        // The command's own chord is saved again without a conflict.
        f.overlay->deleteLater();
        f.record(kBold);
        QTest::keyClick(f.popup(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(f.popup(), Qt::Key_Return);
        QCOMPARE(f.closes, 1);
        // Still the one toast from the conflict above: bold's own "mod+b" is not reported as taken
        // by bold.
        QCOMPARE(f.toasts().size(), 1);
    }

    void restoreDefaultNeedsADefaultAndRemovesTheUserChord()
    {
        RecordingFixture f;
        f.record(kHeading);
        QVERIFY(!f.popup()->restoreDefaultButton()->isEnabled());
        // The old overlay is deleted later, from the event loop. record() below points overlay at
        // the new one at once, so the checks that follow don't see the old popup.
        f.overlay->deleteLater();

        // setUserChord returns something only when there is a conflict, so an empty result means
        // that bold now has "mod+shift+b" in place of its default.
        QVERIFY(!f.bindings().setUserChord(QStringLiteral("mod+shift+b"), kBold));
        f.record(kBold);
        QVERIFY(f.popup()->restoreDefaultButton()->isEnabled());
        QTest::mouseClick(f.popup()->restoreDefaultButton(), Qt::LeftButton);
        // Restoring removes the user entry instead of saving "mod+b" as a user chord. The
        // effective chord then falls back to the default, and the recording closes as it does
        // after a save.
        QCOMPARE(f.userChord(kBold), std::nullopt);
        QCOMPARE(f.bindings().bindingsOrEmpty().effectiveChords().value(kBold),
                 std::optional<QString>("mod+b"));
        QCOMPARE(f.closes, 1);
        // The buttons never take the focus from the recording.
        QCOMPARE(f.popup()->cancelButton()->focusPolicy(), Qt::NoFocus);
    }

    void autoRepeatChangesNothingAndAFailedWriteKeepsThePopup()
    {
        RecordingFixture f;
        f.record(kHeading);
        QTest::keyClick(f.popup(), Qt::Key_J, Qt::ControlModifier);
        // Repeats come from a key that is still held down, so they must neither replace the chord
        // nor cancel. Here "mod+j" survives a repeated Ctrl+K, and a repeated Escape leaves the
        // popup open.
        pressAutoRepeat(f.popup(), Qt::Key_K, Qt::ControlModifier);
        pressAutoRepeat(f.popup(), Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(f.popup()->pendingChord(), std::optional<QString>("mod+j"));
        QCOMPARE(f.closes, 0);

        // A file where the user folder should be: the chord cannot be written.
        QFile blocker(f.root.path() + "/user");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        // Created before Return so that it catches what the failed save logs.
        LogCapture log("mirt.commands");
        QTest::keyClick(f.popup(), Qt::Key_Return);
        QCOMPARE(f.closes, 0);
        // A failed write shows no toast; it can only be seen in the log, which names the command.
        // The popup stays open, and the chord isn't kept in memory either, so the bindings don't
        // claim something that was never stored.
        QVERIFY(f.toasts().isEmpty());
        QVERIFY(log.lines().join('\n').contains(QStringLiteral("editor.cmd.heading1")));
        QCOMPARE(f.userChord(kHeading), std::nullopt);
    }

    void theGearOfAPaletteRowRecordsOverThePalette()
    {
        RecordingFixture f;
        QStringList dispatched;
        f.container.read(commandPaletteRegistryProvider)
            .registerSource(QStringLiteral("test"), {paletteEntry(kHeading, "Heading 1"),
                                                     paletteEntry(kBold, "Bold")});
        f.container.read(commandPaletteBusProvider)
            .registerHandler(QStringLiteral("recorder"),
                             makeCommandHandler([&](const CommandExecuteRequest& request) {
                                 dispatched << request.commandId;
                                 return true;
                             }));
        // Declared after the fixture, so it is destroyed before the window and the container it
        // points to.
        EditorCommandPaletteLauncher launcher(EditorCommandPaletteLauncher::Inputs{
            .context = &f.window, .container = &f.container});
        launcher.toggle();
        // The overlay isn't there as soon as toggle() returns, so the test waits before using it.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.overlay() != nullptr, 2000);
        EditorCommandPaletteOverlay* palette = launcher.overlay();
        auto& recording = f.container.read(commandPaletteShortcutRecordingProvider);

        QListView* list = palette->listView();
        // visualRect is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the list. Row 0 is expected to be Heading 1, the first entry registered.
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseMove(list->viewport(), row.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          CommandPaletteRowDelegate::gearRect(row).center());
        QVERIFY(recording.state());
        CommandShortcutRecordingOverlay* overlay = palette->recordingOverlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->commandId(), QString::fromLatin1(kHeading));
        // The recorder covers the whole of its parent, while the popup inside it keeps its fixed
        // width.
        QCOMPARE(overlay->geometry(), overlay->parentWidget()->rect());
        QCOMPARE(overlay->popup()->width(), CommandShortcutRecordingPopup::kWidth);
        // The keys below go to whatever widget has the focus, so the popup must really have it;
        // otherwise they would test the palette instead.
        QTRY_VERIFY(overlay->popup()->hasFocus());

        // Keys belong to the recording: nothing runs, the palette stays.
        pressAutoRepeat(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape ends only the recorder, and its overlay may go a moment later. The palette stays
        // open, and the Ctrl+B sent before, which is bold's default chord, has run nothing.
        QTRY_VERIFY(!palette->recordingOverlay());
        QVERIFY(!recording.state());
        QVERIFY(launcher.isOpen());
        QVERIFY(dispatched.isEmpty());

        // Closing the palette ends a recording too.
        palette->startShortcutRecording(QString::fromLatin1(kBold));
        QVERIFY(recording.state());
        palette->dismiss(mirt::ui_kit::DesktopOverlayFocusRestoreReason::escape);
        // The recording flag is dropped as soon as dismiss() returns, while the launcher may take
        // longer to report that it is closed. If the flag stayed set, chords would go on being
        // swallowed with no recorder on screen.
        QVERIFY(!recording.state());
        QTRY_VERIFY(!launcher.isOpen());
        QVERIFY(dispatched.isEmpty());
    }

    // The teardown is the test: the recorder is still open when the function returns. The launcher
    // is destroyed first, then the fixture's window, then its container, and none of them may
    // touch what is already gone.
    void closingWhileRecordingEndsCleanly()
    {
        RecordingFixture f;
        f.container.read(commandPaletteRegistryProvider)
            .registerSource(QStringLiteral("test"), {paletteEntry(kBold, "Bold")});
        EditorCommandPaletteLauncher launcher(EditorCommandPaletteLauncher::Inputs{
            .context = &f.window, .container = &f.container});
        launcher.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(launcher.overlay() != nullptr, 2000);
        launcher.overlay()->startShortcutRecording(QString::fromLatin1(kBold));
        QVERIFY(f.container.read(commandPaletteShortcutRecordingProvider).state());
        // The window, the palette and the container go while the recorder is open.
    }

    // With a single row the palette is at its smallest, so this is where the recorder would most
    // likely be squeezed or cut off.
    void theRecorderOverAOneRowPaletteIsShownWhole()
    {
        RecordingFixture f;
        f.container.read(commandPaletteRegistryProvider)
            .registerSource(QStringLiteral("test"), {paletteEntry(kBold, "Bold")});
        EditorCommandPaletteLauncher launcher(EditorCommandPaletteLauncher::Inputs{
            .context = &f.window, .container = &f.container});
        launcher.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(launcher.overlay() != nullptr, 2000);
        EditorCommandPaletteOverlay* palette = launcher.overlay();
        QTRY_COMPARE(palette->listView()->model()->rowCount(), 1);
        palette->startShortcutRecording(QString::fromLatin1(kBold));
        CommandShortcutRecordingOverlay* overlay = palette->recordingOverlay();
        QVERIFY(overlay);
        // Lets pending layout and show events run, so that the sizes measured below are the
        // settled ones.
        QCoreApplication::processEvents();
        CommandShortcutRecordingPopup* popup = overlay->popup();
        // Checks for two different faults. The height shows that the layout did not press the
        // popup below the size it asks for. The visible region is clipped by the parent widgets,
        // so if it matches the popup's size, none of them cuts a part off.
        QVERIFY(popup->height() >= popup->sizeHint().height());
        QCOMPARE(popup->visibleRegion().boundingRect().size(), popup->size());
        // The scrim still dims everything under the recorder, the palette with it.
        const QRect scrim(overlay->mapTo(&f.window, QPoint()), overlay->size());
        QVERIFY(scrim.contains(QRect(palette->mapTo(&f.window, QPoint()), palette->size())));
        // The recorder lies inside the palette's card, which grows to hold it.
        const auto inWindow = [&f](const QWidget* w) {
            // The popup and the palette have different parents, so their own geometries can't be
            // compared. Both are mapped to the window first.
            return QRect(w->mapTo(&f.window, QPoint()), w->size());
        };
        // Waits, because the card may reach its larger size only after the recorder is shown.
        QTRY_VERIFY(inWindow(palette).contains(inWindow(popup)));
        palette->dismiss(mirt::ui_kit::DesktopOverlayFocusRestoreReason::escape);
        // Dismissing the palette drops the recorder at once, so this is checked without waiting;
        // the launcher is given time to close.
        QVERIFY(!palette->recordingOverlay());
        QTRY_VERIFY(!launcher.isOpen());
    }
};

} // namespace

MIRT_REGISTER_QTEST(ShortcutRecordingTest)
#include "shortcut_recording_test.moc"
