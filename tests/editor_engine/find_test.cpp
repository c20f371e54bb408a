/*
 * Tests text search in two layers. The search functions are called directly with lines, a caret
 * and a pattern, and answer at once. The find controller starts a search when its input field or
 * the edited text changes, and the answer arrives later through the event loop, so tests wait
 * until no search is pending before they read a result. The folded tests at the end add that
 * matches are counted in flat lines, while the editor shows only unfolded ones.
 */
#include "editor_engine/model/code_find_controller_impl.h"
#include "editor_engine/model/code_find_search.h"
#include "editor_engine/model/code_line_editing_controller_delegate.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "event_loop.h"
#include "marked_text.h"
#include "test_printers.h"
#include "typing.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// A match lies on one line and runs forward; end is the column after its last character.
CodeLineSelection match(int line, int start, int end)
{
    return {line, start, line, end};
}

struct SearchCase {
    const char* name;
    QString text;
    QString pattern;
    // An empty list means that the search is expected to give no result at all.
    QList<CodeLineSelection> matches;
};

class FindSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindSearchTest, MatchesLiteralTextIgnoringCase)
{
    const auto result = CodeFindSearch::run(CodeLineExtension::codeLines(GetParam().text),
                                            CodeLineSelection::zero(), {GetParam().pattern});
    // Without a match the search answers nullopt, not a result with an empty list, so code that
    // has a result can rely on there being a match.
    if (GetParam().matches.isEmpty()) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->matches, GetParam().matches);
}

// As a regular expression a.b would also match axb at column 4, and [x would not even be valid.
// Matches do not overlap: in aaaa the search for aa goes on at column 2 after the match at 0, so
// the one at 1 is not listed.
INSTANTIATE_TEST_SUITE_P(
    Find, FindSearchTest,
    ::testing::Values(
        SearchCase{"dot_is_literal", u"a.b axb"_qs, u"a.b"_qs, {match(0, 0, 3)}},
        SearchCase{"bracket_is_literal", u"f(x) f[x]"_qs, u"[x"_qs, {match(0, 6, 8)}},
        SearchCase{"case_is_ignored",
                   u"Word word WORD"_qs,
                   u"wOrD"_qs,
                   {match(0, 0, 4), match(0, 5, 9), match(0, 10, 14)}},
        SearchCase{"non_overlapping", u"aaaa"_qs, u"aa"_qs, {match(0, 0, 2), match(0, 2, 4)}},
        SearchCase{
            "match_at_line_end_stays_on_its_line", u"xab\ncd"_qs, u"ab"_qs, {match(0, 1, 3)}},
        SearchCase{"no_match", u"abc"_qs, u"z"_qs, {}},
        SearchCase{"empty_pattern", u"abc"_qs, QString(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Folded lines are counted as if all folds were open: a { is 0, its children are 1 and 2, and the
// closing line is 3 although it is only the second visible line.
TEST(FindSearchTest, MatchesInsideFoldedLinesUseFlatLines)
{
    const CodeLines lines = CodeLines::of(
        {CodeLine(u"a {"_qs, {CodeLine(u"  hit"_qs), CodeLine(u"  x"_qs)}), CodeLine(u"} hit"_qs)});
    const auto result = CodeFindSearch::run(lines, CodeLineSelection::zero(), {u"hit"_qs});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->matches, (QList<CodeLineSelection>{match(1, 2, 5), match(3, 2, 5)}));
}

struct CurrentCase {
    const char* name;
    CodeLineSelection selection;
    int current;
};

class CurrentMatchTest : public ::testing::TestWithParam<CurrentCase> {};

TEST_P(CurrentMatchTest, IsTheLastMatchAtOrBeforeTheCaret)
{
    const QList<CodeLineSelection> matches{match(2, 0, 3), match(5, 0, 3), match(9, 2, 5)};
    EXPECT_EQ(CodeFindSearch::currentMatchIndex(matches, GetParam().selection), GetParam().current);
}

// The start of a match decides. A caret at (9,2) is on the start of the third match and picks
// index 2, while (9,1) is still before it and picks index 1. With the caret before all matches
// there is none to look back to, and the first is taken.
INSTANTIATE_TEST_SUITE_P(
    Find, CurrentMatchTest,
    ::testing::Values(
        CurrentCase{"caret_between", CodeLineSelection::fromPosition({6, 0}), 1},
        CurrentCase{"caret_before_all", CodeLineSelection::fromPosition({1, 0}), 0},
        CurrentCase{"caret_inside_the_last", CodeLineSelection::fromPosition({9, 3}), 2},
        CurrentCase{"caret_right_after_a_match", CodeLineSelection::fromPosition({5, 3}), 1},
        CurrentCase{"caret_at_the_start_of_a_match", CodeLineSelection::fromPosition({9, 2}), 2},
        CurrentCase{"caret_before_a_match_on_its_line", CodeLineSelection::fromPosition({9, 1}),
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

QString tenLines()
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(i == 2 || i == 5 || i == 9 ? u"a hit b"_qs : u"line"_qs);
    return lines.join(u'\n');
}

class FindControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editing.setText(tenLines());
        editing.setSelection(CodeLineSelection::fromPosition({6, 0}));
        find = std::make_unique<CodeFindControllerImpl>(editing);
    }

    // The value has to be set first: while it is empty the controller counts as closed and ignores
    // changes in its input field.
    void open(const QString& pattern)
    {
        find->setValue(CodeFindValue{});
        find->findInputController().setText(pattern);
    }

    // Answers false when the search is still pending after the default time of waitFor, so callers
    // assert on it.
    bool settled()
    {
        return waitFor([&] { return !find->isSearchPending(); });
    }

    // Reads through both optionals unchecked, so call it only once a search has settled with a
    // match.
    int currentLine() const { return find->value()->result->currentMatch().baseIndex; }

    // Declared before find and so destroyed after it, because the find controller is built on this
    // object.
    CodeLineEditingControllerImpl editing;
    std::unique_ptr<CodeFindControllerImpl> find;
};

TEST_F(FindControllerTest, TypingAPatternSearchesAndPicksTheMatchBeforeTheCaret)
{
    open(u"HIT"_qs);
    ASSERT_TRUE(find->value().has_value());
    // The flag is already set before the event loop has run, so a view can show the search at
    // once.
    EXPECT_TRUE(find->value()->searching);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(find->value()->result.has_value());
    EXPECT_FALSE(find->value()->searching);
    EXPECT_EQ(find->value()->result->matches.size(), 3);
    EXPECT_EQ(currentLine(), 5);
    EXPECT_EQ(find->currentMatchSelection(), match(5, 2, 5));
}

TEST_F(FindControllerTest, StepsWrapAround)
{
    open(u"hit"_qs);
    ASSERT_TRUE(settled());
    find->nextMatch();
    EXPECT_EQ(currentLine(), 9);
    find->nextMatch();
    EXPECT_EQ(currentLine(), 2);
    find->previousMatch();
    EXPECT_EQ(currentLine(), 9);
}

TEST_F(FindControllerTest, NoMatchAndEmptyPatternLeaveNoResult)
{
    open(u"zzz"_qs);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(find->value()->result.has_value());
    EXPECT_FALSE(find->value()->searching);
    find->findInputController().setText(QString());
    // No waiting is needed here: an empty pattern clears the result at once instead of starting a
    // search.
    EXPECT_FALSE(find->value()->result.has_value());
    EXPECT_FALSE(find->value()->searching);
    EXPECT_FALSE(find->allMatchSelections().has_value());
}

TEST_F(FindControllerTest, CaretMovesKeepTheMatchTypingSearchesAgain)
{
    open(u"hit"_qs);
    ASSERT_TRUE(settled());
    find->nextMatch();
    editing.setSelection(CodeLineSelection::fromPosition({0, 0}));
    EXPECT_FALSE(find->isSearchPending());
    EXPECT_EQ(currentLine(), 9);

    typeText(editing, u"x"_qs);
    EXPECT_TRUE(find->isSearchPending());
    ASSERT_TRUE(settled());
    EXPECT_EQ(currentLine(), 2);
}

TEST_F(FindControllerTest, TypingInTheFieldWhileClosedChangesNothing)
{
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    find->addListener(listener);
    find->findInputController().setText(u"hit"_qs);
    EXPECT_FALSE(find->value().has_value());
    EXPECT_FALSE(find->isSearchPending());
    EXPECT_EQ(calls, 0);
}

// All three patterns are set before the event loop runs. An answer for line, which has seven
// matches, must not overwrite the one for the last pattern.
TEST_F(FindControllerTest, OnlyTheNewestPatternIsApplied)
{
    open(u"line"_qs);
    find->findInputController().setText(u"hit"_qs);
    find->findInputController().setText(u"a hit"_qs);
    ASSERT_TRUE(settled());
    EXPECT_EQ(find->value()->option.pattern, u"a hit"_qs);
    EXPECT_EQ(find->value()->result->matches.size(), 3);
}

TEST_F(FindControllerTest, AnAnswerAfterDisposeChangesNothing)
{
    // There is no wait after opening, so dispose comes while the search is still pending.
    open(u"hit"_qs);
    const std::optional<CodeFindValue> before = find->value();
    find->dispose();
    // Give a late answer every chance to arrive.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(find->value(), before);
    // A disposed controller no longer follows the edited text either, so typing starts no search.
    typeText(editing, u"x"_qs);
    EXPECT_FALSE(find->isSearchPending());
}

// A host may drop its find controller from a listener of the very answer it is handed.
TEST_F(FindControllerTest, AListenerMayDestroyTheControllerOnAnAnswer)
{
    open(u"hit"_qs);
    bool answered = false;
    const Listener listener = makeListener([&] {
        // The listener can also be called for changes that bring no result, so it waits for one.
        // The check of find itself covers a call after the reset.
        if (find && find->value() && find->value()->result) {
            answered = true;
            find.reset();
        }
    });
    find->addListener(listener);
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(find, nullptr);
    // The editing controller lives on, and its change must no longer reach the destroyed find
    // controller.
    typeText(editing, u"x"_qs);
    waitFor([] { return false; }, 50);
}

TEST_F(FindControllerTest, FocusRequestSelectsTheFieldText)
{
    open(u"hit"_qs);
    int requests = 0;
    const Listener listener = makeListener([&] { ++requests; });
    find->findInputController().addFocusRequestListener(listener);
    find->focusOnFindInput();
    EXPECT_EQ(requests, 1);
    // The range covers all three letters of hit, so the next typed text replaces the old pattern.
    EXPECT_EQ(find->findInputController().selection(), (TextSelection{0, 3}));
}

TEST(FindFoldedTest, AFoldedMatchIsUnfoldedOnlyWhenItBecomesCurrent)
{
    CodeLineEditingControllerImpl editing(CodeLines::of(
        {CodeLine(u"hit {"_qs, {CodeLine(u"  hit"_qs), CodeLine(u"  x"_qs)}), CodeLine(u"}"_qs)}));
    // Here the find controller works through a delegate instead of on the editing controller
    // itself. Both are declared before it and so outlive it.
    CodeLineEditingControllerDelegate delegate(&editing);
    CodeFindControllerImpl find(delegate);
    find.setValue(CodeFindValue{});
    find.findInputController().setText(u"zzz"_qs);
    ASSERT_TRUE(waitFor([&] { return !find.isSearchPending(); }));
    // The caret is at the start, so the first match (line 0) becomes current: nothing unfolds.
    find.findInputController().setText(u"hit"_qs);
    ASSERT_TRUE(waitFor([&] { return !find.isSearchPending(); }));
    // Two visible lines means the fold is still closed, although the search also found the hit
    // inside it.
    EXPECT_EQ(editing.codeLines().length(), 2);
    EXPECT_EQ(find.allMatchSelections(), (QList<CodeLineSelection>{match(0, 0, 3)}));

    // The next match is inside the fold, which has to open before the match can be selected. The
    // list grows from two to four lines, and the second match now appears among the selections.
    find.nextMatch();
    EXPECT_EQ(editing.codeLines().length(), 4);
    EXPECT_FALSE(find.isSearchPending()); // the unfolding starts no search
    EXPECT_EQ(find.currentMatchSelection(), match(1, 2, 5));
    EXPECT_EQ(find.allMatchSelections(),
              (QList<CodeLineSelection>{match(0, 0, 3), match(1, 2, 5)}));
}

TEST(FindFoldedTest, ASingleMatchStepCentresIt)
{
    CodeLineEditingControllerImpl editing;
    editing.setText(u"one hit"_qs);
    CodeFindControllerImpl find(editing);
    find.setValue(CodeFindValue{});
    find.findInputController().setText(u"hit"_qs);
    ASSERT_TRUE(waitFor([&] { return !find.isSearchPending(); }));
    // Counting starts after the search has settled, so its own notifications are not included.
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    find.addListener(listener);
    // With a single match the step wraps round to that same match.
    find.nextMatch();
    EXPECT_EQ(calls, 0); // the value is unchanged
    EXPECT_EQ(find.currentMatchSelection(), match(0, 4, 7));
}

} // namespace
