/*
 * Checks the operations that split, indent, move and swap lines or characters, with text and
 * selection compared as one marked string. Each table row applies one operation once to a fresh
 * controller. The single tests then cover what a row cannot state: the onNewLine hook passed in
 * through the options, listener calls, folded lines and the number of undo steps.
 */
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "marked_controller.h"
#include "marked_text.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

using Operation = std::function<void(CodeLineEditingController&)>;

struct StructureCase {
    const char* name;
    QString start;
    Operation operation;
    QString expected;
};

class LineStructureTest : public ::testing::TestWithParam<StructureCase> {};

// The history was cleared and the selection set by controllerFor, so the operation is the first
// change the controller sees.
TEST_P(LineStructureTest, ChangesTheLines)
{
    auto controller = controllerFor(GetParam().start);
    GetParam().operation(*controller);
    EXPECT_EQ(rendered(*controller), GetParam().expected);
}

const Operation enter = [](auto& c) { c.applyNewLine(); };
const Operation tab = [](auto& c) { c.applyIndent(); };
const Operation shiftTab = [](auto& c) { c.applyOutdent(); };
const Operation transpose = [](auto& c) { c.transposeCharacters(); };

// A new line repeats the spaces at the start of the old one. Between a bracket pair it opens two
// lines: after "    f(" the middle line gets 4 + 2 = 6 spaces and the closing one 4. With spaces
// around the caret, those before it stay on the first line and those after it stay in front of the
// brace. Inside the indentation only the part before the caret is repeated. A selection is removed
// before the line is split.
INSTANTIATE_TEST_SUITE_P(
    NewLine, LineStructureTest,
    ::testing::Values(StructureCase{"between_parentheses_opens_a_middle_line", u"    f(|)"_qs,
                                    enter, u"    f(\n      |\n    )"_qs},
                      StructureCase{"brace_with_spaces_around_the_caret", u"x {  |  }"_qs, enter,
                                    u"x {  \n  |\n  }"_qs},
                      StructureCase{"angle_brackets_are_no_pair", u"<|>"_qs, enter, u"<\n|>"_qs},
                      StructureCase{"keeps_the_indentation", u"  ab|cd"_qs, enter,
                                    u"  ab\n  |cd"_qs},
                      StructureCase{"inside_the_indentation_keeps_what_is_before", u" | x"_qs,
                                    enter, u" \n | x"_qs},
                      StructureCase{"tabs_are_not_carried", u"\tab|"_qs, enter, u"\tab\n|"_qs},
                      StructureCase{"replaces_a_selection", u"a^bc\nde|f"_qs, enter, u"a\n|f"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// A caret goes to the next even column: one space at column 3, two at column 4. A selection inside
// one line is deleted first, so "a^bc|d" becomes a caret at column 1 and gets one space. Otherwise
// each selected line has its indentation raised to the next even width, here 0 to 2, 1 to 2 and 3
// to 4, except a last line that the selection touches at column 0. Selection columns past the
// indentation move with the text.
INSTANTIATE_TEST_SUITE_P(
    Indent, LineStructureTest,
    ::testing::Values(
        StructureCase{"caret_at_an_odd_column_gets_one_space", u"abc|d"_qs, tab, u"abc |d"_qs},
        StructureCase{"caret_at_an_even_column_gets_two", u"abcd|"_qs, tab, u"abcd  |"_qs},
        StructureCase{"partial_selection_is_replaced", u"a^bc|d"_qs, tab, u"a |d"_qs},
        StructureCase{"whole_line_stays_selected", u"^ abc|"_qs, tab, u"^  abc|"_qs},
        StructureCase{"lines_but_not_an_end_at_column_zero", u"0\n^a\n b\n   c\n|d"_qs, tab,
                      u"0\n^  a\n  b\n    c\n|d"_qs},
        StructureCase{"columns_after_text_move_with_it", u"a^b\nc|d"_qs, tab, u"  a^b\n  c|d"_qs},
        StructureCase{"columns_inside_indentation_stay", u" ^ a\n|b"_qs, tab, u" ^   a\n|b"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// The indentation drops to the next lower even width: 4 and 3 give 2, while 2 and 1 give 0. In the
// row with the caret at column 1 of four spaces, the two removed ones count as columns 2 and 3, so
// the caret stays.
INSTANTIATE_TEST_SUITE_P(
    Outdent, LineStructureTest,
    ::testing::Values(
        StructureCase{"three_spaces_leave_two", u"   a|"_qs, shiftTab, u"  a|"_qs},
        StructureCase{"four_spaces_leave_two", u"    a|"_qs, shiftTab, u"  a|"_qs},
        // Only spaces removed before the caret move it, counted from the end of the indentation.
        StructureCase{"caret_inside_the_indentation", u" |   a"_qs, shiftTab, u" | a"_qs},
        StructureCase{"caret_after_the_indentation", u"    a|"_qs, shiftTab, u"  a|"_qs},
        StructureCase{"several_lines", u"^  a\n b\n    c|"_qs, shiftTab, u"^a\nb\n  c|"_qs},
        StructureCase{"end_at_column_zero_is_left_alone", u"^  a\n|  b"_qs, shiftTab,
                      u"^a\n|  b"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike indenting, a move includes the line on which the selection ends at column 0: with "^a"
// and "|b" selected, both go below "c". The selection travels with its lines. At the first or last
// line the document stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Moves, LineStructureTest,
    ::testing::Values(StructureCase{"down", u"a\nb|\nc"_qs,
                                    [](auto& c) { c.moveSelectionLinesDown(); }, u"a\nc\nb|"_qs},
                      StructureCase{"down_takes_an_end_at_column_zero", u"^a\n|b\nc"_qs,
                                    [](auto& c) { c.moveSelectionLinesDown(); }, u"c\n^a\n|b"_qs},
                      StructureCase{"up", u"a\nb\n^c\nd|"_qs,
                                    [](auto& c) { c.moveSelectionLinesUp(); }, u"a\n^c\nd|\nb"_qs},
                      StructureCase{"last_line_down_stays", u"a\nb|"_qs,
                                    [](auto& c) { c.moveSelectionLinesDown(); }, u"a\nb|"_qs},
                      StructureCase{"first_line_up_stays", u"a|\nb"_qs,
                                    [](auto& c) { c.moveSelectionLinesUp(); }, u"a|\nb"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// At a line's end the two characters before the caret swap and the caret stays. Inside a line the
// characters on both sides swap and the caret steps past them, so "ab|cd" becomes "acb|d". At
// column 0, or after a line's single character, that character goes to the end of the line above.
// An empty line takes the last character from above instead. The emoji's two units move together,
// which takes the caret from column 3 to 4.
INSTANTIATE_TEST_SUITE_P(
    Transpose, LineStructureTest,
    ::testing::Values(
        StructureCase{"end_of_a_two_letter_line_swaps_them", u"ab|"_qs, transpose, u"ba|"_qs},
        StructureCase{"inside_a_line", u"ab|cd"_qs, transpose, u"acb|d"_qs},
        StructureCase{"column_zero_moves_the_first_character_up", u"ab\n|cd"_qs, transpose,
                      u"abc\n|d"_qs},
        StructureCase{"empty_line_takes_the_previous_last_character", u"ab\n|"_qs, transpose,
                      u"a\nb|"_qs},
        StructureCase{"one_character_line_moves_up", u"ab\nc|"_qs, transpose, u"abc\n|"_qs},
        StructureCase{"one_character_on_line_zero_stays", u"c|"_qs, transpose, u"c|"_qs},
        StructureCase{"document_start_does_nothing", u"|ab"_qs, transpose, u"|ab"_qs},
        StructureCase{"selection_does_nothing", u"^ab|"_qs, transpose, u"^ab|"_qs},
        StructureCase{"emoji_swaps_whole", u"a\U0001F600|b"_qs, transpose, u"ab\U0001F600|"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineStructureTest, NewLineHookGetsItsContextAndItsAnswerIsApplied)
{
    // The hook's context is copied out because it is compared after the call has returned.
    std::optional<NewLineContext> seen;
    CodeLineOptions options;
    options.onNewLine = [&](const NewLineContext& context) {
        seen = context;
        return NewLineResult{context.leadingSpaces, std::nullopt};
    };
    auto controller = controllerFor(u"x\n    ab|c"_qs, options);
    controller->applyNewLine();
    // ASSERT ends the test here if the hook never ran, before the empty optional is read.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, (NewLineContext{u"    ab"_qs, u"    "_qs, 2, 2}));
    EXPECT_EQ(rendered(*controller), u"x\n    ab\n    |c"_qs);
}

TEST(LineStructureTest, NewLineHookReplacesTheTextBeforeTheCaret)
{
    // As the note editor ends a list on Enter in an empty item.
    CodeLineOptions options;
    options.onNewLine = [](const NewLineContext& context) {
        // The second value replaces the text before the caret. On the first Enter the trimmed text
        // is "- item", so the new line starts with "  - ". On the second it is "-", so the dash
        // gives way to the two leading spaces and the new line gets those alone.
        if (context.textBeforeCursor.trimmed() == u"-"_qs)
            return NewLineResult{context.leadingSpaces, context.leadingSpaces};
        return NewLineResult{context.leadingSpaces + u"- "_qs, std::nullopt};
    };
    auto controller = controllerFor(u"  - item|"_qs, options);
    controller->applyNewLine();
    EXPECT_EQ(rendered(*controller), u"  - item\n  - |"_qs);
    controller->applyNewLine();
    EXPECT_EQ(rendered(*controller), u"  - item\n  \n  |"_qs);
}

TEST(LineStructureTest, NewLineHookStillGetsTheMiddleLineBetweenBrackets)
{
    CodeLineOptions options;
    options.onNewLine = [](const NewLineContext&) { return NewLineResult{u"> "_qs, std::nullopt}; };
    auto controller = controllerFor(u"[|]"_qs, options);
    controller->applyNewLine();
    // The hook's prefix stands in for the indentation on both new lines: the middle one has "> "
    // plus two spaces, the closing one "> " before the bracket.
    EXPECT_EQ(rendered(*controller), u"[\n>   |\n> ]"_qs);
}

TEST(LineStructureTest, OutdentWithoutIndentationNotifiesNobody)
{
    auto controller = controllerFor(u"a|\nb"_qs);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    controller->addListener(listener);
    controller->applyOutdent();
    controller->selectAll();
    // Selecting all may call the listener on its own account, so the count restarts before the
    // outdent over both lines.
    calls = 0;
    controller->applyOutdent();
    EXPECT_EQ(calls, 0);
}

TEST(LineStructureTest, IndentReachesFoldedLinesButNotTheEndLines)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"a"_qs, {CodeLine(u" f"_qs)}), CodeLine(u"b"_qs, {CodeLine(u"g"_qs)})}));
    controller->setSelection({0, 0, 1, 1});
    controller->applyIndent();
    EXPECT_EQ(controller->text(), u"  a\n  f\n  b\ng"_qs);
}

TEST(LineStructureTest, EachOperationIsOneUndoStep)
{
    auto controller = controllerFor(u"  f(|)"_qs);
    controller->applyNewLine();
    controller->applyIndent();
    controller->moveSelectionLinesUp();
    controller->undo();
    controller->undo();
    controller->undo();
    EXPECT_EQ(rendered(*controller), u"  f(|)"_qs);
}

} // namespace
