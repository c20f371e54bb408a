/*
 * Checks how changes are grouped into undo steps, when redo records are dropped, and how the
 * history is limited by record count and by memory. Changes reach the controller in three ways
 * that group differently: typed text through typeText, engine operations such as replaceSelection,
 * and plain value writes through assignText. Marked starts come from controllerFor, which clears
 * the history, so that setting the first selection leaves nothing to undo. The later tests read
 * record counts and byte estimates, where the state before the first change counts as a record
 * too.
 */
#include "editor_engine/model/code_line_editing_cache.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "marked_controller.h"
#include "marked_text.h"
#include "test_printers.h"
#include "typing.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// A host's plain value write, as opposed to an engine operation with its own undo step.
void assignText(CodeLineEditingController& controller, const QString& text)
{
    // Every assignment also puts the caret at the document start.
    controller.setValue(
        controller.value().copyWith(CodeLineExtension::codeLines(text), CodeLineSelection::zero()));
}

using Steps = std::function<void(CodeLineEditingControllerImpl&)>;

struct UndoCase {
    const char* name;
    QString start;
    Steps steps;
    int undos;
    QString expected;
};

class UndoMergeTest : public ::testing::TestWithParam<UndoCase> {};

// The number of undos belongs to the row, and the rendered result checks the restored caret along
// with the text.
TEST_P(UndoMergeTest, UndoReturnsToTheStartOfTheStep)
{
    const UndoCase& c = GetParam();
    auto controller = controllerFor(c.start);
    c.steps(*controller);
    for (int i = 0; i < c.undos; ++i)
        controller->undo();
    EXPECT_EQ(rendered(*controller), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    History, UndoMergeTest,
    ::testing::Values(UndoCase{"typing_on_one_line_is_one_step", u"ab|"_qs,
                               [](auto& c) {
                                   typeText(c, u"x"_qs);
                                   typeText(c, u"y"_qs);
                                   typeText(c, u"z"_qs);
                               },
                               1, u"ab|"_qs},
                      UndoCase{"typing_on_another_line_is_a_new_step", u"|\nl1\nl2\nl3"_qs,
                               [](auto& c) {
                                   c.setSelection(CodeLineSelection::fromPosition({1, 2}));
                                   typeText(c, u"a"_qs);
                                   c.setSelection(CodeLineSelection::fromPosition({3, 2}));
                                   typeText(c, u"b"_qs);
                               },
                               1, u"\nl1a\nl2\nl3|"_qs},
                      UndoCase{"word_then_enter_keeps_the_word", u"|"_qs,
                               [](auto& c) {
                                   typeText(c, u"w"_qs);
                                   typeText(c, u"o"_qs);
                                   c.applyNewLine();
                               },
                               1, u"wo|"_qs},
                      UndoCase{"multi_line_replace_is_one_step", u"a|b"_qs,
                               [](auto& c) { c.replaceSelection(u"1\n2\n3"_qs); }, 1, u"a|b"_qs},
                      UndoCase{"compound_host_change_is_one_step", u"|"_qs,
                               [](auto& c) {
                                   // This edit comes first because the first change after clearing
                                   // opens a record in its own way. With it done, both assignments
                                   // below share one record and a single undo leads back to "x".
                                   c.replaceSelection(u"x"_qs);
                                   c.runRevocableOp([&] {
                                       assignText(c, u"one"_qs);
                                       c.selectAll();
                                       assignText(c, u"two"_qs);
                                   });
                               },
                               1, u"x|"_qs},
                      UndoCase{"caret_moves_join_the_newest_record", u"ab|"_qs,
                               [](auto& c) {
                                   c.replaceSelection(u"c"_qs);
                                   // The move opens no record, so the one undo still takes out the
                                   // "c".
                                   c.moveCursor(AxisDirection::left);
                               },
                               1, u"ab|"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UndoHistoryTest, FreshControllerHasNothingToUndoUntilTheFirstCharacter)
{
    CodeLineEditingControllerImpl controller;
    EXPECT_FALSE(controller.canUndo());
    EXPECT_FALSE(controller.canRedo());
    typeText(controller, u"a"_qs);
    EXPECT_TRUE(controller.canUndo());
    controller.undo();
    // An empty document's text compares equal to a null QString.
    EXPECT_EQ(controller.text(), QString());
    EXPECT_TRUE(controller.canRedo());
    controller.redo();
    EXPECT_EQ(controller.text(), u"a"_qs);
}

// Even a move that leaves the text alone counts as new history, so the undone "c" can no longer be
// redone.
TEST(UndoHistoryTest, ACaretMoveAfterUndoDropsTheRedoRecords)
{
    auto controller = controllerFor(u"ab|"_qs);
    controller->replaceSelection(u"c"_qs);
    controller->undo();
    EXPECT_TRUE(controller->canRedo());
    controller->moveCursor(AxisDirection::left);
    EXPECT_FALSE(controller->canRedo());
}

TEST(UndoHistoryTest, UndoAtTheOldestAndRedoAtTheNewestNotifyNobody)
{
    auto controller = controllerFor(u"ab|"_qs);
    controller->replaceSelection(u"c"_qs);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    // The listener is added after the edit, so the count covers the undo and redo calls alone. The
    // redo finds no newer record, the first undo reports once, and the second is already at the
    // oldest record.
    controller->addListener(listener);
    controller->redo();
    EXPECT_EQ(calls, 0);
    controller->undo();
    EXPECT_EQ(calls, 1);
    controller->undo();
    EXPECT_EQ(calls, 1);
}

TEST(UndoHistoryTest, ClearHistoryKeepsTheText)
{
    auto controller = controllerFor(u"ab|"_qs);
    controller->replaceSelection(u"c"_qs);
    // After the undo there is a record ahead to redo, so the clearing has one to remove. The text
    // that stays is the current "ab", not the newest "abc".
    controller->undo();
    controller->clearHistory();
    EXPECT_EQ(controller->text(), u"ab"_qs);
    EXPECT_FALSE(controller->canUndo());
    EXPECT_FALSE(controller->canRedo());
}

TEST(UndoHistoryTest, FirstCompoundChangeAfterClearingOpensTwoRecords)
{
    // The first change after creation or clearing always opens a record without lowering the
    // mark, so a compound change's second assignment opens one more.
    auto controller = controllerFor(u"|"_qs);
    controller->runRevocableOp([&] {
        assignText(*controller, u"one"_qs);
        assignText(*controller, u"two"_qs);
        assignText(*controller, u"three"_qs);
    });
    // The three records are the empty start, "one", and a record opened by "two" that "three" then
    // joined. One undo goes from "three" to "one".
    EXPECT_EQ(controller->undoRecordCount(), 3);
    controller->undo();
    EXPECT_EQ(controller->text(), u"one"_qs);
}

TEST(UndoHistoryTest, EngineOperationsInsideAHostStepStayTheirOwnSteps)
{
    // Each engine operation raises the new-record mark itself.
    auto controller = controllerFor(u"x|"_qs);
    // As the first change after clearing, this edit takes the special first record, so the two
    // inside the host step are ordinary ones. The undo then removes "2" and leaves "1".
    controller->replaceSelection(u"y"_qs);
    controller->runRevocableOp([&] {
        controller->replaceSelection(u"1"_qs);
        controller->replaceSelection(u"2"_qs);
    });
    controller->undo();
    EXPECT_EQ(rendered(*controller), u"xy1|"_qs);
}

TEST(UndoHistoryTest, HistoryIsBounded)
{
    auto controller = controllerFor(u"|"_qs);
    for (int i = 0; i < CodeLineEditingCache::kMaxRecords + 10; ++i)
        controller->replaceSelection(u"x"_qs);
    EXPECT_EQ(controller->undoRecordCount(), CodeLineEditingCache::kMaxRecords);
    while (controller->canUndo())
        controller->undo();
    // With the empty start there are kMaxRecords + 11 states, so the oldest 11, holding 0 to 10
    // characters, are dropped. The oldest one left to reach has 11.
    EXPECT_EQ(controller->text().size(), 11);
}

QString numberedText(int lines, const QString& tag)
{
    QStringList out;
    // Tag and number stand in every line, so texts made with different tags have no line in
    // common. The tag is filled in first, so it must not contain a place marker such as "%2"
    // itself.
    for (int i = 0; i < lines; ++i)
        out.append(u"%1 line %2 with some words to make it longer"_qs.arg(tag).arg(i));
    return out.join(u'\n');
}

// Records share the segments an edit does not touch, so edits on many lines of a large text
// count only what each of them changed.
TEST(UndoHistoryTest, MemoryEstimateCountsOnlyWhatEachStepChanged)
{
    CodeLineEditingControllerImpl controller(
        CodeLineExtension::codeLines(numberedText(20000, u"a"_qs)));
    // Nothing is shared with an empty document, so this is the estimate for the whole text and
    // serves as the yardstick below.
    const qint64 documentBytes =
        CodeLineEditingCache::bytesNotSharedWith(controller.codeLines(), CodeLines::empty());
    for (int step = 0; step < 100; ++step) {
        controller.setSelection(CodeLineSelection::fromPosition({step * 150, 3}));
        typeText(controller, u"x"_qs);
    }
    // One hundred steps and the starting state make more than 100 records.
    EXPECT_GT(controller.undoRecordCount(), 100);
    EXPECT_GT(controller.undoHistoryBytes(), 0);
    // Each step holds one copied segment of line slots and one new line, not a document.
    EXPECT_LT(controller.undoHistoryBytes(), documentBytes / 2);
}

// Each setText replaces all 2000 lines, so neighbouring records have little to share and the byte
// budget is what cuts the history.
TEST(UndoHistoryTest, WholeTextReplacementsAreBoundedByMemory)
{
    auto controller = controllerFor(u"|"_qs);
    constexpr qint64 budget = 1024 * 1024;
    controller->setUndoHistoryLimits(CodeLineEditingCache::kMaxRecords, budget);
    for (int i = 0; i < 20; ++i)
        controller->setText(numberedText(2000, QString::number(i)));
    EXPECT_LE(controller->undoHistoryBytes(), budget);
    EXPECT_LT(controller->undoRecordCount(), 10);
    // The newest text is number 19, so one undo must give number 18: records are dropped from the
    // oldest end.
    controller->undo();
    EXPECT_EQ(controller->text(), numberedText(2000, u"18"_qs));
    while (controller->canUndo())
        controller->undo();
    // The empty start was among the dropped records, so undoing as far as possible still ends on
    // one of the numbered texts.
    EXPECT_NE(controller->text(), QString());
}

TEST(UndoHistoryTest, TheLatestStepStaysUndoableWhateverItsSize)
{
    auto controller = controllerFor(u"|"_qs);
    // 1024 bytes is far less than one text of 500 lines, yet the current record and the one before
    // it are kept, so the last change can be undone. The empty start is dropped, which is why
    // nothing is left to undo after that.
    controller->setUndoHistoryLimits(CodeLineEditingCache::kMaxRecords, 1024);
    controller->setText(numberedText(500, u"first"_qs));
    controller->setText(numberedText(500, u"second"_qs));
    EXPECT_EQ(controller->undoRecordCount(), 2);
    controller->undo();
    EXPECT_EQ(controller->text(), numberedText(500, u"first"_qs));
    EXPECT_FALSE(controller->canUndo());
}

} // namespace
