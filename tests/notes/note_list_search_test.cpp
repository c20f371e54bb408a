// The note list search field's rules: the key table, the highlight and range functions, and
// the history walk through the search interaction.

#include "fake_note_core.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_interaction.h"
#include "test_printers.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace mirt::notes;
using mirt::testing::rowsOf;
using Index = std::optional<qsizetype>;
using Action = NoteListSearchKeyAction;

namespace {

using ::PrintTo;

// One key event and the action it should map to. `keyDown` is false for a release, and `name`
// becomes part of the test name, so it may hold only letters, digits and underscores.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool keyDown;
    bool focused;
    Action expected;
};

class NoteListSearchKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NoteListSearchKeyTest, MapsTheKey)
{
    const KeyCase& row = GetParam();
    EXPECT_EQ(noteListSearchKeyAction(row.key, row.modifiers, row.keyDown, row.focused),
              row.expected);
}

// Alt is decided before the other modifiers, so Alt with Meta and Up still walks the history.
// Control and Meta act alike and jump to the first or last row, while a bare arrow moves by one.
// The keypad's Enter is a separate Qt key and is ignored, unlike Return. The last two rows use
// keys that are mapped elsewhere in the table, to show that a release or a field without focus is
// enough to ignore them.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListSearchKeyTest,
    ::testing::Values(
        KeyCase{"escape", Qt::Key_Escape, {}, true, true, Action::clearSearch},
        KeyCase{"enter", Qt::Key_Return, {}, true, true, Action::submit},
        KeyCase{"keypad_enter_is_another_key", Qt::Key_Enter, Qt::KeypadModifier, true, true,
                Action::ignored},
        KeyCase{"alt_up", Qt::Key_Up, Qt::AltModifier, true, true, Action::historyOlder},
        KeyCase{"alt_down", Qt::Key_Down, Qt::AltModifier, true, true, Action::historyNewer},
        KeyCase{"alt_wins_over_meta", Qt::Key_Up, Qt::AltModifier | Qt::MetaModifier, true, true,
                Action::historyOlder},
        KeyCase{"control_up", Qt::Key_Up, Qt::ControlModifier, true, true, Action::firstRow},
        KeyCase{"meta_down", Qt::Key_Down, Qt::MetaModifier, true, true, Action::lastRow},
        KeyCase{"up", Qt::Key_Up, {}, true, true, Action::previousRow},
        KeyCase{"down", Qt::Key_Down, {}, true, true, Action::nextRow},
        KeyCase{"other_key", Qt::Key_A, {}, true, true, Action::ignored},
        KeyCase{"key_up_event", Qt::Key_Escape, {}, false, true, Action::ignored},
        KeyCase{"field_without_focus", Qt::Key_Down, {}, true, false, Action::ignored}),
    [](const auto& info) { return std::string(info.param.name); });

// `current` is empty when no row is highlighted; only then does `edge`, the viewport row to start
// from, matter. An empty `edge` stands for a list that has no layout yet.
struct HighlightCase {
    const char* name;
    Index current;
    qsizetype count;
    bool isUp;
    Index edge;
    qsizetype expected;
};

class NextArrowHighlightTest : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(NextArrowHighlightTest, MovesOneRowWithoutWrapping)
{
    const HighlightCase& row = GetParam();
    EXPECT_EQ(nextArrowHighlightIndex(row.current, row.count, row.isUp, row.edge), row.expected);
}

// Without a highlight the edge row itself is taken, limited to the rows that exist: edge 17 in a
// list of 5 gives row 4. Without an edge, Up starts at the last row and Down at the first. From an
// existing highlight the step is one row and stops at the ends, so row 4 of 5 stays on Down, and
// row 0 stays on Up even though an edge of 3 is supplied.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextArrowHighlightTest,
    ::testing::Values(
        HighlightCase{"up_from_the_viewport_takes_its_last_row", std::nullopt, 40, true, 17, 17},
        HighlightCase{"down_from_the_viewport_takes_its_first_row", std::nullopt, 40, false, 10,
                      10},
        HighlightCase{"edge_beyond_the_rows_is_clamped", std::nullopt, 5, true, 17, 4},
        HighlightCase{"no_layout_up_takes_the_last_row", std::nullopt, 5, true, std::nullopt, 4},
        HighlightCase{"no_layout_down_takes_the_first_row", std::nullopt, 5, false, std::nullopt,
                      0},
        HighlightCase{"up_from_a_row", 3, 5, true, std::nullopt, 2},
        HighlightCase{"down_on_the_last_row_stays", 4, 5, false, std::nullopt, 4},
        HighlightCase{"up_on_row_0_stays", 0, 5, true, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoteListSearchRowsTest, RangeAndAnchor)
{
    // The ids are r0 to r9, so each expected id shows its own index.
    const NoteRows rows(rowsOf("r", 10));
    // The two ends may come in either order; 7 and 3 still give the rows from r3 to r7 in list
    // order.
    EXPECT_EQ(noteIdsInInclusiveRange(7, rows, 3), QStringList({"r3", "r4", "r5", "r6", "r7"}));
    // Ends outside the list are cut to it: 40 becomes 9 here, and -2 becomes 0 in the next check.
    EXPECT_EQ(noteIdsInInclusiveRange(8, rows, 40), QStringList({"r8", "r9"}));
    EXPECT_EQ(noteIdsInInclusiveRange(-2, rows, 0), QStringList({"r0"}));
    EXPECT_TRUE(noteIdsInInclusiveRange(0, NoteRows(), 3).isEmpty());

    EXPECT_EQ(resolveAnchorIndex(QStringLiteral("r6"), rows), Index(6));
    // An id that is not among the rows gives no index rather than a fallback row.
    EXPECT_EQ(resolveAnchorIndex(QStringLiteral("zz"), rows), std::nullopt);
    EXPECT_EQ(resolveAnchorIndex(QStringLiteral(""), rows), std::nullopt);
    EXPECT_EQ(resolveAnchorIndex(std::nullopt, rows), std::nullopt);
}

// A search field and list view reduced to what the interaction reaches.
class SearchInteractionTest : public ::testing::Test {
protected:
    NoteListSearchSessionNotifier session;
    QString text;
    QStringList applied;
    Index highlight;
    QStringList opened;
    NoteRows rows{rowsOf("r", 20)};
    // Declared last because it takes `session` by reference and its callbacks reach the other
    // members through `this`. The viewport edges are fixed at 17 for Up and 10 for Down, so a test
    // can tell which one was asked for.
    NoteListSearchInteraction interaction{
        session, NoteListSearchInteraction::Callbacks{
                     .readText = [this] { return text; },
                     .writeText =
                         [this](const QString& value) {
                             // Writing the field reports an edit, just as typing does. The
                             // interaction must tell its own write from the user's, because an
                             // edit by the user ends the history walk and each step would
                             // otherwise cancel the walk it belongs to.
                             text = value;
                             interaction.onSearchTextEditedByUser();
                         },
                     .applyQueryFromHistory = [this](const QString& query) { applied << query; },
                     .setHighlight = [this](Index index) { highlight = index; },
                     .openNoteAt =
                         [this](qsizetype index, bool keepFocus, bool keepListNav) {
                             // The flags are recorded as 1 or 0, so "19 1 0" means row 19 with
                             // `keepFocus` set and `keepListNav` not set.
                             opened << QStringLiteral("%1 %2 %3")
                                           .arg(index)
                                           .arg(keepFocus)
                                           .arg(keepListNav);
                         },
                     .clearSearchKeepFocus = [this] { text.clear(); },
                     .readRows = [this] { return rows; },
                     .readHighlight = [this] { return highlight; },
                     .readViewportEdge = [](bool isUp) { return Index(isUp ? 17 : 10); }}};

    // Returns what the interaction reports for the key: true for Escape, false for a key it has no
    // action for.
    bool press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return interaction.handleSearchKeyEvent(event, true);
    }
    // Assigning `text` notifies nobody, so the edit is reported by hand before Return is pressed.
    void typeAndSubmit(const QString& query)
    {
        text = query;
        interaction.onSearchTextEditedByUser();
        press(Qt::Key_Return);
    }
};

// Five presses over three entries: the first three go back to the oldest, the fourth finds nothing
// older and leaves the text alone, and the fifth begins again at the newest.
TEST_F(SearchInteractionTest, AltUpWalksBackAndStartsOverPastTheOldest)
{
    typeAndSubmit("oldest");
    typeAndSubmit("middle");
    typeAndSubmit("newest");
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_Up, Qt::AltModifier);
        shown << text;
    }
    EXPECT_EQ(shown, QStringList({"newest", "middle", "oldest", "oldest", "newest"}));
    // One entry fewer than the presses, because the fourth press applies no query.
    EXPECT_EQ(applied, QStringList({"newest", "middle", "oldest", "newest"}));
}

// The first Alt+Down comes before any walk and must leave "two" in place. After two steps back to
// "one", typing ends the walk, so the next Alt+Up starts from the newest entry, "two", instead of
// continuing from the oldest.
TEST_F(SearchInteractionTest, TypingEndsTheWalkAndAltDownWithoutWalkDoesNothing)
{
    typeAndSubmit("one");
    typeAndSubmit("two");
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(text, "two");
    press(Qt::Key_Up, Qt::AltModifier);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(text, "one");
    text = "typed";
    interaction.onSearchTextEditedByUser();
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(text, "two");
}

// A highlighted row takes precedence: Return opens it and the typed query is not added to the
// history.
TEST_F(SearchInteractionTest, EnterOpensTheHighlightedRowOrStoresTheText)
{
    highlight = 19;
    typeAndSubmit("query");
    EXPECT_EQ(opened, QStringList({"19 1 0"}));
    EXPECT_TRUE(session.state().entries.isEmpty());

    highlight.reset();
    // Text of spaces only is not stored, while "  kept " is stored without its surrounding spaces.
    typeAndSubmit("   ");
    EXPECT_TRUE(session.state().entries.isEmpty());
    typeAndSubmit("  kept ");
    EXPECT_EQ(session.state().entries, QStringList({"kept"}));
}

// With no highlight the first arrow lands on the viewport edge, 17 for Up and 10 for Down.
// Control+Down and Meta+Up then go to the ends of the 20 rows, 19 and 0.
TEST_F(SearchInteractionTest, ArrowsMoveTheHighlight)
{
    press(Qt::Key_Up);
    EXPECT_EQ(highlight, Index(17));
    highlight.reset();
    press(Qt::Key_Down);
    EXPECT_EQ(highlight, Index(10));
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(highlight, Index(19));
    press(Qt::Key_Up, Qt::MetaModifier);
    EXPECT_EQ(highlight, Index(0));
    // With no rows left, an arrow clears the old highlight of 0 instead of keeping an index that
    // points at nothing.
    rows = NoteRows();
    press(Qt::Key_Down);
    EXPECT_EQ(highlight, std::nullopt);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(press(Qt::Key_A));
}

// Two triggers in a row must both be signalled; a notifier that stayed silent when its value had
// not changed would lose the second request.
TEST(NoteListSearchFocusRequestTest, EveryTriggerIsAChange)
{
    NoteListSearchFocusRequestNotifier request;
    int changes = 0;
    // A lambda connected without a context object runs directly inside the emitting call, so the
    // count is up to date when it is checked, without an event loop.
    QObject::connect(&request, &NoteListSearchFocusRequestNotifier::changed, [&] { ++changes; });
    request.trigger();
    request.trigger();
    EXPECT_EQ(changes, 2);
}

} // namespace
