// Pure rules of anchored lists and keyboard pickers: placement, entry labels, index moves,
// the focus controller's keyboard/pointer arbitration, the query history and the key map.
#include "ui_kit/anchored_dropdown_layout.h"
#include "ui_kit/app_anchored_dropdown_entry_resolver.h"
#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"
#include "ui_kit/picker_filter_search_history_handle.h"
#include "ui_kit/picker_key_map.h"
#include "ui_kit/picker_list_focus_controller.h"
#include "ui_kit/picker_search_query_history.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirt::ui_kit;

namespace {

struct PlacementCase {
    const char* name;
    QRectF anchor;
    QSizeF visible;
    bool upward;
    double maxHeight;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, OpensTowardsTheRoomierSideCappedAt42Percent)
{
    const PlacementCase& c = GetParam();
    const AnchoredDropdownPlacement p =
        AnchoredDropdownLayout::inlineFormMenuLayout(c.anchor, c.visible);
    EXPECT_EQ(p.openUpward, c.upward);
    EXPECT_DOUBLE_EQ(p.maxHeight, c.maxHeight);
    EXPECT_DOUBLE_EQ(p.gap, 8);
    EXPECT_DOUBLE_EQ(p.width, c.anchor.width());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        // Room below 1000 - 900 - 16 = 84, above capped at 420, centre in the lower half.
        PlacementCase{"anchor100AboveTheBottom", QRectF(20, 860, 200, 40), QSizeF(800, 1000),
                      true, 420},
        // Both rooms capped at 420: equal rooms open downward.
        PlacementCase{"smallAnchorInTheMiddle", QRectF(20, 490, 200, 20), QSizeF(800, 1000),
                      false, 420},
        // More room below: down, capped at 0.42 x 600.
        PlacementCase{"roomierBelowOpensDown", QRectF(20, 100, 200, 40), QSizeF(800, 600),
                      false, 252},
        // An anchor reaching past the bottom has no room below at all.
        PlacementCase{"roomNeverBelowZero", QRectF(20, 990, 200, 40), QSizeF(800, 1000), true,
                      420}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnchoredDropdownLayout, PanelKeepsAnchorWidthAndStaysInsideTheOverlay)
{
    const AnchoredDropdownPlacement down{8, 300, false, 300};
    // Too wide for the space on the right: moved left until its right edge meets the overlay's.
    EXPECT_EQ(AnchoredDropdownLayout::panelRect(QRectF(600, 100, 300, 40), down, 120, 800),
              QRectF(500, 148, 300, 120));
    // Wider than the overlay: never past the left edge.
    const AnchoredDropdownPlacement wide{8, 300, false, 900};
    EXPECT_EQ(AnchoredDropdownLayout::panelRect(QRectF(50, 100, 900, 40), wide, 500, 800).left(),
              0);
    // Upward: the panel ends 8 above the anchor, as tall as its content up to the maximum.
    const AnchoredDropdownPlacement up{8, 420, true, 200};
    EXPECT_EQ(AnchoredDropdownLayout::panelRect(QRectF(20, 860, 200, 40), up, 1000, 800),
              QRectF(20, 432, 200, 420));
}

TEST(AppAnchoredDropdownEntryResolver, LabelsAndCoercion)
{
    const QList<AppAnchoredDropdownEntry<int>> entries{{1, "One"}, {2, "Two"}, {2, "Deux"}};
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::labelFor(entries, 2), "Two");
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::labelFor(entries, 9), "One");
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::labelFor(QList<AppAnchoredDropdownEntry<int>>{}, 1),
              "");
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::coerceValue(entries, 1, 2), 2);
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::coerceValue(entries, 1, 9), 1);
    EXPECT_EQ(AppAnchoredDropdownEntryResolver::coerceValue(QList<AppAnchoredDropdownEntry<int>>{},
                                                            1, 9),
              9);
}

TEST(AppAnchoredPopover, NothingIsEverOpen)
{
    EXPECT_FALSE(AppAnchoredPopover::hasAnyOpen());
    EXPECT_FALSE(AppAnchoredPopover::dismissAnyOpen());
}

TEST(NextListIndexByDelta, ClampsWithoutWrapping)
{
    EXPECT_EQ(nextListIndexByDelta(std::nullopt, 1, 0), std::nullopt);
    EXPECT_EQ(nextListIndexByDelta(std::nullopt, -1, 5), 0);
    EXPECT_EQ(nextListIndexByDelta(4, 1, 5), 4);
    EXPECT_EQ(nextListIndexByDelta(0, -1, 5), 0);
    EXPECT_EQ(nextListIndexByDelta(2, 1, 5), 3);
}

TEST(PickerListFocusController, StartsByProfileAndKeepsTheHighlightInsideTheList)
{
    PickerListFocusController overlay(PickerInteractionProfile::desktopOverlay);
    PickerListFocusController sheet(PickerInteractionProfile::touchSheet);
    EXPECT_EQ(overlay.focusedIndex(), 0);
    EXPECT_EQ(sheet.focusedIndex(), std::nullopt);

    EXPECT_TRUE(sheet.onKeyboardNavigateDelta(1, 5)); // no highlight: row 0
    EXPECT_EQ(sheet.focusedIndex(), 0);
    EXPECT_FALSE(overlay.onKeyboardNavigateToStart(5)); // already on the first row
    EXPECT_TRUE(overlay.onKeyboardNavigateToEnd(5));
    EXPECT_FALSE(overlay.onKeyboardNavigateDelta(1, 5)); // Arrow Down on the last row
    EXPECT_EQ(overlay.focusedIndex(), 4);

    EXPECT_TRUE(overlay.clampToLength(3));
    EXPECT_EQ(overlay.focusedIndex(), 2);
    EXPECT_TRUE(overlay.clampToLength(0));
    EXPECT_EQ(overlay.focusedIndex(), std::nullopt);
    EXPECT_FALSE(overlay.clampToLength(4)); // a missing highlight stays missing

    // Filter changes: the overlay picker goes back to row 0, the sheet keeps its row.
    EXPECT_TRUE(overlay.onFilterChanged(4, true));
    EXPECT_EQ(overlay.focusedIndex(), 0);
    sheet.onKeyboardNavigateToEnd(9);
    EXPECT_FALSE(sheet.onFilterChanged(3, false));
    EXPECT_TRUE(sheet.clampToLength(3));
    EXPECT_EQ(sheet.focusedIndex(), 2);
    EXPECT_FALSE(sheet.alignInitialFocus(7, 3)); // clamped onto the row it already has
    EXPECT_TRUE(sheet.alignInitialFocus(0, 3));
    EXPECT_EQ(sheet.focusedIndex(), 0);
    EXPECT_EQ(sheet.modality(), PickerInputModality::keyboard);
}

TEST(PickerListFocusController, RestingMouseDoesNotTakeTheHighlightAfterAKey)
{
    PickerListFocusController c;
    EXPECT_TRUE(c.onPointerEnterRow(3, 10)); // the mouse drives the highlight
    EXPECT_EQ(c.modality(), PickerInputModality::pointer);
    EXPECT_TRUE(c.onKeyboardNavigateDelta(1, 10));
    EXPECT_EQ(c.focusedIndex(), 4);
    EXPECT_TRUE(c.suppressHoverUntilPointerMoves());

    // Resting, then nudged by less than 2 pixels: the key's row keeps the highlight.
    EXPECT_FALSE(c.onPointerMove(QPointF(100, 100)));
    EXPECT_FALSE(c.onPointerEnterRow(3, 10));
    EXPECT_FALSE(c.onPointerMove(QPointF(101.9, 100)));
    EXPECT_FALSE(c.onPointerEnterRow(3, 10));
    EXPECT_EQ(c.focusedIndex(), 4);
    // 2 pixels: the mouse takes over again.
    EXPECT_TRUE(c.onPointerMove(QPointF(101.9, 102)));
    EXPECT_TRUE(c.onPointerEnterRow(3, 10));
    EXPECT_EQ(c.focusedIndex(), 3);
}

TEST(PickerListFocusController, ScrollingDefersHoverUntilIdle)
{
    PickerListFocusController c;
    c.onPointerEnterRow(2, 10);
    c.onListUserScrollActivity();
    EXPECT_FALSE(c.onPointerEnterRow(5, 10)); // rows passing under a resting mouse
    EXPECT_EQ(c.focusedIndex(), 2);
    EXPECT_TRUE(c.onListUserScrollIdle(10));
    EXPECT_EQ(c.focusedIndex(), 5);
    EXPECT_FALSE(c.onListUserScrollIdle(10)); // no scroll running

    // The mouse left the list during the scroll: cleared when it ends.
    c.onListUserScrollActivity();
    EXPECT_FALSE(c.onListPointerExit());
    EXPECT_TRUE(c.onListUserScrollIdle(10));
    EXPECT_EQ(c.focusedIndex(), std::nullopt);

    // In keyboard modality a deferred change is dropped.
    c.onKeyboardNavigateToStart(10);
    c.onListUserScrollActivity();
    c.onPointerEnterRow(6, 10);
    EXPECT_FALSE(c.onListUserScrollIdle(10));
    EXPECT_EQ(c.focusedIndex(), 0);
}

TEST(PickerSearchQueryHistory, CommitsNewestFirstAndBrowsesWithACursor)
{
    PickerSearchQueryHistory history;
    history.commit("a");
    history.commit(" b ");
    history.commit("a");
    history.commit("   ");
    EXPECT_EQ(history.history(), QStringList({"a", "b"}));

    QString text = "a";
    PickerFilterSearchHistoryHandle handle(
        history, [&] { return text; }, [&](const QString& t) { text = t; });
    // Alt+Up three times: "a", "b", then nothing (the text stays, the browse resets).
    EXPECT_TRUE(handle.navigateHistory(true));
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(handle.navigateHistory(true));
    EXPECT_EQ(text, "b");
    EXPECT_FALSE(handle.navigateHistory(true));
    EXPECT_EQ(text, "b");
    EXPECT_TRUE(handle.navigateHistory(true));
    EXPECT_EQ(text, "a");

    // Newer from the newest ends the browse.
    EXPECT_FALSE(handle.navigateHistory(false));
    EXPECT_EQ(history.cursor(), std::nullopt);
    EXPECT_EQ(history.moveNewer(), std::nullopt);
}

TEST(PickerFilterSearchHistoryHandle, TypingResetsTheBrowseButHistoryWritesDoNot)
{
    PickerSearchQueryHistory history;
    history.commit("x");
    history.commit("y");
    QString text;
    PickerFilterSearchHistoryHandle* self = nullptr;
    PickerFilterSearchHistoryHandle handle(
        history, [&] { return text; },
        [&](const QString& t) {
            text = t;
            self->onTextEditedByUser(); // the field reports every change
        });
    self = &handle;
    handle.navigateHistory(true);
    EXPECT_EQ(history.cursor(), 0);
    handle.onTextEditedByUser();
    EXPECT_EQ(history.cursor(), std::nullopt);

    // A failing write leaves the flag cleared.
    PickerFilterSearchHistoryHandle failing(
        history, [] { return QString(); },
        [](const QString&) { throw std::runtime_error("gone"); });
    EXPECT_THROW(failing.navigateHistory(true), std::runtime_error);
    EXPECT_FALSE(failing.isApplyingHistory());

    text = "  z ";
    handle.commitIfNonEmpty();
    EXPECT_EQ(history.history().first(), "z");
}

TEST(ListKeyboardSelectionScrollGate, ConsumesOnce)
{
    ListKeyboardSelectionScrollGate gate;
    EXPECT_FALSE(gate.consume());
    gate.setPending();
    EXPECT_TRUE(gate.consume());
    EXPECT_FALSE(gate.consume());
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    PickerKeyAction action;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PickerKeyMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PickerKeyMapTest, MapsTheSharedKeys)
{
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
    EXPECT_EQ(PickerKeyMap::actionFor(event), c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PickerKeyMapTest,
    ::testing::Values(
        KeyCase{"down", Qt::Key_Down, Qt::NoModifier, PickerKeyAction::moveDown},
        KeyCase{"up", Qt::Key_Up, Qt::NoModifier, PickerKeyAction::moveUp},
        KeyCase{"home", Qt::Key_Home, Qt::NoModifier, PickerKeyAction::toStart},
        KeyCase{"ctrlUp", Qt::Key_Up, Qt::ControlModifier, PickerKeyAction::toStart},
        KeyCase{"end", Qt::Key_End, Qt::NoModifier, PickerKeyAction::toEnd},
        KeyCase{"metaDown", Qt::Key_Down, Qt::MetaModifier, PickerKeyAction::toEnd},
        KeyCase{"altUp", Qt::Key_Up, Qt::AltModifier, PickerKeyAction::historyOlder},
        KeyCase{"altDown", Qt::Key_Down, Qt::AltModifier, PickerKeyAction::historyNewer},
        KeyCase{"enter", Qt::Key_Return, Qt::NoModifier, PickerKeyAction::take},
        KeyCase{"keypadEnter", Qt::Key_Enter, Qt::KeypadModifier, PickerKeyAction::take},
        KeyCase{"escape", Qt::Key_Escape, Qt::NoModifier, PickerKeyAction::close},
        KeyCase{"shiftDown", Qt::Key_Down, Qt::ShiftModifier, PickerKeyAction::none},
        KeyCase{"letter", Qt::Key_A, Qt::NoModifier, PickerKeyAction::none}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
