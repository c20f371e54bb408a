/*
 * Checks the editing controller through its public calls: value writes, history, selected text,
 * folds, scroll requests and listeners. Many tests start from marked text, in which "|" is the
 * caret and "^" the other end of the selection. Tests that need hidden lines build the line list
 * by hand and give selections as two pairs of line and offset. The closing tests cover a delegate
 * that forwards to a replaceable target, and the equality of the options.
 */
#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/model/code_line_editing_controller_delegate.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "fake_code_field.h"
#include "marked_controller.h"
#include "marked_text.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

TEST(EditingControllerTest, StartsWithOneEmptyLineAndNoHistory)
{
    const auto controller = CodeLineEditingController::create();
    EXPECT_TRUE(controller->value().isInitial());
    EXPECT_EQ(controller->selection(), CodeLineSelection::zero());
    EXPECT_EQ(controller->composing(), TextRange::empty());
    // There is no previous value until something has been written.
    EXPECT_FALSE(controller->preValue().has_value());
    EXPECT_FALSE(controller->canUndo());
    EXPECT_FALSE(controller->canRedo());
}

TEST(EditingControllerTest, WritingTheCurrentValueNotifiesNobody)
{
    auto controller = controllerFor(u"ab|c"_qs);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    controller->addListener(listener);
    const CodeLineEditingValue current = controller->value();
    controller->setValue(current);
    EXPECT_EQ(calls, 0);
    // After the write that notified nobody, the previous value equals the current one. It still
    // does after the caret move below, since it then holds the state just before the move.
    EXPECT_EQ(controller->preValue(), current);

    controller->setSelection(CodeLineSelection::fromPosition({0, 1}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(controller->preValue(), current);
}

// A listener may ask canUndo while it is being told of a change, for instance to update a button.
// That works only if the history has taken in the change before outside listeners run.
TEST(EditingControllerTest, ListenersHearChangesInRegistrationOrderAfterTheHistory)
{
    auto controller = controllerFor(u"|"_qs);
    std::vector<QString> heard;
    const Listener first = makeListener([&] {
        heard.push_back(u"first canUndo="_qs + (controller->canUndo() ? u"1"_qs : u"0"_qs));
    });
    const Listener second = makeListener([&] { heard.push_back(u"second"_qs); });
    controller->addListener(first);
    controller->addListener(second);
    controller->replaceSelection(u"x"_qs);
    // The history recorded the change before the first outside listener heard it.
    EXPECT_EQ(heard, (std::vector<QString>{u"first canUndo=1"_qs, u"second"_qs}));
    controller->removeListener(first);
    controller->replaceSelection(u"y"_qs);
    // Two entries from the first edit and one from the second, which only the remaining listener
    // heard.
    EXPECT_EQ(heard.size(), 3u);
}

TEST(EditingControllerTest, SettingTheTextIsOneUndoRecordWithTheCaretAtTheStart)
{
    auto controller = controllerFor(u"one\ntw|o"_qs);
    controller->setText(QString());
    EXPECT_EQ(MarkedText::render(controller->value()), u"|"_qs);
    EXPECT_EQ(controller->composing(), TextRange::empty());
    EXPECT_EQ(controller->undoRecordCount(), 2);
    // A single undo brings back both lines, so replacing the whole text is not split into several
    // steps.
    controller->undo();
    EXPECT_EQ(controller->text(), u"one\ntwo"_qs);

    // Both "\r\n" and a lone "\r" count as one break when the text is set, and text() writes them
    // back as line feeds.
    controller->setText(u"a\r\nb\rc"_qs);
    EXPECT_EQ(controller->codeLines().length(), 3);
    EXPECT_EQ(controller->text(), u"a\nb\nc"_qs);
}

struct SelectedTextCase {
    const char* name;
    QString marked;
    QString expected;
};

class SelectedTextTest : public ::testing::TestWithParam<SelectedTextCase> {};

TEST_P(SelectedTextTest, WritesOutTheSelection)
{
    EXPECT_EQ(controllerFor(GetParam().marked)->selectedText(), GetParam().expected);
}

// A selection that ends at column 0 takes the break before that line and nothing from the line
// itself. One that starts at the end of "ab" begins with the break, giving "\ncd". A backward
// selection is still written in document order.
INSTANTIATE_TEST_SUITE_P(
    Controller, SelectedTextTest,
    ::testing::Values(SelectedTextCase{"middle_to_column_zero", u"l0\nl1\nli^ne2\nline3\n|line4"_qs,
                                       u"ne2\nline3\n"_qs},
                      SelectedTextCase{"backward_on_one_line", u"ab|cd^ef"_qs, u"cd"_qs},
                      SelectedTextCase{"start_past_line_end", u"ab^\ncd|"_qs, u"\ncd"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditingControllerTest, SelectedTextOnOneLineLeavesItsFoldedLinesOut)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"head {"_qs, {CodeLine(u"f1"_qs), CodeLine(u"f2"_qs)}), CodeLine(u"}"_qs)}));
    controller->setSelection({0, 0, 0, 4});
    EXPECT_EQ(controller->selectedText(), u"head"_qs);
    controller->setSelection({0, 2, 1, 1});
    EXPECT_EQ(controller->selectedText(), u"ad {\nf1\nf2\n}"_qs);
}

TEST(EditingControllerTest, ExpandChunkUnfoldsAndShiftsTheSelection)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"a"_qs), CodeLine(u"b {"_qs, {CodeLine(u"x"_qs), CodeLine(u"y"_qs)}),
         CodeLine(u"}"_qs), CodeLine(u"c"_qs)}));
    controller->setSelection({3, 0, 2, 1});
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    controller->addListener(listener);
    controller->expandChunk(0);
    EXPECT_EQ(calls, 0);

    controller->expandChunk(1);
    EXPECT_EQ(controller->text(), u"a\nb {\nx\ny\n}\nc"_qs);
    EXPECT_EQ(controller->codeLines().length(), 6);
    // Two lines are revealed above both ends of the selection, so 3 becomes 5 and 2 becomes 4. The
    // offsets and the backward direction are kept.
    EXPECT_EQ(controller->selection(), (CodeLineSelection{5, 0, 4, 1}));
    // The lines and the selection change together in one write. A listener never sees the new
    // lines with the old selection.
    EXPECT_EQ(calls, 1);
}

TEST(EditingControllerTest, ExpandChunkInsideTheSelectionMovesOnlyItsEnd)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(
        CodeLines::of({CodeLine(u"a {"_qs, {CodeLine(u"x"_qs)}), CodeLine(u"}"_qs)}));
    controller->setSelection({1, 1, 0, 1});
    controller->expandChunk(0);
    EXPECT_EQ(controller->selection(), (CodeLineSelection{2, 1, 0, 1}));
}

// A request passes from the controller through the key to the field. Without a key, or with a key
// that has no field, it must do nothing, so the first three calls leave no trace in the lists
// checked below.
TEST(EditingControllerTest, ScrollRequestsNeedABoundField)
{
    auto controller = controllerFor(u"ab|c"_qs);
    controller->makeCursorVisible();
    controller->makeCursorTop();

    auto key = std::make_shared<CodeEditorKey>();
    controller->bindEditor(key);
    controller->makeCursorVisible();
    FakeCodeField field;
    key->setField(&field);
    controller->makeCursorVisible();
    controller->makeCursorTop();
    controller->makePositionCenterIfInvisible({0, 1});
    EXPECT_EQ(field.visible, (std::vector<CodeLinePosition>{{0, 2}}));
    EXPECT_EQ(field.top, (std::vector<CodeLinePosition>{{0, 2}}));
    EXPECT_EQ(field.centred, (std::vector<CodeLinePosition>{{0, 1}}));
    // With the field taken off the key, later requests no longer reach it, and the list keeps its
    // single entry.
    key->setField(nullptr);
    controller->makeCursorVisible();
    EXPECT_EQ(field.visible.size(), 1u);
}

TEST(EditingControllerTest, UnfoldLineSelectionCountsFoldedLines)
{
    auto controller = std::make_unique<CodeLineEditingControllerImpl>(CodeLines::of(
        {CodeLine(u"a"_qs, {CodeLine(u"x"_qs), CodeLine(u"y"_qs)}), CodeLine(u"b"_qs)}));
    controller->setSelection({1, 1, 0, 0});
    EXPECT_EQ(controller->unfoldLineSelection(), (CodeLineSelection{3, 1, 0, 0}));
    EXPECT_EQ(controller->lineCount(), 4);
}

TEST(EditingControllerTest, DisposeDropsListeners)
{
    auto controller = controllerFor(u"|"_qs);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    controller->addListener(listener);
    controller->dispose();
    // The controller still accepts an edit after dispose, but the listener is no longer called.
    controller->replaceSelection(u"x"_qs);
    EXPECT_EQ(calls, 0);
}

// Listeners are registered with the delegate and must move along when its target is replaced. The
// swap counts as a change by itself, because the value seen through the delegate may now be
// another one.
TEST(EditingControllerDelegateTest, ListenersFollowANewTarget)
{
    CodeLineEditingControllerImpl first;
    CodeLineEditingControllerImpl second;
    CodeLineEditingControllerDelegate delegate(&first);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    delegate.addListener(listener);
    first.replaceSelection(u"a"_qs);
    EXPECT_EQ(calls, 1);

    delegate.setDelegate(&second);
    EXPECT_EQ(calls, 2); // told of the swap
    first.replaceSelection(u"b"_qs);
    EXPECT_EQ(calls, 2);
    second.replaceSelection(u"c"_qs);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(delegate.text(), u"c"_qs);

    delegate.removeListener(listener);
    // Removing the listener from the delegate must also stop calls that come from the current
    // target.
    second.replaceSelection(u"d"_qs);
    EXPECT_EQ(calls, 3);
}

TEST(EditingControllerDelegateTest, ForwardsOperationsAndValueWrites)
{
    CodeLineEditingControllerImpl target;
    CodeLineEditingControllerDelegate delegate(&target);
    delegate.replaceSelection(u"hello"_qs);
    const CodeLineEditingValue before = target.value();
    delegate.setSelection(CodeLineSelection::fromPosition({0, 1}));
    // The previous value is recorded in the target, so a selection set through the delegate goes
    // through the target's normal write.
    EXPECT_EQ(target.preValue(), before);
    EXPECT_EQ(target.selection().extentOffset, 1);
    delegate.undo();
    // One undo removes "hello" although the caret has moved since, so the move did not use up an
    // undo step.
    EXPECT_EQ(target.text(), QString());
}

// Functions cannot be compared by what they do, so a hook equals only the same registration. A new
// empty lambda makes the options differ from the defaults, while passing on the existing hooks
// keeps them equal.
TEST(CodeLineOptionsTest, EqualWhenTheHooksAreTheSameRegistrations)
{
    const CodeLineOptions defaults;
    EXPECT_EQ(defaults.indent(), u"  "_qs);
    EXPECT_EQ(defaults, CodeLineOptions());
    const CodeLineOptions withHook = defaults.copyWith({}, {}, [] {});
    EXPECT_NE(withHook, defaults);
    EXPECT_EQ(withHook,
              withHook.copyWith(withHook.onNewLine, withHook.onDeleteBackward, withHook.onEdit));
    EXPECT_EQ(qHash(withHook), qHash(CodeLineOptions(withHook)));
}

} // namespace
