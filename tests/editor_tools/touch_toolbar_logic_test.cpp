// The touch toolbars' rules without widgets: the right action, the cursor pad's floating
// cursor, the row's pages and snapping, its buttons, and the formatting grid's keys.

#include "editor_tools_fixture.h"
#include "editor_engine/view/code_floating_cursor_point.h"
#include "editor_tools/touch/accessory_formatting_grid_keys.h"
#include "editor_tools/touch/cursor_touchpad_mixin.h"
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"
#include "editor_tools/touch/primary_toolbar_items.h"
#include "editor_tools/touch/primary_toolbar_right_action_controller.h"
#include "editor_tools/touch/toolbar_page_layout.h"
#include "editor_tools/touch/toolbar_page_scroll_physics.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using Action = PrimaryToolbarRightAction;
using Fingerprint = std::optional<ClipboardFingerprint>;

// A clipboard whose readings complete when the test says so.
struct FakeClipboard {
    // The closure captures this, so the clipboard must outlive the controller that reads it; each
    // test declares it first, and locals are destroyed in reverse order. Both deferred and content
    // are looked at when a reading is asked for, not when the reader is made, so a test may change
    // them between two controller calls.
    PrimaryToolbarRightActionController::ClipboardReader reader()
    {
        return [this](std::function<void(Fingerprint)> done) {
            if (deferred)
                pending << done;
            else
                done(content);
        };
    }
    Fingerprint content;
    bool deferred = false;
    // Callbacks stand in the order the readings were asked for, so a test can complete them out of
    // order by index.
    QList<std::function<void(Fingerprint)>> pending;
};

Fingerprint textClip(const QString& text)
{
    return ClipboardFingerprint{text, false, false};
}

// Paste is offered at the start of a session because the clipboard held text then. The first edit
// ends that offer, and neither a return to the starting text nor the first focus brings it back.
TEST(PrimaryToolbarRightActionTest, SessionOfferEndsForGoodAtTheFirstEdit)
{
    FakeClipboard clip{textClip(u"hello"_qs)};
    PrimaryToolbarRightActionController c(clip.reader());
    c.onNoteSessionStart(u"note"_qs);
    // Offset 4 is the end of "note". A collapsed selection keeps copy, which needs selected text,
    // out of the answer.
    const engine::TextSelection caret = engine::TextSelection::collapsed(4);
    EXPECT_EQ(c.resolveAction(caret), Action::paste);
    c.onContentTextChanged(u"notex"_qs);
    EXPECT_EQ(c.resolveAction(caret), Action::undo);
    // The text now equals the one the session started with. A rule that merely compared the two
    // would offer paste again here, so the edit itself has to be remembered.
    c.onContentTextChanged(u"note"_qs);
    EXPECT_EQ(c.resolveAction(caret), Action::undo);
    c.onFirstFocusInSession();
    EXPECT_EQ(c.resolveAction(caret), Action::undo);
}

// Text made only of whitespace is not worth pasting, yet either flag beside it or without any text
// is enough. A fingerprint with nothing in it and no fingerprint at all both give no paste.
TEST(PrimaryToolbarRightActionTest, PasteableClipboards)
{
    const struct {
        Fingerprint print;
        bool pasteable;
    } cases[] = {
        {textClip(u"x"_qs), true},
        {textClip(u" \n\t "_qs), false},
        {ClipboardFingerprint{u"  "_qs, true, false}, true},
        {ClipboardFingerprint{std::nullopt, false, true}, true},
        {ClipboardFingerprint{}, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        FakeClipboard clip{c.print};
        PrimaryToolbarRightActionController controller(clip.reader());
        // The reader answers inside this call, as deferred is false, so the action can be asked
        // for on the next line.
        controller.onNoteSessionStart(u"a"_qs);
        EXPECT_EQ(controller.resolveAction(engine::TextSelection::collapsed(0)) == Action::paste, c.pasteable);
    }
}

// Coming back offers paste only when a fingerprint was known at leaving, the one at return differs
// from it, and the new one can be pasted. The rows break these conditions one at a time: the same
// text, then blank text, then nothing known at leaving.
TEST(PrimaryToolbarRightActionTest, NewClipboardWhileAwayOffersPasteUntilTheNextEdit)
{
    const struct {
        Fingerprint atLeaving;
        Fingerprint atReturn;
        bool offered;
    } cases[] = {
        {textClip(u"old"_qs), ClipboardFingerprint{std::nullopt, true, false}, true},
        {textClip(u"same"_qs), textClip(u"same"_qs), false},
        {textClip(u"old"_qs), textClip(u"   "_qs), false},
        {std::nullopt, textClip(u"new"_qs), false},
    };
    for (const auto& c : cases) {
        FakeClipboard clip{c.atLeaving};
        PrimaryToolbarRightActionController controller(clip.reader());
        controller.onNoteSessionStart(u"a"_qs);
        // This edit uses up the session's own offer, so a paste seen below can only come from the
        // return to the app.
        controller.onContentTextChanged(u"ab"_qs);
        controller.onAppLifecycleState(Qt::ApplicationActive);
        controller.onAppLifecycleState(Qt::ApplicationInactive);
        // The reading made at leaving has already completed with the old content, so this swap
        // changes only what the return will find.
        clip.content = c.atReturn;
        controller.onAppLifecycleState(Qt::ApplicationActive);
        const engine::TextSelection caret = engine::TextSelection::collapsed(2);
        EXPECT_EQ(controller.resolveAction(caret) == Action::paste, c.offered);
        controller.onContentTextChanged(u"abc"_qs);
        EXPECT_EQ(controller.resolveAction(caret), Action::undo);
    }
}

// Leaving and returning each start a reading, and these may finish in the wrong order. When the
// return finishes first there is no leaving fingerprint to compare with, so no paste may be
// offered, although "new" differs from the "old" read at the session start.
TEST(PrimaryToolbarRightActionTest, OnlyTheLatestReadingCounts)
{
    FakeClipboard clip{textClip(u"old"_qs)};
    PrimaryToolbarRightActionController controller(clip.reader());
    controller.onNoteSessionStart(u"a"_qs);
    controller.onContentTextChanged(u"ab"_qs);
    // Set only after the session start, so that reading completed at once and the queue holds just
    // the two that follow.
    clip.deferred = true;
    controller.onAppLifecycleState(Qt::ApplicationInactive);
    controller.onAppLifecycleState(Qt::ApplicationActive);
    // Index 0 is the reading made at leaving and index 1 the one made at return; the calls below
    // would run past the list if either were absent.
    ASSERT_EQ(clip.pending.size(), 2);
    // The resume reading completes first; the late snapshot must not count.
    clip.pending[1](textClip(u"new"_qs));
    clip.pending[0](textClip(u"new"_qs));
    EXPECT_EQ(controller.resolveAction(engine::TextSelection::collapsed(2)), Action::undo);
}

// What is selected decides before the clipboard offer does: an ordinary selection gives copy,
// while a selection that runs from one placeholder anchor to the other gives paste.
TEST(PrimaryToolbarRightActionTest, SelectionPasteThroughTheButtonAndPlaceholders)
{
    FakeClipboard clip{textClip(u"x"_qs)};
    PrimaryToolbarRightActionController c(clip.reader());
    const QString text = u"a word \u2039""1:name\u203A z"_qs;
    c.onNoteSessionStart(text);
    // Offsets 2 to 6 cover "word".
    EXPECT_EQ(c.resolveAction({2, 6}), Action::copy);
    const int open = int(text.indexOf(QChar(0x2039)));
    // The end of a selection is exclusive, so one is added to take in the closing anchor. Here the
    // anchors stand at 7 and 14, which makes the selection 7 to 15.
    const int close = int(text.indexOf(QChar(0x203A))) + 1;
    EXPECT_TRUE(PrimaryToolbarRightActionController::selectionBoundedByTemplateAnchors(text, {open, close}));
    EXPECT_EQ(c.resolveAction({open, close}), Action::paste);
    int notified = 0;
    QObject::connect(&c, &platform::NotifierBase::changed, [&] { ++notified; });
    // Pasting through the button ends the session offer without any text change being reported.
    // Listeners hear of it exactly once, and the caret then gets undo though the clipboard still
    // holds "x".
    c.onRightPasteExecuted();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(c.resolveAction(engine::TextSelection::collapsed(0)), Action::undo);
}

// The format name alone marks a picture; the three bytes here are no real image. Null mime data
// gives no fingerprint rather than an empty one, which keeps "nothing known" apart from "nothing
// to paste".
TEST(ClipboardFingerprintTest, ReadsTypedMimeData)
{
    QMimeData picture;
    picture.setData(u"image/png"_qs, QByteArray("png"));
    EXPECT_EQ(ClipboardFingerprint::fromMimeData(&picture), (ClipboardFingerprint{std::nullopt, true, false}));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(u"/tmp/a.pdf"_qs)});
    EXPECT_TRUE(ClipboardFingerprint::fromMimeData(&file)->hasFileUri);
    EXPECT_EQ(ClipboardFingerprint::fromMimeData(nullptr), std::nullopt);
}

// The cursor pad over a real editor; the floating-cursor points are recorded.
struct TouchpadRig : testing::EditorToolsFixture {
    // The handler plays the editor's part: it records each point and moves the caret only at the
    // end phase. Until then the selection stays where the test put it, so a check can tell a
    // finished drag from an abandoned one.
    TouchpadRig() : EditorToolsFixture(u"0123456789 first line\nsecond line here"_qs)
    {
        scroll.bindFloatingCursorHandler([this](const engine::CodeFloatingCursorPoint& p) {
            points << p;
            if (p.phase == engine::CodeFloatingCursorPoint::Phase::end)
                adapter.setSelection(engine::TextSelection::collapsed(caretAtEnd));
        });
    }
    // Must stay above mixin, which is given its address and is therefore built after it and
    // destroyed before it.
    NoteEditorCursorTouchpadAdapter pad{adapter, scroll};
    int trackingEnds = 0;
    CursorTouchpadMixin mixin{&pad, [this] { ++trackingEnds; }};
    QList<engine::CodeFloatingCursorPoint> points;
    // Where the caret lands when a drag ends. The rig's text is 38 characters long, so 30 is in
    // range; a test that shortens the text must lower this too.
    int caretAtEnd = 30;
};

// Offsets are measured from where the finger went down: 40 right and 10 up become 40 × 2.5 = 100
// and -10 × 2.5 = -25. The start of tracking sends a point of its own, so the first move is at
// index 1.
TEST(CursorTouchpadTest, DragMovesTheFloatingCursorTwoAndAHalfTimes)
{
    TouchpadRig rig;
    rig.mixin.startTouchpadTracking({100, 100});
    rig.mixin.updateTouchpadTracking({140, 90});
    ASSERT_EQ(rig.points.size(), 2);
    EXPECT_EQ(rig.points[1].offset, QPointF(100, -25));
    rig.mixin.stopTouchpadTracking(true);
    EXPECT_EQ(rig.points.last().phase, engine::CodeFloatingCursorPoint::Phase::end);
    EXPECT_EQ(rig.selection(), engine::TextSelection::collapsed(30));
    EXPECT_EQ(rig.trackingEnds, 1);
    // A move after the stop is ignored; the count stays at three, for start, move and end.
    rig.mixin.updateTouchpadTracking({1, 1});
    EXPECT_EQ(rig.points.size(), 3);
}

// Turning the mode off in mid-drag still leaves a selection from the old caret, 10, to the landing
// place, 30. Turning it on in mid-drag still only moves the caret.
TEST(CursorTouchpadTest, SelectionModeIsReadWhenTheDragBegins)
{
    const struct {
        bool modeAtStart;
        bool modeMidDrag;
        engine::TextSelection expected;
    } cases[] = {
        {true, false, {10, 30}},
        {false, true, engine::TextSelection::collapsed(30)},
    };
    for (const auto& c : cases) {
        TouchpadRig rig;
        // The caret has to be placed before tracking starts, because its position then becomes the
        // anchor of the selection.
        rig.caret(10);
        rig.mixin.setSelectionMode(c.modeAtStart);
        rig.mixin.startTouchpadTracking({0, 0});
        rig.mixin.setSelectionMode(c.modeMidDrag);
        rig.mixin.updateTouchpadTracking({20, 8});
        rig.mixin.stopTouchpadTracking(true);
        EXPECT_EQ(rig.selection().baseOffset, c.expected.baseOffset);
        EXPECT_EQ(rig.selection().extentOffset, c.expected.extentOffset);
    }
}

TEST(CursorTouchpadTest, ClosingMidDragSendsNoEndAndAnAnchorIsClamped)
{
    TouchpadRig rig;
    rig.caret(5);
    rig.mixin.startTouchpadTracking({0, 0});
    // With false the drag is abandoned: only the start point was sent and the caret stays at 5,
    // but the owner is still told that tracking ended.
    rig.mixin.stopTouchpadTracking(false);
    EXPECT_EQ(rig.points.size(), 1);
    EXPECT_EQ(rig.selection(), engine::TextSelection::collapsed(5));
    EXPECT_EQ(rig.trackingEnds, 1);

    rig.caret(35);
    rig.mixin.setSelectionMode(true);
    rig.mixin.startTouchpadTracking({0, 0});
    // The anchor was taken at 35 and the text now has 5 characters, so the anchor has to be pulled
    // back to 5 when the drag ends.
    rig.controller.setText(u"short"_qs);
    rig.caretAtEnd = 2;
    rig.mixin.stopTouchpadTracking(true);
    EXPECT_EQ(rig.selection().baseOffset, 5);
    EXPECT_EQ(rig.selection().extentOffset, 2);
}

// The expected gaps follow from buttons 40 wide and 16 of the width kept free: at 300, six buttons
// leave 284 - 240 = 44, shared by five gaps of 8.8. At 1000, all 18 buttons would fit, yet a page
// stops at 12. Width zero still gives one button per page and a gap of 0.
TEST(ToolbarPageLayoutTest, ButtonsPerPageAndGaps)
{
    const struct {
        double width;
        int buttons;
        int perPage;
        int pages;
        double gap;
    } cases[] = {
        {300, 18, 6, 3, 8.8}, {100, 2, 2, 1, 4}, {0, 18, 1, 18, 0}, {1000, 18, 12, 2, (984 - 480) / 11.0},
    };
    for (const auto& c : cases) {
        const ToolbarPageLayout layout = ToolbarPageLayout::resolve(c.width, c.buttons);
        EXPECT_EQ(layout.perPage, c.perPage) << c.width;
        EXPECT_EQ(layout.pageCount, c.pages) << c.width;
        EXPECT_NEAR(layout.gapOnPage(0, c.buttons), c.gap, 1e-9) << c.width;
    }
    // A short last page keeps the full pages' gap.
    const ToolbarPageLayout layout = ToolbarPageLayout::resolve(300, 14);
    // Fourteen buttons at six per page make pages of 6, 6 and 2.
    EXPECT_NEAR(layout.gapOnPage(2, 14), 8.8, 1e-9);
    EXPECT_EQ(layout.buttonLefts(2, 14).size(), 2);
    // The page changes at the halfway point: 449 / 300 is just under 1.5 and stays on page 1,
    // while 450 / 300 is exactly 1.5 and counts as page 2.
    EXPECT_EQ(layout.currentPage(449), 1);
    EXPECT_EQ(layout.currentPage(450), 2);
}

// At rest, the distance from the nearest page decides: 0.3 away stays with it, 0.45 away goes on
// to the neighbour, so 2.45 gives 3 and 2.55 gives 2. A fling counts its steps from the nearest
// page, faster ones going further but at most four: 0.2 gives 4 at 3750 and at 9000 alike.
TEST(ToolbarPageScrollPhysicsTest, SnapsAndFlings)
{
    const struct {
        double page;
        double velocity;
        int target;
    } cases[] = {
        {2.3, 0, 2}, {2.45, 0, 3}, {2.55, 0, 2}, {2.7, 0, 3}, {1.2, 2000, 3}, {1.2, 1549, 2},
        {1.2, 2650, 4}, {0.2, 3750, 4}, {0.2, 9000, 4}, {2.8, -2000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolbarPageScrollPhysics::targetPage(c.page, c.velocity), c.target)
            << c.page << " at " << c.velocity;
    // 290 is page 2.9, nearest to 3, and four steps on would be offset 700; the result is held to
    // the furthest offset, 400.
    EXPECT_EQ(ToolbarPageScrollPhysics::targetOffset(290, 100, 9000, 400), 400);
}

// Undo moves into the centre row, at its end, whenever the right button shows something else,
// which makes 18 items out of 17. Context items go in front and shift the rest: three for the
// template, one for the task and one for the footnote put the first fixed item at index 5, 23 in
// all.
TEST(PrimaryToolbarItemsTest, CentreStartsWithContextThenPreviousLineBound)
{
    commands::EditorToolbarContextSig none;
    QList<PrimaryToolbarItem> items = PrimaryToolbarItems::centre(none, Action::undo, true, false);
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items.first().english, u"Previous line bound"_qs);
    EXPECT_EQ(items.last().english, u"Redo"_qs);
    EXPECT_FALSE(items.last().enabled);
    items = PrimaryToolbarItems::centre(none, Action::copy, true, true);
    ASSERT_EQ(items.size(), 18);
    EXPECT_EQ(items.last().action, PrimaryToolbarItem::Action::undo);

    commands::EditorToolbarContextSig context;
    context.templateActive = true;
    context.task = true;
    context.footnote = commands::FootnoteContextKind::gotoReference;
    items = PrimaryToolbarItems::centre(context, Action::paste, false, false);
    ASSERT_EQ(items.size(), 23);
    EXPECT_EQ(items[0].id, u"editor.cmd.template_remove"_qs);
    EXPECT_TRUE(items[0].enabled);
    // Disabled and highlighted are separate states; this item is both at once.
    EXPECT_FALSE(items[1].enabled);
    EXPECT_TRUE(items[1].highlighted);
    EXPECT_EQ(items[3].english, u"Check task"_qs);
    EXPECT_EQ(items[4].id, u"editor.cmd.footnote_goto_reference"_qs);
    EXPECT_EQ(items[5].english, u"Previous line bound"_qs);
    EXPECT_EQ(PrimaryToolbarItems::right(Action::undo, false).enabled, false);
    EXPECT_EQ(PrimaryToolbarItems::right(Action::paste, false).english, u"Paste"_qs);
}

// The widths tried give one column for each full 60, and at least one. In a single column no
// filling is needed, so 48 rows means 48 keys; packed tightly, these would take 8 rows of six, and
// the 11 expected come from each group starting a new row.
TEST(AccessoryFormattingGridKeysTest, GroupsStartOnNewRows)
{
    const struct {
        double width;
        int columns;
        int rows;
    } cases[] = {{390, 6, 11}, {59, 1, 48}, {600, 10, 7}};
    for (const auto& c : cases) {
        const int columns = AccessoryFormattingGridKeys::columnCount(c.width);
        EXPECT_EQ(columns, c.columns) << c.width;
        // Cells include the blanks that fill up a group's last row, and the division below rounds
        // up because the final row may be short.
        const int cells = int(AccessoryFormattingGridKeys::cells(columns).size());
        EXPECT_EQ((cells + columns - 1) / columns, c.rows) << c.width;
    }
    EXPECT_DOUBLE_EQ(AccessoryFormattingGridKeys::cellWidth(390), 65);
    EXPECT_NEAR(AccessoryFormattingGridKeys::cellHeight(390), 56.52, 0.01);
}

// Each line is trimmed and read by its length: one character becomes a plain symbol, a bracket
// pair becomes a template with the first stop inside and the second behind it. Blank lines and the
// three-letter "abc" make no key, so five lines leave three keys.
TEST(AccessoryFormattingGridKeysTest, TextGroupsMakeSymbolsAndBracketPairs)
{
    const QList<AccessoryGridKey> keys =
        AccessoryFormattingGridKeys::textGroup(u" （） \n\n、\nabc\n#"_qs, AccessoryGridKey::Tint::none);
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].templateText, u"（${1}）${2}"_qs);
    EXPECT_EQ(keys[1].templateText, u"、"_qs);
    EXPECT_EQ(keys[2].templateText, u"#"_qs);
    EXPECT_TRUE(AccessoryFormattingGridKeys::textGroup(u"abc\n \n"_qs, AccessoryGridKey::Tint::none).isEmpty());
    const QList<QList<AccessoryGridKey>> groups = AccessoryFormattingGridKeys::groups();
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups[4].size(), 20);
    EXPECT_EQ(groups[5].size(), 7);
    EXPECT_EQ(groups[1][1].useNumberedPrefix, true);
    EXPECT_EQ(groups[3][0].templateText, u"[{$2:title}]({$1:url})${3}"_qs);
}

} // namespace
} // namespace mirt::editor_tools
