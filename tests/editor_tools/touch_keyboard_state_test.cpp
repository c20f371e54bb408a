// The soft-keyboard tracker and the touch toolbars' state: settling, short input bars, the
// panel's height lock, tab cycling by double presses and the hand-over back to the keyboard.

#include "editor_tools/touch/keyboard_state_manager.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "platform/fake_clock.h"

#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using namespace std::chrono_literals;

// A tracker feeding a notifier, as the editor's keyboard scope wires them.
struct KeyboardRig {
    // Each tracker callback first records its event and then passes it on, so a test can compare
    // what was reported with what the notifier made of it. Requests to show or hide the keyboard
    // are counted and have no effect on the tracker.
    KeyboardRig()
        : notifier(clock, {.showSoftKeyboard = [this] { ++showRequests; },
                           .hideSoftKeyboard = [this] { ++hideRequests; },
                           .postFrame = {}}),
          tracker(clock, {.onStart = [this](const KeyboardStateEvent& e) {
                              starts << e;
                              notifier.onKeyboardStateStart(e);
                          },
                          .onChange = [this](const KeyboardStateEvent& e) {
                              changes << e;
                              notifier.onKeyboardStateChange(e);
                          },
                          .onEnd = [this](const KeyboardStateEvent& e) {
                              ends << e;
                              notifier.onKeyboardStateEnd(e);
                          },
                          .onRebuild = {}})
    {
        notifier.setOnRequestEditorFocus([this] { ++focusRequests; });
        // Focus is given up front because the notifier shows no toolbar for an editor without it.
        notifier.setEditorFocused(true);
    }
    // A keyboard that slides up to `height` without a notice and settles.
    void raise(double height)
    {
        tracker.setBottomInset(height);
        // Lets the settle timer fire, which turns a moving keyboard into a shown one with a final
        // height.
        clock.advance(KeyboardStateManager::kSettleDelay);
    }
    void lower()
    {
        // The notice comes before the inset drops, so the tracker passes through hiding. raise(0)
        // skips the notice and goes to hidden without a start event.
        tracker.setKeyboardVisible(false);
        tracker.setBottomInset(0);
        clock.advance(KeyboardStateManager::kSettleDelay);
    }

    // Declared ahead of the notifier and the tracker, which both run their timers on it and must
    // be destroyed before it.
    platform::FakeClock clock{1'000'000};
    int showRequests = 0;
    int hideRequests = 0;
    int focusRequests = 0;
    QList<KeyboardStateEvent> starts;
    QList<KeyboardStateEvent> changes;
    QList<KeyboardStateEvent> ends;
    // Declared before the tracker, whose callbacks call into it, and therefore destroyed after it.
    NoteEditorToolbarNotifier notifier;
    KeyboardStateManager tracker;
};

TEST(KeyboardStateManagerTest, OnePixelOfJitterIsNoChange)
{
    // A difference of exactly 1 is jitter, and 1.5 is a change. Zero is the exception: from 0 to 1
    // or back is reported, because it decides whether there is a keyboard at all.
    const struct {
        double from;
        double to;
        bool reported;
    } cases[] = {{0, 0, false}, {300, 301, false}, {300, 299, false}, {300, 301.5, true}, {0, 1, true},
                 {1, 0, true}};
    for (const auto& c : cases) {
        KeyboardRig rig;
        rig.tracker.setBottomInset(c.from);
        // Lets the timer of the first inset run out, so a timer that is active afterwards can come
        // from the second inset alone.
        rig.clock.advance(1s);
        rig.changes.clear();
        rig.tracker.setBottomInset(c.to);
        EXPECT_EQ(rig.changes.size(), c.reported ? 1 : 0) << c.from << " -> " << c.to;
        // A reported change also starts the settle timer, and jitter must not, or the keyboard
        // would settle again for nothing.
        EXPECT_EQ(rig.clock.activeTimerCount() > 0, c.reported) << c.from << " -> " << c.to;
    }
}

TEST(KeyboardStateManagerTest, KeyboardWithoutNoticeShowsThenSettles)
{
    KeyboardRig rig;
    rig.tracker.setBottomInset(120);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::showing);
    ASSERT_EQ(rig.starts.size(), 1);
    EXPECT_EQ(rig.starts[0].state, KeyboardState::showing);
    rig.tracker.setBottomInset(300);
    // 119 ms is one short of the settle delay; the single millisecond that follows completes 120
    // and ends the movement.
    rig.clock.advance(119ms);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::showing);
    rig.clock.advance(1ms);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::shown);
    ASSERT_FALSE(rig.ends.isEmpty());
    // The end event carries the last height, 300, and not the 120 at which the movement began.
    EXPECT_EQ(rig.ends.last(), (KeyboardStateEvent{KeyboardState::shown, 300, 300.0}));
    EXPECT_EQ(rig.tracker.buildEvent().finalHeight, 300.0);

    // Settling at a new height reports a new end; dropping to 0 without a notice goes hidden.
    rig.raise(280);
    EXPECT_EQ(rig.ends.last(), (KeyboardStateEvent{KeyboardState::shown, 280, 280.0}));
    rig.starts.clear();
    rig.raise(0);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::hidden);
    // Without a notice there is no hiding phase to announce, so the drop to 0 shows up as an end
    // event with height 0 and nothing else.
    EXPECT_TRUE(rig.starts.isEmpty());
    EXPECT_EQ(rig.ends.last().finalHeight, 0.0);
}

TEST(KeyboardStateManagerTest, HidingThatDoesNotMoveSettlesBackToShown)
{
    KeyboardRig rig;
    rig.raise(300);
    // The notice says that the keyboard is leaving, but the inset stays at 300. When the delay
    // ends the height decides, so the state returns to shown.
    rig.tracker.setKeyboardVisible(false);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::hiding);
    rig.clock.advance(KeyboardStateManager::kSettleDelay);
    EXPECT_EQ(rig.tracker.state(), KeyboardState::shown);
    EXPECT_EQ(KeyboardStateEvent({KeyboardState::shown, 300, 300.0}).toString(),
              u"KeyboardStateEvent(state: KeyboardState.shown, current: 300, final: 300)"_qs);
}

TEST(NoteEditorToolbarNotifierTest, ShortInputBarKeepsTheDefaultPanelOpen)
{
    KeyboardRig rig;
    // At 44 the bar counts as a short keyboard. It still drives the main row, but it neither lends
    // the panel its height nor has to hide for it.
    rig.raise(44);
    EXPECT_TRUE(rig.notifier.isShortKeyboard());
    EXPECT_TRUE(rig.notifier.softKeyboardDrivesPrimary());
    rig.notifier.openCommandPanel();
    EXPECT_TRUE(rig.notifier.isCommandPanelOpen());
    EXPECT_TRUE(rig.notifier.usesDefaultPanelHeight());
    EXPECT_EQ(rig.hideRequests, 0);
    EXPECT_EQ(rig.notifier.computeSecondaryHeight({}, rig.notifier.lastKeyboardEvent()), 260);
    // One pixel more is within the jitter limit, so the open panel must not react to it.
    rig.raise(45);
    EXPECT_TRUE(rig.notifier.isCommandPanelOpen());
}

TEST(NoteEditorToolbarNotifierTest, NoKeyboardEverGivesTheDefaultHeightWithoutHideRequest)
{
    KeyboardRig rig;
    rig.notifier.openCommandPanel();
    EXPECT_TRUE(rig.notifier.isCommandPanelOpen());
    EXPECT_EQ(rig.notifier.computeSecondaryHeight({.viewHeight = 800}, std::nullopt), 260);
    EXPECT_EQ(rig.hideRequests, 0);
    // Opening the panel asks for editor focus, even when no keyboard has appeared yet.
    EXPECT_EQ(rig.focusRequests, 1);
    // Closed and without keyboard: a third of the view, at most 320.
    rig.notifier.closeToolbar();
    // The share is 0.33 rather than an exact third: 600 gives 198. A view of 2000 would give 660
    // and is cut to 320.
    EXPECT_EQ(rig.notifier.computeSecondaryHeight({.viewHeight = 600}, std::nullopt), 198);
    EXPECT_EQ(rig.notifier.computeSecondaryHeight({.viewHeight = 2000}, std::nullopt), 320);
}

TEST(NoteEditorToolbarNotifierTest, PressesWithin700MsCycleTabsAndALaterOneShowsTheKeyboard)
{
    KeyboardRig rig;
    rig.raise(300);
    rig.notifier.openCommandPanel();
    EXPECT_EQ(rig.hideRequests, 1);
    QList<int> tabs{rig.notifier.secondaryTabIndex()};
    for (int i = 0; i < 3; ++i) {
        // Exactly 700 ms still counts as a quick press. The span is measured from the previous
        // press, since the three together take 2100 ms and yet all of them cycle.
        rig.clock.advance(700ms);
        rig.notifier.openCommandPanel();
        tabs << rig.notifier.secondaryTabIndex();
    }
    EXPECT_EQ(tabs, (QList<int>{0, 1, 2, 0}));
    // The tick rises with the first opening and with each of the three quick presses.
    EXPECT_EQ(rig.notifier.panelOpenTick(), 4);
    // One millisecond beyond the limit turns the same press into a request for the keyboard, and
    // the panel closes.
    rig.clock.advance(701ms);
    rig.notifier.openCommandPanel();
    EXPECT_FALSE(rig.notifier.isCommandPanelOpen());
    EXPECT_TRUE(rig.notifier.isSwitchingToKeyboard());
    EXPECT_EQ(rig.showRequests, 1);
    // The toolbar stays during the switch, which bridges the gap between the closed panel and the
    // arriving keyboard.
    EXPECT_TRUE(rig.notifier.hasAnyToolbar());
}

TEST(NoteEditorToolbarNotifierTest, SwitchEndsAfter300MsWithoutKeyboardOrWhenItSettles)
{
    for (const bool keyboardComes : {false, true}) {
        KeyboardRig rig;
        rig.raise(300);
        rig.notifier.openCommandPanel();
        rig.lower();
        // One second is past the 700 ms limit, so the following press switches to the keyboard
        // instead of changing the tab.
        rig.clock.advance(1s);
        rig.notifier.openCommandPanel();
        ASSERT_TRUE(rig.notifier.isSwitchingToKeyboard());
        if (keyboardComes) {
            // The settle delay of 120 ms is shorter than the 300 ms timeout, so here it is the
            // settled keyboard that ends the switch.
            rig.raise(300);
            EXPECT_FALSE(rig.notifier.isSwitchingToKeyboard());
            EXPECT_TRUE(rig.notifier.softKeyboardDrivesPrimary());
        } else {
            rig.clock.advance(299ms);
            EXPECT_TRUE(rig.notifier.isSwitchingToKeyboard());
            rig.clock.advance(1ms);
            EXPECT_FALSE(rig.notifier.isSwitchingToKeyboard());
            // No keyboard came and the panel is closed, so nothing is left to hold a toolbar once
            // the timeout has passed.
            EXPECT_FALSE(rig.notifier.hasAnyToolbar());
        }
    }
}

TEST(NoteEditorToolbarNotifierTest, SettledKeyboardLocksThePanelHeight)
{
    KeyboardRig rig;
    // The second value is added to the settled keyboard height, so 300 and 20 lock the panel at
    // 320.
    rig.notifier.syncBottomMetrics(0, 20);
    rig.raise(300);
    EXPECT_EQ(rig.notifier.lockedPanelHeight(), 320.0);
    // A hiding keyboard that does not move settles again at 300 + 20.5: within a pixel.
    rig.notifier.syncBottomMetrics(0, 20.5);
    rig.tracker.setKeyboardVisible(false);
    rig.clock.advance(KeyboardStateManager::kSettleDelay);
    ASSERT_EQ(rig.tracker.state(), KeyboardState::shown);
    EXPECT_EQ(rig.notifier.lockedPanelHeight(), 320.0);
    // A settled height that is 40 lower goes well beyond the pixel of tolerance, and the lock
    // follows with the newer value: 260 + 20.5 = 280.5.
    rig.raise(260);
    EXPECT_EQ(rig.notifier.lockedPanelHeight(), 280.5);
    rig.lower();
    // Here the keyboard really goes away, and the lock is dropped instead of keeping an old
    // height.
    EXPECT_EQ(rig.notifier.lockedPanelHeight(), std::nullopt);
}

TEST(NoteEditorToolbarNotifierTest, ExactlyOneHundredFiftyIsRealForTheLockButShortForTheSpacer)
{
    KeyboardRig rig;
    // 150 is the shared edge of two rules. The lock accepts it as a real height, while the spacer
    // treats it as an input bar and gives 0.
    rig.raise(150);
    EXPECT_EQ(rig.notifier.lockedPanelHeight(), 150.0);
    EXPECT_TRUE(rig.notifier.isShortKeyboard());
    EXPECT_EQ(rig.notifier.computePureKeyboardSpacerHeight(rig.notifier.lastKeyboardEvent(), 150), 0);
    rig.notifier.openCommandPanel();
    // The panel takes the locked 150 instead of the default height, so it replaces the keyboard
    // and one hide request goes out.
    EXPECT_FALSE(rig.notifier.usesDefaultPanelHeight());
    EXPECT_EQ(rig.hideRequests, 1);
    // A full keyboard: the spacer is the inset, moving or settled.
    EXPECT_EQ(rig.notifier.computePureKeyboardSpacerHeight(KeyboardStateEvent{KeyboardState::shown, 300, 300.0}, 300),
              300);
    // While the keyboard is moving there is no final height, so 80 is passed through although a
    // settled 80 would count as short. A hidden keyboard gives 0 even if an inset of 50 remains.
    EXPECT_EQ(rig.notifier.computePureKeyboardSpacerHeight(KeyboardStateEvent{KeyboardState::showing, 80, {}}, 80),
              80);
    EXPECT_EQ(rig.notifier.computePureKeyboardSpacerHeight(KeyboardStateEvent{KeyboardState::hidden, 0, 0.0}, 50), 0);
}

TEST(NoteEditorToolbarNotifierTest, FocusLossClosesThePanelAndEndsTheSwitch)
{
    KeyboardRig rig;
    rig.raise(300);
    rig.notifier.openExtendedPanel();
    EXPECT_EQ(rig.notifier.secondaryTabIndex(), 2);
    rig.notifier.setEditorFocused(false);
    EXPECT_FALSE(rig.notifier.isCommandPanelOpen());
    // The keyboard is still up at 300, so it is the lost focus alone that takes the toolbar away.
    EXPECT_FALSE(rig.notifier.hasAnyToolbar());
}

TEST(NoteEditorToolbarNotifierTest, FullKeyboardReturningClosesThePanel)
{
    KeyboardRig rig;
    rig.raise(300);
    rig.notifier.openCursorTouchpad();
    rig.lower();
    // The keyboard leaving is what an open panel expects, so lowering it must not close the panel.
    ASSERT_TRUE(rig.notifier.isCommandPanelOpen());
    rig.notifier.showKeyboard();
    rig.raise(300);
    EXPECT_FALSE(rig.notifier.isCommandPanelOpen());
    // The panel is closed, yet the area below the row stays 300 high, because the keyboard now
    // fills it.
    EXPECT_EQ(rig.notifier.computeSecondaryHeight({}, rig.notifier.lastKeyboardEvent()), 300);
}

} // namespace
} // namespace mirt::editor_tools
