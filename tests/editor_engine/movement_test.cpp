/*
 * Runs caret and selection moves on small marked documents and compares the rendered document
 * after every move. The parameterized suites share one test body and differ in their rows: word
 * moves, line and page moves, arrows, and whole-line selection. The single tests below them bind a
 * fake field or compare selections directly, for what the markers cannot show. The last suite
 * needs no controller and checks the word boundary search on a plain string and a column.
 */
#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_word_boundary.h"
#include "fake_code_field.h"
#include "marked_controller.h"
#include "marked_text.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

using Operation = std::function<void(CodeLineEditingController&)>;

// One row of the caret suites. The operation runs as many times as expected has entries, so a row
// with two strings also fixes what a repetition does.
struct MoveCase {
    const char* name;
    QString start;
    Operation operation;
    QStringList expected; // after each repetition of the operation
};

class CaretMovementTest : public ::testing::TestWithParam<MoveCase> {};

// One controller serves the whole row, so each expected document is the start of the next step.
TEST_P(CaretMovementTest, MovesTheCaret)
{
    auto controller = controllerFor(GetParam().start);
    const QString text = controller->text();
    for (const QString& expected : GetParam().expected) {
        GetParam().operation(*controller);
        EXPECT_EQ(rendered(*controller), expected);
    }
    // A caret move must leave the text as it was; the rendered comparison alone would mix text and
    // markers.
    EXPECT_EQ(controller->text(), text);
}

const Operation wordBack = [](auto& c) { c.moveCursorToWordBoundaryBackward(); };
const Operation wordForward = [](auto& c) { c.moveCursorToWordBoundaryForward(); };
const Operation lineStart = [](auto& c) { c.moveCursorToLineStart(); };

// Backward, "abc.def" stops at columns 4, 3 and 0, because the dot is a run of its own. From
// column 0 a single step goes up to the end of "ab cd" and on to the start of "cd". Forward,
// spaces at a line's end are one stop, and the next step enters the following line and passes "xy"
// as well. Punctuation takes the spaces after it, so "a.  b" stops at 1, 4 and 5. A selection is
// dropped and the move starts from its extent.
INSTANTIATE_TEST_SUITE_P(
    Words, CaretMovementTest,
    ::testing::Values(
        MoveCase{"backward_over_word_and_stop",
                 u"abc.def|"_qs,
                 wordBack,
                 {u"abc.|def"_qs, u"abc|.def"_qs, u"|abc.def"_qs}},
        MoveCase{"backward_stops_after_an_opening_bracket", u"(word|"_qs, wordBack, {u"(|word"_qs}},
        MoveCase{"backward_from_column_zero_goes_up_first",
                 u"ab cd\n|x"_qs,
                 wordBack,
                 {u"ab |cd\nx"_qs}},
        MoveCase{"forward_over_trailing_spaces_then_next_line",
                 u"ab|   \nxy z"_qs,
                 wordForward,
                 {u"ab   |\nxy z"_qs, u"ab   \nxy| z"_qs}},
        MoveCase{"forward_punctuation_takes_its_spaces",
                 u"|a.  b"_qs,
                 wordForward,
                 {u"a|.  b"_qs, u"a.  |b"_qs, u"a.  b|"_qs}},
        MoveCase{"forward_at_the_document_end_stays", u"ab|"_qs, wordForward, {u"ab|"_qs}},
        MoveCase{"forward_from_a_selection_starts_at_its_extent",
                 u"^ab| cd"_qs,
                 wordForward,
                 {u"ab cd|"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

// The line start toggles between the end of the indentation and column 0: with four spaces, a
// caret at column 3 goes to 4, then 0, then 4. The extending form goes straight to column 0 and
// stays there when repeated, with the base still at column 3. The other extending rows likewise
// move just the extent, on either side of the base.
INSTANTIATE_TEST_SUITE_P(
    Lines, CaretMovementTest,
    ::testing::Values(MoveCase{"line_start_toggles",
                               u"   | a"_qs,
                               lineStart,
                               {u"    |a"_qs, u"|    a"_qs, u"    |a"_qs}},
                      MoveCase{"line_end",
                               u"a|bc\nd"_qs,
                               [](auto& c) { c.moveCursorToLineEnd(); },
                               {u"abc|\nd"_qs}},
                      MoveCase{"page_start_and_end",
                               u"ab\nc|d\nef"_qs,
                               [](auto& c) {
                                   // The row sees the position after both calls, so the expected
                                   // string is the result of the move to the start, whatever place
                                   // the first call left.
                                   c.moveCursorToPageEnd();
                                   c.moveCursorToPageStart();
                               },
                               {u"|ab\ncd\nef"_qs}},
                      MoveCase{"extend_to_line_start_has_no_toggle",
                               u"  a|b"_qs,
                               [](auto& c) { c.extendSelectionToLineStart(); },
                               {u"|  a^b"_qs, u"|  a^b"_qs}},
                      MoveCase{"extend_to_page_end",
                               u"a|b\ncd"_qs,
                               [](auto& c) { c.extendSelectionToPageEnd(); },
                               {u"a^b\ncd|"_qs}},
                      MoveCase{"extend_by_words_keeps_the_base",
                               u"ab |cd ef"_qs,
                               [](auto& c) { c.extendSelectionToWordBoundaryForward(); },
                               {u"ab ^cd| ef"_qs, u"ab ^cd ef|"_qs}},
                      MoveCase{"extend_by_words_backward",
                               u"ab cd|"_qs,
                               [](auto& c) { c.extendSelectionToWordBoundaryBackward(); },
                               {u"ab |cd^"_qs, u"|ab cd^"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

// No field is bound here, so up and down work on document lines. Left and right on a selection go
// to its start or end and no further. The emoji takes two UTF-16 units, so the caret goes from
// column 3 to 1 and does not stop inside the pair. Going up from column 3 to the one-character
// line "a" clamps to column 1, and a further step up goes to the document start.
INSTANTIATE_TEST_SUITE_P(
    Arrows, CaretMovementTest,
    ::testing::Values(MoveCase{"right_collapses_a_selection_at_its_end",
                               u"a\nb^c\nd\nef|g\nh"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::right); },
                               {u"a\nbc\nd\nef|g\nh"_qs}},
                      MoveCase{"left_collapses_a_selection_at_its_start",
                               u"a\nb^c\nd\nef|g"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::left); },
                               {u"a\nb|c\nd\nefg"_qs}},
                      MoveCase{"left_crosses_lines",
                               u"ab\n|c"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::left); },
                               {u"ab|\nc"_qs}},
                      MoveCase{"left_over_an_emoji",
                               u"a\U0001F600|"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::left); },
                               {u"a|\U0001F600"_qs}},
                      MoveCase{"up_from_line_zero_goes_to_the_start",
                               u"ab|c\nd"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::up); },
                               {u"|abc\nd"_qs}},
                      MoveCase{"up_clamps_the_column",
                               u"a\nbcd|"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::up); },
                               {u"a|\nbcd"_qs, u"|a\nbcd"_qs}},
                      MoveCase{"down_on_the_last_line_goes_to_its_end",
                               u"a\nb|cd"_qs,
                               [](auto& c) { c.moveCursor(AxisDirection::down); },
                               {u"a\nbcd|"_qs}},
                      MoveCase{"extend_down",
                               u"a|bc\nd"_qs,
                               [](auto& c) { c.extendSelection(AxisDirection::down); },
                               {u"a^bc\nd|"_qs, u"a^bc\nd|"_qs}},
                      MoveCase{"extend_left_across_lines",
                               u"ab\n|c"_qs,
                               [](auto& c) { c.extendSelection(AxisDirection::left); },
                               {u"ab|\n^c"_qs, u"a|b\n^c"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Selecting, CaretMovementTest,
    ::testing::Values(
        MoveCase{"select_lines_backward",
                 u"|0\n1\n2\n3\n4\n55\n6"_qs,
                 [](auto& c) { c.selectLines(5, 2); },
                 {u"0\n1\n|2\n3\n4\n55^\n6"_qs}},
        MoveCase{"select_line_past_the_end_does_nothing",
                 u"|0\n1"_qs,
                 [](auto& c) { c.selectLine(2); },
                 {u"|0\n1"_qs}},
        MoveCase{
            "select_line", u"0\n1|1\n2"_qs, [](auto& c) { c.selectLine(1); }, {u"0\n^11|\n2"_qs}},
        MoveCase{"select_all", u"a|b\ncd"_qs, [](auto& c) { c.selectAll(); }, {u"^ab\ncd|"_qs}},
        MoveCase{
            "select_all_of_nothing_is_a_caret", u"|"_qs, [](auto& c) { c.selectAll(); }, {u"|"_qs}},
        MoveCase{"cancel_collapses_at_the_extent",
                 u"a^bc|d"_qs,
                 [](auto& c) { c.cancelSelection(); },
                 {u"abc|d"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

// The markers show no affinity, so the selections themselves are compared. A step right from
// column 0 arrives at column 1 upstream.
TEST(CaretMovementTest, RightMovesUpstreamThenLeftTogglesAffinityInPlace)
{
    auto controller = controllerFor(u"|ab"_qs);
    controller->moveCursor(AxisDirection::right);
    EXPECT_EQ(controller->selection(),
              CodeLineSelection::fromPosition({0, 1, TextAffinity::upstream}));
    // With the affinity set to downstream at column 1, the step left changes it to upstream and
    // keeps the column.
    controller->setSelection(
        controller->selection().copyWith(std::nullopt, std::nullopt, TextAffinity::downstream));
    controller->moveCursor(AxisDirection::left);
    EXPECT_EQ(controller->selection(),
              CodeLineSelection::fromPosition({0, 1, TextAffinity::upstream}));
    controller->setSelection(
        controller->selection().copyWith(std::nullopt, std::nullopt, TextAffinity::downstream));
    controller->moveCursor(AxisDirection::right);
    EXPECT_EQ(controller->selection(),
              CodeLineSelection::fromPosition({0, 1, TextAffinity::downstream}));
}

TEST(CaretMovementTest, VerticalMovesAskTheBoundFieldFirst)
{
    auto controller = controllerFor(u"abc\nd|ef\nghi"_qs);
    auto key = std::make_shared<CodeEditorKey>();
    FakeCodeField field;
    key->setField(&field);
    controller->bindEditor(key);
    field.down = CodeLinePosition{1, 3, TextAffinity::upstream};
    controller->moveCursor(AxisDirection::down);
    EXPECT_EQ(controller->selection(),
              CodeLineSelection::fromPosition({1, 3, TextAffinity::upstream}));
    // The field has no row above: the line-based fall-back applies.
    controller->moveCursor(AxisDirection::up);
    EXPECT_EQ(rendered(*controller), u"abc|\ndef\nghi"_qs);
    // Moving with a bound field must also have left requests in visible.
    EXPECT_FALSE(field.visible.empty());
}

// Counts the entries in visible over four calls, of which just one may add an entry. The word move
// starts at the document end and has nowhere to go.
TEST(CaretMovementTest, DocumentEndWordMoveMakesNoScrollRequest)
{
    auto controller = controllerFor(u"ab|"_qs);
    auto key = std::make_shared<CodeEditorKey>();
    FakeCodeField field;
    key->setField(&field);
    controller->bindEditor(key);
    controller->moveCursorToWordBoundaryForward();
    // This adds no entry either. It is here to give the first cancel a selection to collapse; the
    // second cancel then finds a plain caret.
    controller->selectAll();
    controller->cancelSelection();
    controller->cancelSelection();
    EXPECT_EQ(field.visible.size(), 1u); // only the first cancel, which collapsed something
}

TEST(CaretMovementTest, PageDownChangesNothing)
{
    auto controller = controllerFor(u"a\n|b"_qs);
    controller->moveCursorToPageDown();
    controller->moveCursorToPageUp();
    EXPECT_EQ(rendered(*controller), u"a\n|b"_qs);
}

// Both results are columns searched from the same starting column, one in each direction.
struct BoundaryCase {
    const char* name;
    QString text;
    int column;
    int forward;
    int backward;
};

class WordBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(WordBoundaryTest, FindsBothBoundaries)
{
    EXPECT_EQ(CodeWordBoundary::forward(GetParam().text, GetParam().column), GetParam().forward);
    EXPECT_EQ(CodeWordBoundary::backward(GetParam().text, GetParam().column), GetParam().backward);
}

// From column 2 of "hello world" the word ends at 5, before the space. In "a_b" the search from 0
// stops at 1, at the underscore. The two accented letters form one run after "ab", so column 2 is
// a boundary between them and leads to 4 and 0. With "ab   cd" at column 5, going backward passes
// the three spaces and the word before them in one search.
INSTANTIATE_TEST_SUITE_P(
    Words, WordBoundaryTest,
    ::testing::Values(BoundaryCase{"inside_a_word", u"hello world"_qs, 2, 5, 0},
                      BoundaryCase{"underscore_is_not_a_word_character", u"a_b"_qs, 0, 1, 0},
                      BoundaryCase{"only_spaces_left", u"ab   "_qs, 2, 5, 0},
                      BoundaryCase{"non_ascii_is_punctuation", u"ab\u00E9\u00E9"_qs, 2, 4, 0},
                      BoundaryCase{"spaces_before_the_caret", u"ab   cd"_qs, 5, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
