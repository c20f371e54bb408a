// The touch accessory's widgets over a real editor and command manager, offscreen, driven by
// touches: the row's pages and buttons, the strip's heights, the panel's tabs, cursor pad and
// script runs, the formatting grid's keys; and pictures of them for review.

#include "editor_tools_fixture.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "editor_engine/view/code_floating_cursor_point.h"
#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/task_manager.h"
#include "editor_tools/templates/template_session_manager.h"
#include "editor_tools/touch/accessory_formatting_grid.h"
#include "editor_tools/touch/cursor_touchpad_knob.h"
#include "editor_tools/touch/keyboard_state_manager.h"
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"
#include "editor_tools/touch/note_editor_primary_toolbar.h"
#include "editor_tools/touch/note_editor_secondary_toolbar.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "editor_tools/touch/note_editor_toolbar_widget.h"
#include "editor_tools/touch/paged_toolbar_centre.h"
#include "editor_tools/touch/primary_toolbar_right_action_controller.h"
#include "editor_tools/touch/touch_script_command_runner.h"
#include "editor_tools/touch/touch_tool_button.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using namespace std::chrono_literals;

QPointingDevice* touchScreen()
{
    // Created on the first call and shared by all tests afterwards, so presses and releases come
    // from one and the same device.
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

void tap(QWidget* widget, QPoint at)
{
    // Each temporary touch sequence sends its event when it is destroyed at the end of its
    // statement, so the widget receives the press and the release as two separate events.
    QTest::touchEvent(widget, touchScreen()).press(0, at);
    QTest::touchEvent(widget, touchScreen()).release(0, at);
}

// An editor with the real template session and command manager, the toolbar state fed by a
// keyboard tracker, and the accessory strip over them.
struct AccessoryRig : testing::EditorToolsFixture {
    // At the default width of 396 the row's centre is 300 wide, the figure on which the paging
    // test's numbers rest.
    explicit AccessoryRig(const QString& text = u"hello world"_qs, int width = 396)
        : EditorToolsFixture(text)
    {
        // The manager works on the fixture's controller and adapter and on the rig's session and
        // clock, so a command that a button runs changes the very text the tests read back.
        manager = std::make_unique<commands::EditorCommandManager>(commands::EditorCommandManager::Collaborators{
            .contentController = controller,
            .contentAdapter = adapter,
            .codeScrollController = scroll,
            .templateManager = session,
            .core = core,
            .taskManager = std::make_unique<TaskManager>(adapter),
            .footnoteManager = std::make_unique<FootnoteContextManager>(adapter),
            .onRichPaste = {},
            .onErrorMessage = {},
            .onInfoMessage = {},
            .clipboard = std::make_shared<engine::MemoryCodeClipboard>(),
            .clock = &clock,
        });
        // Floating cursor points are recorded here, which lets a test check their count, offset
        // and phase.
        scroll.bindFloatingCursorHandler([this](const engine::CodeFloatingCursorPoint& p) { points << p; });
        // Without editor focus the notifier shows no toolbar at all, whatever the keyboard does.
        notifier.setEditorFocused(true);
        // The runner gets the rig's own services: scripts go to runScript(), text commands that it
        // lets through are listed in bridged, and a request for find and replace ends up in sent
        // like a dispatched command.
        runner = std::make_unique<TouchScriptCommandRunner>(
            TouchScriptCommandRunner::Services{
                .runCommand = [this](QString script, TouchScriptCommandRunner::TextCommandHandler handler)
                    -> QCoro::Task<std::optional<QString>> { co_return co_await runScript(script, handler); },
                .handleTextCommand = [this](QString command) -> QCoro::Task<std::optional<QString>> {
                    bridged << command;
                    co_return std::nullopt;
                },
                .openNoteId = [this] { return std::optional<QString>(openNote); },
            },
            &notifier, [this] { sent << u"editor.cmd.find_replace"_qs; });
        // The strip reads the keyboard from the rig's tracker and the bottom inset from the rig's
        // field, so raise() has to set both.
        strip = std::make_unique<NoteEditorToolbarWidget>(NoteEditorToolbarWidget::Inputs{
            .notifier = notifier,
            .manager = *manager,
            .hostEvent = [this] { return tracker.buildEvent(); },
            .touchpadAdapter = &pad,
            .dispatch = [this](const QString& id) { sent << id; },
            .rightAction = rightAction,
            .scriptRunner = runner.get(),
            .buildCommandList =
                [](std::function<void(QWidget*, const QString&)> run, QWidget* parent) -> QWidget* {
                // A single button takes the place of the command list. It hands itself to run as
                // the row, so the runner can tie its messages to the widget that was pressed.
                auto* list = new QToolButton(parent);
                list->setObjectName(u"ScriptRow"_qs);
                list->setText(u"1  Insert date"_qs);
                QObject::connect(list, &QToolButton::clicked, list, [run, list] { run(list, u"script"_qs); });
                return list;
            },
            .pictureDialog = {},
            .commandSvg = {},
            .bottomMetrics = [this] { return NoteEditorToolbarWidget::BottomMetrics{inset, 0, 1}; },
        });
        // The height passed here is not a wish: the strip sets its own height from the keyboard
        // and the panel, and the tests compare it.
        strip->resize(width, 0);
        strip->show();
    }
    ~AccessoryRig()
    {
        // The strip holds a reference to the manager, so it goes before the manager's toolbar part
        // is disposed of. Leaving this to member destruction would be too late, since that starts
        // after this body has run.
        strip.reset();
        manager->disposeToolbarContextUi();
    }
    void raise(double height)
    {
        inset = height;
        tracker.setBottomInset(height);
        // Fires the settle timer on the fake clock. Without it the keyboard would still count as
        // moving and have no final height.
        clock.advance(KeyboardStateManager::kSettleDelay);
        strip->resize(strip->width(), strip->height());
    }
    // Plays a script: it may switch the open note, sends one text command through the handler, and
    // then either throws or returns the chosen result.
    QCoro::Task<std::optional<QString>> runScript(QString, TouchScriptCommandRunner::TextCommandHandler handler)
    {
        // The switch comes before the handler is called, so the runner meets a different open note
        // at the moment the script wants to reach the text.
        if (switchNoteDuringRun)
            openNote = u"other"_qs;
        std::optional<QString> answer = co_await handler(u"{\"type\":\"getText\"}"_qs);
        (void)answer;
        // Thrown after the text command, so a failing script has already talked to the editor
        // once.
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return result;
    }
    [[nodiscard]] NoteEditorPrimaryToolbar* row() const { return strip->row(); }
    [[nodiscard]] QStringList centreIds() const
    {
        QStringList ids;
        for (TouchToolButton* button : row()->centre()->buttons())
            ids << button->objectName();
        return ids;
    }

    // Order matters in this list: members are destroyed from the last to the first, so the runner
    // and the strip go before the notifier, tracker and session that they use.
    core_bridge::CoreLibApi core;
    platform::FakeClock clock{1'000'000};
    TemplateSessionManager session;
    std::unique_ptr<commands::EditorCommandManager> manager;
    // Requests to the system keyboard are merely counted. A test that wants the keyboard to move
    // has to call raise().
    int shows = 0;
    int hides = 0;
    NoteEditorToolbarNotifier notifier{clock,
                                       {.showSoftKeyboard = [this] { ++shows; },
                                        .hideSoftKeyboard = [this] { ++hides; },
                                        .postFrame = {}}};
    KeyboardStateManager tracker{clock,
                                 {.onStart = [this](const KeyboardStateEvent& e) { notifier.onKeyboardStateStart(e); },
                                  .onChange = [this](const KeyboardStateEvent& e) { notifier.onKeyboardStateChange(e); },
                                  .onEnd = [this](const KeyboardStateEvent& e) { notifier.onKeyboardStateEnd(e); },
                                  .onRebuild = {}}};
    // Answers at once that the clipboard has no fingerprint, so the right action does not depend
    // on what the machine's clipboard holds.
    PrimaryToolbarRightActionController rightAction{
        [](std::function<void(std::optional<ClipboardFingerprint>)> done) { done(std::nullopt); }};
    NoteEditorCursorTouchpadAdapter pad{adapter, scroll};
    QList<engine::CodeFloatingCursorPoint> points;
    QStringList sent;
    QStringList bridged;
    // The runner asks for this id through its services; changing it in the middle of a run is how
    // a test switches notes.
    QString openNote = u"note-1"_qs;
    bool switchNoteDuringRun = false;
    std::optional<QString> failure;
    std::optional<QString> result;
    double inset = 0;
    std::unique_ptr<TouchScriptCommandRunner> runner;
    std::unique_ptr<NoteEditorToolbarWidget> strip;
};

TEST(TouchAccessoryRowTest, CollapsedWithoutKeyboardAndPagedAboveOne)
{
    AccessoryRig rig;
    EXPECT_EQ(rig.strip->height(), 0);
    rig.raise(300);
    // The row takes 48 and the keyboard's inset of 300 is added below it, 348 in all.
    EXPECT_EQ(rig.strip->height(), 48 + 300);
    ASSERT_TRUE(rig.row()->isVisible());
    PagedToolbarCentre* centre = rig.row()->centre();
    EXPECT_EQ(centre->width(), 300);
    // The buttons stand 49 apart, as checked at the end: six steps take 294 of the 300 available,
    // and a seventh would need 343.
    EXPECT_EQ(centre->pageLayout().perPage, 6);
    EXPECT_EQ(centre->pageCount(), 3);
    const QStringList ids = rig.centreIds();
    EXPECT_EQ(ids.first(), u"editor.cmd.move_to_prev_line_bound"_qs);
    // The right action is undo: the centre offers no second one.
    EXPECT_EQ(rig.row()->shownRightAction(), PrimaryToolbarRightAction::undo);
    EXPECT_FALSE(ids.contains(u"touch.undo"_qs));
    EXPECT_EQ(centre->buttons()[1]->x() - centre->buttons()[0]->x(), 49);
}

TEST(TouchAccessoryRowTest, FingerPagesTheCentreAndTapsPressButtons)
{
    AccessoryRig rig;
    rig.raise(300);
    PagedToolbarCentre* centre = rig.row()->centre();
    // The finger travels from 250 to 100, half of the 300 wide page, and the centre must go on to
    // a following page rather than fall back.
    QTest::touchEvent(centre, touchScreen()).press(0, QPoint(250, 24));
    QTest::touchEvent(centre, touchScreen()).move(0, QPoint(150, 24));
    QTest::touchEvent(centre, touchScreen()).release(0, QPoint(100, 24));
    // Ends the sliding at once, so the offset can be read at rest. It must then be a whole
    // multiple of the page width.
    centre->finishAnimation();
    EXPECT_GE(centre->currentPage(), 1);
    EXPECT_DOUBLE_EQ(std::fmod(centre->scrollOffset(), 300), 0);
    // The drag started and ended over buttons, but a finger that pages must not press them.
    EXPECT_TRUE(rig.sent.isEmpty());

    // Returns to the first page so that the geometry of its buttons matches what lies under the
    // taps.
    centre->jumpTo(0);
    // "Cursor panel" is the fourth button of the first page.
    const QPoint cursorPanel = centre->buttons()[3]->geometry().center();
    tap(centre, cursorPanel);
    EXPECT_TRUE(rig.notifier.isCommandPanelOpen());
    EXPECT_EQ(rig.notifier.secondaryTabIndex(), 1);
    tap(centre, centre->buttons()[0]->geometry().center());
    // The list holds this one command although two buttons were tapped: opening the cursor panel
    // goes through the notifier and is not dispatched.
    EXPECT_EQ(rig.sent, QStringList{u"editor.cmd.move_to_prev_line_bound"_qs});
}

TEST(TouchAccessoryRowTest, ShortKeyboardLeavesItsInsetUnderThePanel)
{
    AccessoryRig rig;
    // An inset of 44 is an input bar rather than a full keyboard. The panel cannot take its place,
    // so it gets the default 260 and sits above the bar: 48 + 260 + 44 = 352.
    rig.raise(44);
    rig.notifier.openCommandPanel();
    ASSERT_NE(rig.strip->panel(), nullptr);
    EXPECT_EQ(rig.strip->areaHeight(), 260);
    EXPECT_EQ(rig.strip->height(), 48 + 260 + 44);
    // The bar stays where it is, so opening the panel must not ask for the keyboard to hide.
    EXPECT_EQ(rig.hides, 0);
}

TEST(TouchAccessoryPanelTest, InitialTabIsClampedAndTabChangesEndSelectionMode)
{
    // The tabs are numbered 0 to 2, so 5 falls back to the last, -1 to the first, and 1 is kept.
    const struct {
        int initial;
        int shown;
    } cases[] = {{5, 2}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        AccessoryRig rig;
        rig.notifier.syncSecondaryTabIndexFromUi(c.initial);
        // Built directly, without the strip, because the start tab is a constructor input that the
        // strip would otherwise choose.
        NoteEditorSecondaryToolbar panel({.manager = *rig.manager,
                                          .initialTab = c.initial,
                                          .touchpadAdapter = &rig.pad,
                                          .notifier = rig.notifier});
        EXPECT_EQ(panel.currentTab(), c.shown) << c.initial;
    }
    AccessoryRig rig;
    rig.raise(300);
    rig.notifier.openCursorTouchpad();
    NoteEditorSecondaryToolbar* panel = rig.strip->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentTab(), 1);
    panel->selectionToggle()->click();
    EXPECT_EQ(panel->selectionMode(), SelectionMode::on);
    EXPECT_EQ(panel->selectionToggle()->text(), u"Selection mode"_qs);
    // Leaving the cursor tab has to switch selection mode off; otherwise coming back would extend
    // a selection when the user expects to move the caret. The toggle's text names the mode in
    // force, so it reads as cursor mode again afterwards.
    panel->tabButton(2)->click();
    EXPECT_EQ(rig.notifier.secondaryTabIndex(), 2);
    EXPECT_EQ(panel->selectionMode(), SelectionMode::off);
    panel->selectTab(1);
    EXPECT_EQ(panel->selectionToggle()->text(), u"Cursor mode"_qs);
    // A request of the notifier (a script's result) reaches the panel.
    rig.notifier.openExtendedPanel();
    EXPECT_EQ(panel->currentTab(), 2);
    // The same panel object must still be there: a request from the notifier changes its tab and
    // does not build a new panel.
    EXPECT_EQ(rig.strip->panel(), panel);
}

TEST(TouchAccessoryPanelTest, KnobDragsTheFloatingCursorAndATapUnlocks)
{
    AccessoryRig rig;
    rig.raise(300);
    rig.notifier.openCursorTouchpad();
    NoteEditorSecondaryToolbar* panel = rig.strip->panel();
    ASSERT_NE(panel, nullptr);
    // The knob needs its final geometry before it is touched, so the layout is brought up to date
    // and the posted events are delivered first.
    rig.strip->resize(rig.strip->width(), rig.strip->height());
    QCoreApplication::sendPostedEvents();
    CursorTouchpadKnob* knob = panel->knob();
    // A press without movement must leave nothing behind: the tab swipe is free again and no
    // cursor point was sent, so the point that starts a drag waits for the first move.
    tap(knob, QPoint(40, 40));
    EXPECT_FALSE(panel->isTabSwipeLocked());
    EXPECT_TRUE(rig.points.isEmpty());

    QTest::touchEvent(knob, touchScreen()).press(0, QPoint(40, 40));
    // While the finger is on the knob, swiping between tabs is locked, or a sideways drag would
    // change the tab instead of moving the cursor.
    EXPECT_TRUE(panel->isTabSwipeLocked());
    QTest::touchEvent(knob, touchScreen()).move(0, QPoint(80, 40));
    QTest::touchEvent(knob, touchScreen()).release(0, QPoint(80, 40));
    EXPECT_FALSE(panel->isTabSwipeLocked());
    // One move and the release give three points, because the first move also sends the starting
    // one.
    ASSERT_EQ(rig.points.size(), 3);
    // The finger went 40 to the right and the cursor offset is 100, two and a half times as far.
    EXPECT_EQ(rig.points[1].offset, QPointF(100, 0));
    EXPECT_EQ(rig.points[2].phase, engine::CodeFloatingCursorPoint::Phase::end);
}

TEST(TouchAccessoryPanelTest, StepButtonsKeepTheCaretInTheText)
{
    AccessoryRig rig(u"abc"_qs);
    rig.raise(300);
    rig.notifier.openCursorTouchpad();
    NoteEditorSecondaryToolbar* panel = rig.strip->panel();
    ASSERT_NE(panel, nullptr);
    rig.caret(3);
    // The caret is already at the end of the three characters, so a step to the right has to stay
    // at 3.
    panel->moveCursorByCharacter(1);
    EXPECT_EQ(rig.selection(), engine::TextSelection::collapsed(3));
    panel->moveCursorByCharacter(-1);
    EXPECT_EQ(rig.selection(), engine::TextSelection::collapsed(2));
    panel->setSelectionMode(SelectionMode::on);
    // In selection mode the base remains at 2 and the extent alone moves to 1, which selects
    // backwards.
    panel->moveCursorByCharacter(-1);
    EXPECT_EQ(rig.selection(), (engine::TextSelection{2, 1}));
}

TEST(TouchAccessoryPanelTest, ScriptResultsAskForTheirFollowUps)
{
    // The result is compared without regard to case but not trimmed: "Keyboard" asks for the
    // keyboard, while the same word after a space does nothing. Every run starts on tab 2, so a
    // result of no interest to the tabs leaves 2 in place.
    const struct {
        const char* result;
        int shows;
        int tab;
        bool find;
    } cases[] = {
        {"Keyboard", 1, 2, false},
        {" keyboard", 0, 2, false},
        {"cursor_touchpad", 0, 1, false},
        {"FIND_REPLACE", 0, 2, true},
    };
    for (const auto& c : cases) {
        AccessoryRig rig;
        rig.raise(300);
        rig.notifier.openExtendedPanel();
        // Earlier steps may have asked for the keyboard as well, so only the difference caused by
        // the run is compared.
        const int showsBefore = rig.shows;
        rig.result = QString::fromUtf8(c.result);
        auto* row = rig.strip->panel()->extendedTab()->findChild<QToolButton*>(u"ScriptRow"_qs);
        ASSERT_NE(row, nullptr);
        // The played script does not wait for anything, so the whole run, follow-up included, is
        // over when click() returns.
        row->click();
        EXPECT_EQ(rig.shows - showsBefore, c.shows) << c.result;
        EXPECT_EQ(rig.notifier.secondaryTabIndex(), c.tab) << c.result;
        EXPECT_EQ(rig.sent.contains(u"editor.cmd.find_replace"_qs), c.find) << c.result;
        // The note did not change during the run, so the script's one text command got through.
        EXPECT_EQ(rig.bridged.size(), 1);
    }
}

TEST(TouchAccessoryPanelTest, FailuresShowWhileTheRowIsShownAndSwitchedNotesAreNotEdited)
{
    AccessoryRig rig;
    rig.strip->window()->resize(396, 600);
    rig.failure = u"CoreCallException(boom)"_qs;
    // A child of the strip that lives on the stack. It is declared after the rig and so destroyed
    // first, which removes it from the strip before the strip would delete its children.
    QWidget row(rig.strip.get());
    row.show();
    rig.runner->run(&row, u"s"_qs);
    ui_kit::AppSnackBar* bar = ui_kit::AppSnackBar::current(rig.strip->window());
    ASSERT_NE(bar, nullptr);
    // The exception's type name is replaced by a plain Error before the text is shown.
    EXPECT_EQ(bar->text(), u"Command execution failed: Error(boom)"_qs);
    EXPECT_EQ(bar->tint(), ui_kit::AppSnackBar::Tint::error);
    bar->dismiss();
    // No event loop runs here, so pending deferred deletions are delivered by hand; the next check
    // must not find the dismissed bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A hidden row means the user has left the list, and a late failure then shows no message.
    row.hide();
    rig.runner->run(&row, u"s"_qs);
    EXPECT_EQ(ui_kit::AppSnackBar::current(rig.strip->window()), nullptr);

    // The failure is cleared, so the message expected below can come from nothing but the note
    // switch.
    rig.failure.reset();
    rig.bridged.clear();
    rig.switchNoteDuringRun = true;
    row.show();
    rig.runner->run(&row, u"s"_qs);
    // The command was refused before it reached the bridge, which keeps a script that was started
    // for one note from touching another.
    EXPECT_TRUE(rig.bridged.isEmpty());
    bar = ui_kit::AppSnackBar::current(rig.strip->window());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains(TouchScriptCommandRunner::noteSwitchedMessage()));
}

TEST(TouchAccessoryGridTest, ColumnsAndKeysThatBringTheKeyboardBack)
{
    AccessoryRig rig(u""_qs);
    rig.raise(300);
    rig.notifier.openCommandPanel();
    NoteEditorSecondaryToolbar* panel = rig.strip->panel();
    ASSERT_NE(panel, nullptr);
    AccessoryFormattingGrid* grid = panel->grid();
    // Adds whatever the frame and scroll bar take, so that the viewport itself is 390 wide: six
    // columns of 65.
    grid->resize(390 + grid->width() - grid->viewport()->width(), 300);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->key(u"editor.cmd.italic"_qs)->geometry(), QRect(65, 0, 65, 57));

    // Baseline for the keys below. A plain character leaves the keyboard alone, while the bracket
    // pair and bold each ask for it once, as the user is expected to go on typing inside them.
    int shows = rig.shows;
    grid->key(u"#"_qs)->click();
    EXPECT_EQ(rig.text(), u"#"_qs);
    EXPECT_EQ(rig.shows, shows);

    grid->key(u"（）"_qs)->click();
    EXPECT_TRUE(rig.text().startsWith(u"#（"_qs));
    // The pair is inserted with a placeholder between its halves, and that placeholder is
    // selected, so typing replaces it.
    EXPECT_TRUE(rig.selectedText().startsWith(QChar(0x2039)));
    EXPECT_EQ(rig.shows, shows + 1);

    grid->key(u"editor.cmd.bold"_qs)->click();
    EXPECT_EQ(rig.shows, shows + 2);
}

// Pictures of the row and the three tabs, light and dark, for review.
TEST(TouchAccessoryScreensTest, RowAndTabsLightAndDark)
{
    const QString dir = qEnvironmentVariable("VESKO_SCREENSHOT_DIR", u"/tmp"_qs);
    for (const auto brightness : {ui_kit::AppBrightness::light, ui_kit::AppBrightness::dark}) {
        // The style is set before the rig is built, so its widgets are created with the colours of
        // this pass.
        ui_kit::AppStyle::apply(ui_kit::AppTheme::base(brightness));
        const QString tone = brightness == ui_kit::AppBrightness::dark ? u"dark"_qs : u"light"_qs;
        AccessoryRig rig(u"- [ ] a task"_qs, 400);
        rig.raise(300);
        QCoreApplication::sendPostedEvents();
        // Saving does not create folders, so the target directory must exist and be writable or
        // the test fails.
        EXPECT_TRUE(rig.strip->grab().save(dir + u"/i43-row-"_qs + tone + u".png"_qs));
        rig.notifier.openCommandPanel();
        for (int tab = 0; tab < 3; ++tab) {
            rig.strip->panel()->selectTab(tab);
            rig.strip->resize(400, rig.strip->height());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(rig.strip->grab().save(dir + u"/i43-tab%1-"_qs.arg(tab) + tone + u".png"_qs));
        }
    }
    // The style belongs to the whole process; without this the tests that follow would run in the
    // dark theme.
    ui_kit::AppStyle::apply(ui_kit::AppTheme::base(ui_kit::AppBrightness::light));
}

} // namespace
} // namespace mirt::editor_tools
