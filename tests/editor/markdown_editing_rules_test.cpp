// Enter and Backspace in a note: list, task and quote continuation, numbering, code-style
// indentation, the one-step removal of a fresh prefix, the linear offsets and the text cache.

#include "editor/code_line_offset_utils.h"
#include "editor/markdown_new_line_rule.h"
#include "editor/vesko_code_editing_controller.h"

#include <gtest/gtest.h>

using namespace mirt::editor;
using mirt::engine::CodeLine;
using mirt::engine::CodeLines;
using mirt::engine::CodeLinePosition;
using mirt::engine::CodeLineSelection;
using mirt::engine::NewLineContext;
using mirt::engine::TextSelection;

namespace {

// Builds the input of the rule from the text before the caret; the two numbers are the same for
// all rows.
NewLineContext contextFor(const QString& before)
{
    qsizetype spaces = 0;
    // Counts leading spaces and no tabs, stopping at the end of a line that is all spaces. For "
    // - a" the count is 2 and the indent is two spaces.
    while (spaces < before.size() && before.at(spaces) == u' ')
        ++spaces;
    return {before, before.left(spaces), 2, 1};
}

TEST(MarkdownNewLineRuleTest, PrefixForTheTextBeforeTheCaret)
{
    // A replacement of nullopt leaves the text before the caret alone, while an empty string wipes
    // it. A number is parsed and raised by one, so 9 gives 10 and 007 gives 8, and a continued
    // task starts unchecked. 9223372036854775807 still fits in 64 bits but its successor doesn't,
    // so that line counts as plain text.
    const struct {
        QString before;
        QString prefix;
        std::optional<QString> replacement;
    } cases[] = {
        {u"- a"_qs, u"- "_qs, std::nullopt},
        {u"* a"_qs, u"* "_qs, std::nullopt},
        {u"+ a"_qs, u"+ "_qs, std::nullopt},
        {u"  - a"_qs, u"  - "_qs, std::nullopt},
        {u"  - [x] done"_qs, u"  - [ ] "_qs, std::nullopt},
        {u"- [X] b"_qs, u"- [ ] "_qs, std::nullopt},
        {u"9. a"_qs, u"10. "_qs, std::nullopt},
        {u"007. x"_qs, u"8. "_qs, std::nullopt},
        {u"> quoted"_qs, u"> "_qs, std::nullopt},
        {u">quoted"_qs, u"> "_qs, std::nullopt},
        // Empty items end the list: the line keeps only its leading spaces.
        {u"- "_qs, QString(), QString()},
        {u"  - [ ] "_qs, u"  "_qs, u"  "_qs},
        {u"3. "_qs, QString(), QString()},
        {u">"_qs, QString(), QString()},
        {u"> "_qs, QString(), QString()},
        // Plain text gets code-style indentation.
        {u"-a"_qs, QString(), std::nullopt},
        {u"    foo"_qs, u"    "_qs, std::nullopt},
        {u"function f() {"_qs, u"  "_qs, std::nullopt},
        {u"  if (x) {"_qs, u"    "_qs, std::nullopt},
        {u"foo  "_qs, u"  "_qs, std::nullopt},
        {u"{ }"_qs, QString(), std::nullopt},
        {u"   "_qs, u"   "_qs, std::nullopt},
        // Numbers past the 64-bit range are plain text.
        {u"99999999999999999999. a"_qs, QString(), std::nullopt},
        {u"9223372036854775807. a"_qs, QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = getMarkdownNewLineResult(contextFor(c.before));
        EXPECT_EQ(result.newLinePrefix, c.prefix) << c.before.toStdString();
        // Comparing the optionals keeps nullopt and an empty string apart, which is the difference
        // between going on with a list and ending it.
        EXPECT_EQ(result.replacementBeforeCursor, c.replacement) << c.before.toStdString();
    }
}

TEST(MarkdownEditingTest, EnterContinuesAndBackspaceRemovesTheFreshPrefix)
{
    VeskoCodeEditingController controller(u"- a"_qs);
    controller.setSelection(CodeLineSelection::fromPosition({0, 3}));
    controller.applyNewLine();
    EXPECT_EQ(controller.text(), u"- a\n- "_qs);
    EXPECT_EQ(controller.selection(), CodeLineSelection::fromPosition({1, 2}));
    controller.deleteBackward();
    EXPECT_EQ(controller.text(), u"- a\n"_qs);
    EXPECT_EQ(controller.selection(), CodeLineSelection::fromPosition({1, 0}));
}

TEST(MarkdownEditingTest, EnterOnAnEmptyItemEndsTheList)
{
    VeskoCodeEditingController controller(u"- "_qs);
    controller.setSelection(CodeLineSelection::fromPosition({0, 2}));
    controller.applyNewLine();
    EXPECT_EQ(controller.text(), u"\n"_qs);
    EXPECT_EQ(controller.selection(), CodeLineSelection::fromPosition({1, 0}));
    // No prefix was written, so there is none for the next Backspace to remove in one step.
    EXPECT_FALSE(controller.rules().pendingPrefix());
}

TEST(MarkdownEditingTest, EnterInsideAnItemMovesTheRestToAPlainLine)
{
    VeskoCodeEditingController controller(u"- abc"_qs);
    // The caret stands between the marker and abc. The rule sees just "- ", takes it for an empty
    // item and ends the list, so abc moves down without a marker.
    controller.setSelection(CodeLineSelection::fromPosition({0, 2}));
    controller.applyNewLine();
    EXPECT_EQ(controller.text(), u"\nabc"_qs);
}

TEST(MarkdownEditingTest, CaretMovesKeepThePrefixAndTypingDropsIt)
{
    VeskoCodeEditingController controller(u"- a"_qs);
    controller.setSelection(CodeLineSelection::fromPosition({0, 3}));
    controller.applyNewLine();
    // The caret leaves the prefix and returns to its end. The text hasn't changed meanwhile, so
    // Backspace still removes the prefix in one step.
    controller.setSelection(CodeLineSelection::fromPosition({0, 1}));
    controller.setSelection(CodeLineSelection::fromPosition({1, 2}));
    controller.deleteBackward();
    EXPECT_EQ(controller.text(), u"- a\n"_qs);

    VeskoCodeEditingController typed(u"- a"_qs);
    typed.setSelection(CodeLineSelection::fromPosition({0, 3}));
    typed.applyNewLine();
    typed.replaceSelection(u"b"_qs);
    // The caret goes back to where the prefix ends, so the typed b is the one difference from the
    // case above. Backspace now deletes a single space and leaves "-b".
    typed.setSelection(CodeLineSelection::fromPosition({1, 2}));
    typed.deleteBackward();
    EXPECT_EQ(typed.text(), u"- a\n-b"_qs);
}

TEST(MarkdownEditingTest, BackspaceAtColumnZeroJoinsTheLines)
{
    VeskoCodeEditingController controller(u"- a"_qs);
    controller.setSelection(CodeLineSelection::fromPosition({0, 3}));
    controller.applyNewLine();
    // At column 0 the caret isn't at the end of the prefix, so Backspace joins the lines and the
    // prefix stays as ordinary text.
    controller.setSelection(CodeLineSelection::fromPosition({1, 0}));
    controller.deleteBackward();
    EXPECT_EQ(controller.text(), u"- a- "_qs);
}

TEST(MarkdownEditingTest, TextIsJoinedOncePerLineList)
{
    VeskoCodeEditingController controller(u"ab\ncd"_qs);
    EXPECT_EQ(controller.text(), u"ab\ncd"_qs);
    EXPECT_EQ(controller.text(), u"ab\ncd"_qs);
    controller.setSelection(CodeLineSelection::fromPosition({1, 1}));
    EXPECT_EQ(controller.text(), u"ab\ncd"_qs);
    // Three reads, one of them after a caret move, share one join: the cached text depends on the
    // lines and not on the selection.
    EXPECT_EQ(controller.textJoinCount(), 1);
    EXPECT_TRUE(controller.takeSelectionOnlyChanged());
    controller.replaceSelection(u"x"_qs);
    EXPECT_EQ(controller.text(), u"ab\ncxd"_qs);
    EXPECT_EQ(controller.textJoinCount(), 2);
    EXPECT_FALSE(controller.selectionOnlyChanged());
}

TEST(CodeLineOffsetUtilsTest, ConversionsClamp)
{
    const CodeLines lines = CodeLines::of({CodeLine(u"ab"_qs), CodeLine(u"cd"_qs)});
    EXPECT_EQ(linearOffsetFromLineIndexOffset(lines, 1, 0), 3);
    EXPECT_EQ(linearOffsetFromLineIndexOffset(lines, 7, 9), 5);
    EXPECT_EQ(linearOffsetFromLineIndexOffset(lines, -1, -1), 0);
    EXPECT_EQ(linearOffsetFromLineIndexOffset(CodeLines::empty(), 1, 1), 0);
    const struct {
        int offset;
        int line;
        int column;
    } cases[] = {{2, 0, 2}, {3, 1, 0}, {99, 1, 2}, {-4, 0, 0}};
    for (const auto& c : cases) {
        const CodeLinePosition position = lineIndexOffsetFromLinearOffset(lines, c.offset);
        EXPECT_EQ(position.index, c.line) << c.offset;
        EXPECT_EQ(position.offset, c.column) << c.offset;
    }
    const CodeLinePosition none = lineIndexOffsetFromLinearOffset(CodeLines::empty(), 5);
    EXPECT_EQ(none.index, 0);
    EXPECT_EQ(none.offset, 0);

    // The base lies behind the extent, as in a selection made backwards. Both conversions have to
    // keep that direction and not sort the ends.
    const CodeLineSelection selection = codeLineSelectionFromTextSelection(lines, {4, 1});
    EXPECT_EQ(selection, CodeLineSelection::fromPositions({1, 1}, {0, 1}));
    const TextSelection linear = textSelectionFromCodeLineSelection(lines, selection);
    EXPECT_EQ(linear.baseOffset, 4);
    EXPECT_EQ(linear.extentOffset, 1);
}

} // namespace
