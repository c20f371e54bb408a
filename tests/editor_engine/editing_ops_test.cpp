/*
 * Drives editing commands on a controller and compares the outcome with marked text, where | shows
 * the caret or moving end of a selection and ^ its fixed end. The table cases share one body:
 * build a controller from the start text, run the operation, then render text and selection into
 * one string. Input method cases hand over the new content of a line rather than a keystroke, so
 * their values also hold old text around the change. The single tests further down look at what a
 * marked string cannot show, such as shared line storage, the composing range, hook calls, folds
 * and the clipboard.
 */
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/memory_code_clipboard.h"
#include "marked_controller.h"
#include "marked_text.h"
#include "test_printers.h"
#include "typing.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

using Operation = std::function<void(CodeLineEditingController&)>;

// One table row. Start and expected use the same marks, so a case fails on a wrong selection even
// when its text is right.
struct EditCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its suite.
    const char* name;
    QString start;
    // The generic lambdas in the tables convert to this type, their auto& binding to the interface
    // rather than to the concrete controller.
    Operation operation;
    QString expected;
};

class EditingOperationTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditingOperationTest, ChangesTheDocument)
{
    auto controller = controllerFor(GetParam().start);
    GetParam().operation(*controller);
    EXPECT_EQ(rendered(*controller), GetParam().expected);
}

const Operation backspace = [](CodeLineEditingController& c) { c.deleteBackward(); };
const Operation del = [](CodeLineEditingController& c) { c.deleteForward(); };

// This character lies outside the basic plane and takes two UTF-16 units in a QString. Removing a
// single unit would leave half a surrogate pair behind.
const QString kEmoji = u"\U0001F600"_qs;
// Three emoji joined by two zero width joiners: 3 * 2 + 2 = 8 UTF-16 units that the user sees as
// one character, so one backspace has to take all eight.
const QString kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;

// The pair rule needs an opener right before the caret and its closer right after it on the same
// line, so in x(\n|) the line join wins. In leading spaces backspace goes back to the previous
// multiple of two: four become two, and three also become two. After other text, as in "  a  |", a
// single space goes. A selection overrides these rules and is simply deleted.
INSTANTIATE_TEST_SUITE_P(
    Backspace, EditingOperationTest,
    ::testing::Values(EditCase{"removes_an_empty_bracket_pair", u"f(|)"_qs, backspace, u"f|"_qs},
                      EditCase{"removes_an_empty_quote_pair", u"'|'"_qs, backspace, u"|"_qs},
                      EditCase{"removes_one_letter", u"a|b"_qs, backspace, u"|b"_qs},
                      EditCase{"pair_rule_not_at_line_end", u"()|"_qs, backspace, u"(|"_qs},
                      EditCase{"pair_rule_not_at_line_start", u"x(\n|)"_qs, backspace, u"x(|)"_qs},
                      EditCase{"four_spaces_lose_one_indent_unit", u"    |a"_qs, backspace,
                               u"  |a"_qs},
                      EditCase{"three_spaces_lose_one", u"   |a"_qs, backspace, u"  |a"_qs},
                      EditCase{"spaces_after_text_lose_one", u"  a  |"_qs, backspace, u"  a |"_qs},
                      EditCase{"column_zero_joins_the_previous_line", u"l0\nl1\nl2\n|l3"_qs,
                               backspace, u"l0\nl1\nl2|l3"_qs},
                      EditCase{"emoji_goes_whole", u"a"_qs + kEmoji + u"|"_qs, backspace, u"a|"_qs},
                      EditCase{"joined_emoji_goes_whole", kFamily + u"|x"_qs, backspace, u"|x"_qs},
                      EditCase{"document_start_does_nothing", u"|ab"_qs, backspace, u"|ab"_qs},
                      EditCase{"selection_is_deleted", u"a^bc\nd|e"_qs, backspace, u"a|e"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// Mirrors the backspace rules for the text after the caret, which itself stays put: four spaces
// ahead become two and three become two. In the selection case the base lies after the extent, so
// the deletion must work from document order and not from base to extent.
INSTANTIATE_TEST_SUITE_P(
    Delete, EditingOperationTest,
    ::testing::Values(EditCase{"four_spaces_lose_one_indent_unit", u"|    a"_qs, del, u"|  a"_qs},
                      EditCase{"three_spaces_lose_one", u"|   a"_qs, del, u"|  a"_qs},
                      EditCase{"line_end_joins_the_next_line", u"ab|\ncd"_qs, del, u"ab|cd"_qs},
                      EditCase{"document_end_does_nothing", u"ab|"_qs, del, u"ab|"_qs},
                      EditCase{"emoji_goes_whole", u"|"_qs + kEmoji + u"b"_qs, del, u"|b"_qs},
                      EditCase{"selection_is_deleted", u"a|bc\nd^e"_qs, del, u"a|e"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// At a line edge the word commands join lines instead of looking for a word. deleteSelectionLines
// removes whole lines from the start line through the end line, even when the selection reaches
// only column 0 of the last: from ^b to |d the lines b, c and d all go. The caret lands at the
// start of the line that follows, or at the end of the previous line when none follows. Deleting
// the whole text leaves one empty line.
INSTANTIATE_TEST_SUITE_P(
    Words, EditingOperationTest,
    ::testing::Values(
        EditCase{"word_backward", u"abc.def|"_qs, [](auto& c) { c.deleteWordBackward(); },
                 u"abc.|"_qs},
        EditCase{"word_backward_at_column_zero_joins", u"ab\n|cd"_qs,
                 [](auto& c) { c.deleteWordBackward(); }, u"ab|cd"_qs},
        EditCase{"word_forward", u"|abc def"_qs, [](auto& c) { c.deleteWordForward(); },
                 u"| def"_qs},
        EditCase{"word_forward_at_line_end_joins", u"ab|\ncd"_qs,
                 [](auto& c) { c.deleteWordForward(); }, u"ab|cd"_qs},
        EditCase{"line_backward", u"abc|def"_qs, [](auto& c) { c.deleteLineBackward(); },
                 u"|def"_qs},
        EditCase{"line_forward", u"abc|def"_qs, [](auto& c) { c.deleteLineForward(); }, u"abc|"_qs},
        EditCase{"selection_lines_on_the_last_line", u"a\nbb\ncc|c"_qs,
                 [](auto& c) { c.deleteSelectionLines(); }, u"a\nbb|"_qs},
        EditCase{"selection_lines_include_an_end_at_column_zero", u"a\n^b\nc\n|d\ne"_qs,
                 [](auto& c) { c.deleteSelectionLines(); }, u"a\n|e"_qs},
        EditCase{"selection_lines_of_the_whole_text", u"^a\nb|"_qs,
                 [](auto& c) { c.deleteSelectionLines(); }, u"|"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// A carriage return with line feed counts as one line break and leaves no stray character. The
// text before the selection is joined to the first inserted line and the text after it to the
// last: a + 1, then 2, then 3 + e. The caret ends up right behind the inserted text, before the
// kept tail.
INSTANTIATE_TEST_SUITE_P(
    Replace, EditingOperationTest,
    ::testing::Values(EditCase{"crlf_text_over_a_selection", u"x^yz|w"_qs,
                               [](auto& c) { c.replaceSelection(u"a\r\nb"_qs); }, u"xa\nb|w"_qs},
                      EditCase{"three_lines_over_lines", u"a^b\nc\nd|e"_qs,
                               [](auto& c) { c.replaceSelection(u"1\n2\n3"_qs); },
                               u"a1\n2\n3|e"_qs},
                      EditCase{"one_line_over_lines", u"a^b\nc|d"_qs,
                               [](auto& c) { c.replaceSelection(u"X"_qs); }, u"aX|d"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InputMethod, EditingOperationTest,
    ::testing::Values(
        EditCase{"typing_a_letter", u"ab|c"_qs, [](auto& c) { typeText(c, u"x"_qs); }, u"abx|c"_qs},
        EditCase{"typing_over_a_forward_selection", u"a^b\ncd|e"_qs,
                 [](auto& c) { typeText(c, u"X"_qs); }, u"aX|e"_qs},
        EditCase{"typing_over_a_backward_selection", u"a|b\ncd^e"_qs,
                 [](auto& c) {
                     // The input method saw line 1 up to the base column, selected.
                     c.edit({u"Xe"_qs, TextSelection::collapsed(1), TextRange::empty()});
                 },
                 u"aX|e"_qs},
        EditCase{"multi_line_answer_drops_the_line_it_saw", u"ab|cd"_qs,
                 [](auto& c) {
                     c.edit({u"ab1\n2cd"_qs, TextSelection::collapsed(5), TextRange::empty()});
                 },
                 u"ab1\n2|cd"_qs},
        EditCase{"multi_line_answer_for_a_forward_selection", u"ab^c\nd|e"_qs,
                 [](auto& c) {
                     c.edit({u"ab1\n2"_qs, TextSelection::collapsed(5), TextRange::empty()});
                 },
                 u"ab1\n2|e"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit that brings the text already there may only move the caret.
TEST(EditingOperationsTest, EditWithTheSameTextKeepsTheLineList)
{
    auto controller = controllerFor(u"abc|"_qs);
    // Holds the old line list while the controller moves on, so that its storage can be compared
    // afterwards.
    const CodeLines before = controller->codeLines();
    controller->edit({u"abc"_qs, TextSelection::collapsed(1), TextRange::empty()});
    EXPECT_EQ(rendered(*controller), u"a|bc"_qs);
    // Comparing text would not be enough here: a rebuilt list would have equal lines too. Shared
    // storage shows that the segment was left as it was.
    EXPECT_TRUE(controller->codeLines().segments()[0].sharesStorageWith(before.segments()[0]));
}

TEST(EditingOperationsTest, EditCarriesTheComposingRange)
{
    auto controller = controllerFor(u"ab|"_qs);
    // The composing range counts offsets in the edited line and excludes its end, so {2, 4} covers
    // the ni of abni.
    controller->edit({u"abni"_qs, TextSelection::collapsed(4), {2, 4}});
    EXPECT_TRUE(controller->isComposing());
    EXPECT_EQ(controller->composing(), (TextRange{2, 4}));
    controller->clearComposing();
    EXPECT_FALSE(controller->isComposing());
}

// The composing range arrives relative to the answer Kc, where K is {0, 1}. The kept prefix xy is
// two units long, so in the joined line xyKc the range must become {2, 3}; otherwise it would
// cover x instead of K.
TEST(EditingOperationsTest, BackwardEditShiftsTheComposingRange)
{
    auto controller = controllerFor(u"xy|z\nab^c"_qs);
    controller->edit({u"Kc"_qs, TextSelection::collapsed(1), {0, 1}});
    EXPECT_EQ(controller->composing(), (TextRange{2, 3}));
    EXPECT_EQ(rendered(*controller), u"xyK|c"_qs);
}

TEST(EditingOperationsTest, HooksAreAskedInTheirOrder)
{
    std::vector<QString> calls;
    // Declared before the hooks because onEdit captures it by reference, and still null at that
    // point. The controller needs the options to be built, so the hook may not run until the
    // assignment below has filled the pointer.
    std::unique_ptr<CodeLineEditingControllerImpl> controller;
    CodeLineOptions options;
    options.onEdit = [&] { calls.push_back(u"edit:"_qs + controller->text()); };
    options.onDeleteBackward = [&](int line, int column) -> std::optional<DeleteBackwardRange> {
        calls.push_back(u"deleteBackward:%1,%2"_qs.arg(line).arg(column));
        // Answering nullopt leaves the deletion to the built-in rules.
        return std::nullopt;
    };
    controller = controllerFor(u"ab|"_qs, options);

    // With only a caret these two calls have nothing to remove, yet the edit hook is still asked
    // for both. It runs before a change: the entry for the typed c also reads ab, not abc.
    controller->replaceSelection(QString());
    controller->deleteSelection();
    typeText(*controller, u"c"_qs);
    controller->deleteBackward();
    controller->moveCursorToPageStart();
    // At the document start there is nothing to delete, so this backspace asks no hook and the
    // list ends with the entry of the one before it.
    controller->deleteBackward();
    EXPECT_EQ(calls, (std::vector<QString>{u"edit:ab"_qs, u"edit:ab"_qs, u"edit:ab"_qs,
                                           u"deleteBackward:0,2"_qs}));

    calls.clear();
    // With a selection backspace takes the edit path: onEdit is asked and onDeleteBackward is not.
    controller->selectAll();
    controller->deleteBackward();
    EXPECT_EQ(calls, (std::vector<QString>{u"edit:ab"_qs}));
    EXPECT_EQ(controller->text(), QString());
}

TEST(EditingOperationsTest, DeleteBackwardHookRangeReplacesTheBuiltInRules)
{
    // The note editor's hook removes a whole continued list prefix with one backspace.
    CodeLineOptions options;
    options.onDeleteBackward = [](int, int column) -> std::optional<DeleteBackwardRange> {
        // The hook gets the column just before the caret, not the caret's own. Here the caret
        // stands at 2 and the hook sees 1, just as the entry 0,2 in the test above came from a
        // caret at column 3.
        if (column == 1)
            return DeleteBackwardRange{0, 2};
        return std::nullopt;
    };
    auto controller = controllerFor(u"- item\n- |"_qs, options);
    controller->deleteBackward();
    EXPECT_EQ(rendered(*controller), u"- item\n|"_qs);
    EXPECT_EQ(controller->undoRecordCount(), 2);
}

// The line before c in the full text is not p but the last line folded directly under it, f2.
// Joining therefore has to open p, while f2 keeps its own folded child n.
TEST(EditingOperationsTest, BackspaceIntoAFoldedLineKeepsNestedFolds)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"p"_qs, {CodeLine(u"f1"_qs), CodeLine(u"f2"_qs, {CodeLine(u"n"_qs)})}),
         CodeLine(u"c"_qs)}));
    controller->setSelection(CodeLineSelection::fromPosition({1, 0}));
    controller->deleteBackward();
    EXPECT_EQ(controller->text(), u"p\nf1\nf2c\nn"_qs);
    // Counts top-level lines: p, f1 and f2c. The line n is still folded under f2c, which is why
    // the text has four lines and the list three.
    EXPECT_EQ(controller->codeLines().length(), 3);
    EXPECT_EQ(controller->selection().extent(), (CodeLinePosition{2, 2}));
}

// The next line of the full text is the folded f1, not the visible n. The fold is opened, f1 is
// appended to e, and f2 becomes a line of its own, giving ef1, f2 and n with the caret still at
// column 1.
TEST(EditingOperationsTest, DeleteAtTheEndOfAFoldedLineJoinsItsFirstFoldedLine)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"e"_qs, {CodeLine(u"f1"_qs), CodeLine(u"f2"_qs)}), CodeLine(u"n"_qs)}));
    controller->setSelection(CodeLineSelection::fromPosition({0, 1}));
    controller->deleteForward();
    EXPECT_EQ(controller->text(), u"ef1\nf2\nn"_qs);
    EXPECT_EQ(controller->codeLines().length(), 3);
    EXPECT_EQ(controller->selection().extent(), (CodeLinePosition{0, 1}));
}

// On an empty document none of these commands may notify listeners or leave an undo record, since
// neither text nor selection changes.
TEST(EditingOperationsTest, NothingToDoNotifiesNobody)
{
    auto controller = controllerFor(u"|"_qs);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    controller->addListener(listener);
    controller->deleteBackward();
    controller->deleteForward();
    controller->deleteSelection();
    controller->deleteSelectionLines();
    controller->replaceSelection(QString());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(controller->canUndo());
}

// Without a selection cut takes the caret's line with its line break, hence two\n on the
// clipboard. The caret keeps its column 2 on the line that moves up.
TEST(EditingOperationsTest, CutWithACaretTakesTheWholeLine)
{
    auto controller = controllerFor(u"one\ntw|o\nthree"_qs);
    auto clipboard = std::make_shared<MemoryCodeClipboard>();
    controller->setClipboard(clipboard);
    controller->cut();
    EXPECT_EQ(clipboard->text(), u"two\n"_qs);
    EXPECT_EQ(rendered(*controller), u"one\nth|ree"_qs);
}

TEST(EditingOperationsTest, CopyAndPasteUseTheClipboard)
{
    auto controller = controllerFor(u"^ab|c"_qs);
    auto clipboard = std::make_shared<MemoryCodeClipboard>();
    controller->setClipboard(clipboard);
    controller->copy();
    EXPECT_EQ(clipboard->text(), u"ab"_qs);
    EXPECT_EQ(rendered(*controller), u"^ab|c"_qs);
    // Copying left ab selected, so a paste now would replace it. Moving to the line end drops the
    // selection first.
    controller->moveCursorToLineEnd();
    controller->paste();
    EXPECT_EQ(rendered(*controller), u"abcab|"_qs);

    // An empty text and no text at all (nullopt) must both leave the document alone.
    clipboard->setText(QString());
    controller->paste();
    clipboard->setText(std::nullopt);
    controller->paste();
    EXPECT_EQ(controller->text(), u"abcab"_qs);
}

// A clipboard whose read completes later, as the system clipboard's may.
class DeferredClipboard final : public CodeClipboard {
public:
    void writeText(const QString&) override {}
    void readText(std::function<void(std::optional<QString>)> onRead) override
    {
        // Only the newest read is kept. The test completes it by calling pending itself, at a
        // moment of its choosing.
        pending = std::move(onRead);
    }
    std::function<void(std::optional<QString>)> pending;
};

TEST(EditingOperationsTest, PasteUsesTheSelectionWhenTheReadCompletes)
{
    auto clipboard = std::make_shared<DeferredClipboard>();
    auto controller = controllerFor(u"ab|c"_qs);
    controller->setClipboard(clipboard);
    controller->paste();
    // The caret was at column 2 when paste was called and is at 0 when the text arrives. X has to
    // land at 0, so the position may not be remembered from the call.
    controller->moveCursorToPageStart();
    clipboard->pending(u"X"_qs);
    EXPECT_EQ(rendered(*controller), u"X|abc"_qs);

    // The clipboard outlives the controller here and still holds the callback of this second read,
    // which must cope with its controller being destroyed.
    controller->paste();
    controller.reset();
    clipboard->pending(u"late"_qs); // the controller is gone: nothing happens
}

} // namespace
