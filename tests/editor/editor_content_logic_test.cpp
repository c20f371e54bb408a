// The pure pieces of the open editor: the text size preference, the selection-mode moves, the
// editor view state, the preview sync holders and publisher.

#include "commands/code_line_editing_controller_adapter.h"
#include "editor/code_line_editing_controller_adapter.h"
#include "editor/code_line_offset_utils.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_font_size.h"
#include "editor/note_editor_font_size_controls.h"
#include "editor/note_editor_font_size_notifier.h"
#include "editor/note_editor_preview_scroll_sync_coordinator.h"
#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/preview_drove_editor_at_notifier.h"
#include "editor/selection_mode_helper.h"
#include "editor/vesko_code_editing_controller.h"
#include "platform/fake_clock.h"
#include "platform/frame_scheduler.h"
#include "platform/in_memory_preferences_store.h"
#include "ui_kit/step_value_slider.h"

#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace mirt::editor {
namespace {

using engine::TextSelection;

// Feeds stored text, selections and scroll requests through small editor classes without a real
// code field. A font size goes from the preferences store through a parser into a holder, which
// the stepper edits and which writes the settled value back. Selection moves and text parsing are
// plain functions checked by tables, while the holders are judged by their state and by how often
// they signal a change. The preview sync tests flush frames by hand and move a fake clock, so no
// result depends on real time.
TEST(NoteEditorFontSizeTest, StoredTextReadsClampedOrNotAtAll)
{
    // Numbers outside 12 to 20 are pulled to the nearer end, so "30" gives 20 and "9" gives 12.
    // Missing, empty or non-integer text gives no size at all, and the choice of a default is left
    // to the caller.
    const struct {
        std::optional<QString> stored;
        std::optional<int> size;
    } cases[] = {
        {std::nullopt, std::nullopt}, {u"30"_qs, 20}, {u"9"_qs, 12},  {u"abc"_qs, std::nullopt},
        {u""_qs, std::nullopt},       {u"17"_qs, 17}, {u"1.5"_qs, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteEditorFontSize::fromStorage(c.stored), c.size) << c.stored.value_or(u"none"_qs).toStdString();
}

TEST(NoteEditorFontSizeTest, HolderLoadsStoresAndClamps)
{
    const struct {
        std::optional<QString> stored;
        // The holder fills in 15 where the parser gives nothing, as for "abc"; a clamped value
        // such as 12 is kept.
        int expected;
    } cases[] = {{std::nullopt, 15}, {u"30"_qs, 20}, {u"9"_qs, 12}, {u"abc"_qs, 15}};
    for (const auto& c : cases) {
        platform::InMemoryPreferencesStore store;
        // A missing preference is tested by not writing the key, which differs from storing an
        // empty string.
        if (c.stored)
            store.setString(NoteEditorFontSize::kPreferenceKey, *c.stored);
        // The holder reaches the store through a reference, so the store is declared first and
        // outlives it.
        NoteEditorFontSizeNotifier holder([&store]() -> platform::PreferencesStore& { return store; });
        EXPECT_EQ(holder.state(), c.expected);
    }
    platform::InMemoryPreferencesStore store;
    NoteEditorFontSizeNotifier holder([&store]() -> platform::PreferencesStore& { return store; });
    // The value is clamped before it is written, so the holder and the store both end at 20.
    holder.setFontSize(25);
    EXPECT_EQ(holder.state(), 20);
    EXPECT_EQ(store.getString(NoteEditorFontSize::kPreferenceKey), u"20"_qs);
}

TEST(NoteEditorFontSizeTest, StepperDisablesItsEndsAndStoresOnlyTheSettledValue)
{
    platform::InMemoryPreferencesStore store;
    NoteEditorFontSizeNotifier holder([&store]() -> platform::PreferencesStore& { return store; });
    NoteEditorFontSizeControls controls(holder, true);
    holder.setFontSize(12);
    EXPECT_FALSE(controls.slider()->minusButton()->isEnabled());
    EXPECT_TRUE(controls.slider()->plusButton()->isEnabled());
    holder.setFontSize(20);
    EXPECT_FALSE(controls.slider()->plusButton()->isEnabled());

    // Set before the counter is connected, so that only changes made by the drag are counted.
    holder.setFontSize(15);
    int changes = 0;
    QObject::connect(&holder, &platform::NotifierBase::changed, [&] { ++changes; });
    QSlider* slider = controls.slider()->slider();
    // Marks the handle as held. Positions 16, 17 and 18 then move the slider without reaching the
    // holder, and letting go commits 18 in one change.
    slider->setSliderDown(true);
    for (int value : {16, 17, 18})
        slider->setSliderPosition(value);
    EXPECT_EQ(changes, 0);
    slider->setSliderDown(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(holder.state(), 18);
    EXPECT_EQ(store.getString(NoteEditorFontSize::kPreferenceKey), u"18"_qs);
}

TEST(SelectionModeHelperTest, CharacterMovesClampTheExtentAndKeepTheBase)
{
    // In the first row 3 - 5 would be -2 and stops at 0; in the second 3 + 5 would be 8 and stops
    // at the length, 6. The last row has no valid base (-1), so the old extent 4 becomes the base
    // before the extent moves to 5.
    const struct {
        TextSelection from;
        int delta;
        int length;
        TextSelection to;
    } cases[] = {
        {{3, 3}, -5, 10, {3, 0}},
        {{3, 3}, 5, 6, {3, 6}},
        {{1, 3}, 2, 10, {1, 5}},
        {{-1, 4}, 1, 10, {4, 5}},
    };
    for (const auto& c : cases) {
        const TextSelection got = SelectionModeHelper::moveCharacterInSelectionMode(c.from, c.delta, c.length);
        EXPECT_EQ(got.baseOffset, c.to.baseOffset);
        EXPECT_EQ(got.extentOffset, c.to.extentOffset);
    }
}

TEST(SelectionModeHelperTest, LineBoundMovesStepOverLineBreaks)
{
    // Eight code units, with line breaks at 2 and 5, so the lines start at 0, 3 and 6.
    const QString text = u"ab\ncd\nef"_qs;
    const struct {
        int extent;
        bool forward;
        int target;
    } cases[] = {
        {1, true, 2},  // to the end of its line
        {2, true, 3},  // at the end: on to the next line's start
        {8, true, 8},  // at the end of the text: stays
        {4, false, 3}, // to the start of its line
        {3, false, 2}, // at a line start: the end of the line before
        {0, false, 0}, // at 0: stays
    };
    for (const auto& c : cases) {
        const TextSelection got = SelectionModeHelper::moveToLineBoundInSelectionMode({0, c.extent}, text, c.forward);
        EXPECT_EQ(got.baseOffset, 0);
        EXPECT_EQ(got.extentOffset, c.target) << c.extent << (c.forward ? " forward" : " back");
    }
    const TextSelection same{2, 2};
    // Empty text returns the selection as it came, even though offset 2 lies beyond its end.
    EXPECT_EQ(SelectionModeHelper::moveToLineBoundInSelectionMode(same, QString(), true), same);
}

TEST(EditorStateNotifierTest, CaretRequestsRevealEachTimeAndUpdatesSkipEqualValues)
{
    EditorStateNotifier holder;
    int reveals = 0;
    int changes = 0;
    QObject::connect(&holder, &platform::NotifierBase::changed, [&] {
        ++changes;
        // Reads the flag while the signal is being sent. It is true only for that moment and is
        // false again once the setter has returned.
        if (holder.state().dispatchScrollIntoView)
            ++reveals;
    });
    holder.setCursorAndScroll(12);
    // The same offset again must still reveal the caret, for instance after the user has scrolled
    // away, so equal values are not skipped here.
    holder.setCursorAndScroll(12);
    EXPECT_EQ(reveals, 2);
    EXPECT_FALSE(holder.state().dispatchScrollIntoView);
    EXPECT_EQ(holder.state().cursorOffset, 12);

    // The caret requests above also signalled changes, so the count starts afresh.
    changes = 0;
    holder.updateViewportTopOffset(40);
    holder.updateViewportTopOffset(40);
    holder.updateHeadingItems({{1, u"Title"_qs, 0, 7}});
    holder.updateHeadingItems({{1, u"Title"_qs, 0, 7}});
    // Two different updates, each sent twice, give one change apiece.
    EXPECT_EQ(changes, 2);
    // A copy never sets a field back to none.
    EXPECT_EQ(holder.state().copyWith({}).viewportTopOffset, 40);
}

TEST(PreviewSyncHoldersTest, TopOffsetIsStoredInStepsOfFour)
{
    EditorPreviewSyncU16TopNotifier top;
    int changes = 0;
    QObject::connect(&top, &platform::NotifierBase::changed, [&] { ++changes; });
    top.setUtf16Top(10); // 2.5 rounds away from zero
    EXPECT_EQ(top.state(), 12);
    // 13 / 4 is 3.25, which rounds to 3 and gives 12 again, so no second change is signalled.
    top.setUtf16Top(13);
    EXPECT_EQ(changes, 1);
    // 5 / 4 is 1.25, which rounds to 1 and is stored as 4.
    top.setUtf16Top(5);
    EXPECT_EQ(top.state(), 4);
}

// Wires a coordinator to counters and settings that a test can change between calls. The callbacks
// capture this, so a rig has to stay where it was built and must not be copied or moved.
struct PreviewSyncRig {
    PreviewSyncRig()
        : coordinator({
              .frames = frames,
              .clock = clock,
              .isMounted = [] { return true; },
              .isSyncEnabled = [this] { return enabled; },
              .hasScrollPosition = [] { return true; },
              .readViewportTopUtf16Offset = [this] {
                  ++reads;
                  return std::optional<int>(top);
              },
              .cancelViewportTopOffsetDebounce = [this] { ++cancels; },
              .publishViewportTopOffsetNow = [this] { ++anchorPublishes; },
              .u16Top = [this] { return &u16; },
              .droveEditorAt = [this] { return &drove; },
          })
    {}

    // Member order matters: the scheduler takes the address of the widget, and the coordinator,
    // declared last, is built after everything it uses and destroyed before it.
    QWidget target;
    platform::FrameScheduler frames{&target};
    platform::FakeClock clock{1'000'000};
    EditorPreviewSyncU16TopNotifier u16;
    PreviewDroveEditorAtNotifier drove;
    bool enabled = true;
    int top = 40;
    int reads = 0;
    int cancels = 0;
    int anchorPublishes = 0;
    NoteEditorPreviewScrollSyncCoordinator coordinator;
};

TEST(PreviewScrollSyncTest, ManyScrollsInAFramePublishOnce)
{
    PreviewSyncRig rig;
    // Five requests before the flush share one frame and read the viewport once. The offset 40 is
    // already a multiple of four, so it is stored unchanged.
    for (int i = 0; i < 5; ++i)
        rig.coordinator.schedulePublishEditorPreviewSyncU16();
    rig.frames.flush();
    EXPECT_EQ(rig.reads, 1);
    EXPECT_EQ(rig.u16.state(), 40);
}

TEST(PreviewScrollSyncTest, HoldsBackRightAfterThePreviewMovedTheEditor)
{
    PreviewSyncRig rig;
    rig.drove.markDroveAt(rig.clock.currentMSecsSinceEpoch());
    // At 150 ms after the mark the publisher still holds back; with 60 ms more, at 210 ms, it
    // reads again. The limit therefore lies between the two.
    rig.clock.advance(std::chrono::milliseconds(150));
    rig.coordinator.schedulePublishEditorPreviewSyncU16();
    rig.frames.flush();
    EXPECT_EQ(rig.reads, 0);
    rig.clock.advance(std::chrono::milliseconds(60));
    rig.coordinator.schedulePublishEditorPreviewSyncU16();
    rig.frames.flush();
    EXPECT_EQ(rig.reads, 1);
}

TEST(PreviewScrollSyncTest, DisabledSyncPublishesNothing)
{
    PreviewSyncRig rig;
    rig.enabled = false;
    rig.coordinator.schedulePublishEditorPreviewSyncU16();
    rig.coordinator.flushEditorPreviewSyncAfterPreviewNavigation();
    // Navigation needs two frames to republish, so a third flush would also reveal a late publish.
    for (int i = 0; i < 3; ++i)
        rig.frames.flush();
    EXPECT_EQ(rig.reads, 0);
    EXPECT_EQ(rig.anchorPublishes, 0);
    EXPECT_FALSE(rig.u16.state().has_value());
}

TEST(PreviewScrollSyncTest, NavigationRepublishesTwoFramesLater)
{
    PreviewSyncRig rig;
    rig.coordinator.flushEditorPreviewSyncAfterPreviewNavigation();
    // The pending debounce is cancelled at once, before any frame has run.
    EXPECT_EQ(rig.cancels, 1);
    rig.frames.flush();
    EXPECT_EQ(rig.anchorPublishes, 0);
    // The second frame publishes both the anchor and the UTF-16 top offset.
    rig.frames.flush();
    EXPECT_EQ(rig.anchorPublishes, 1);
    EXPECT_EQ(rig.u16.state(), 40);
}

} // namespace
} // namespace mirt::editor
