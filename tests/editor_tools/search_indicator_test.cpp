// The in-note search indicator: its holder, the counter, match navigation and the commands
// over the editor's real controller.

#include "editor_tools/find/find_replace_logic.h"
#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_find_tools.h"
#include "editor_tools/find/note_editor_search_indicator_commands.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/find/note_editor_search_indicator_title_binding.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mirt::editor_tools;
using mirt::testing::EditorToolsFixture;

namespace {

// Only the query is set and the other search options keep their defaults. The matches come from
// the real search, so their offsets are true positions in the text.
QList<MatchResult> find(const QString& text, const QString& query)
{
    return FindReplaceLogic::performTextSearch(text, {.query = query});
}

// A text of that many letters, searched for the letter itself, yields one match per character: 3
// gives matches at 0, 1 and 2, and 0 gives an empty list.
QList<MatchResult> matchesOf(int count)
{
    return find(QString(count, u'a'), u"a"_qs);
}

struct CounterCase {
    // It becomes the suffix of the generated test name, so it has to be unique in the table and
    // use only letters, digits and underscores.
    const char* name;
    int matches;
    // Both indices count from zero while the expected text counts from one: a current match of 4
    // among 12 reads 5/12.
    std::optional<int> stateCurrent;
    std::optional<int> selected;
    QString expected;
};

class CounterTable : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTable, FormatsTheCounter)
{
    const CounterCase& c = GetParam();
    NoteEditorSearchIndicatorNotifier indicator;
    // The matches go in before the index, because an index is kept only when it fits the list held
    // at that moment.
    indicator.updateSession(u"a"_qs, matchesOf(c.matches));
    indicator.setCurrentMatchIndex(c.stateCurrent);
    EXPECT_EQ(NoteEditorSearchIndicatorTitle::formatMatchCounter(indicator.state(), c.selected),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CounterTable,
    ::testing::Values(CounterCase{"no_matches", 0, std::nullopt, std::nullopt, u"0/0"_qs},
                      CounterCase{"none_current", 12, std::nullopt, std::nullopt, u"?/12"_qs},
                      CounterCase{"state_current", 12, 4, std::nullopt, u"5/12"_qs},
                      // The editor's selection wins over the stored current match.
                      CounterCase{"selection_wins", 12, 6, 2, u"3/12"_qs}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// One notifier runs through all the steps, so each expectation depends on the state the steps
// before it left. Keep the order when adding a step.
TEST(SearchIndicatorNotifierTest, SessionRules)
{
    NoteEditorSearchIndicatorNotifier indicator;
    EXPECT_EQ(indicator.state(), NoteEditorSearchIndicatorState::defaults());
    EXPECT_TRUE(indicator.state().ignoreCase);

    indicator.updateFindReplaceFormState(u"a"_qs, false, true, true, u"b"_qs, true);
    indicator.updateSession(u"a"_qs, matchesOf(5));
    indicator.setCurrentMatchIndex(4);
    // 4 is the last valid index of five matches.
    EXPECT_EQ(indicator.state().currentMatchIndex, 4);
    // The form survives a new session; fewer matches drop the current one.
    indicator.updateSession(u"a"_qs, matchesOf(3));
    // Index 4 does not fit three matches, whose indices end at 2. It is dropped, not clamped to
    // the last match.
    EXPECT_FALSE(indicator.state().currentMatchIndex.has_value());
    EXPECT_TRUE(indicator.state().useRegex);
    EXPECT_EQ(indicator.state().replaceText, u"b"_qs);
    // 3 equals the match count and so lies one past the last index. The setter ignores it instead
    // of storing it, and the negative index below fares the same.
    indicator.setCurrentMatchIndex(3);
    EXPECT_FALSE(indicator.state().currentMatchIndex.has_value());
    indicator.setCurrentMatchIndex(-1);
    EXPECT_FALSE(indicator.state().currentMatchIndex.has_value());
    indicator.setCurrentMatchIndex(2);
    // Editing the form alone leaves the results as they are: the form now says "ab", yet the three
    // matches found for "a" and the current index 2 stay until the next updateSession.
    indicator.updateFindReplaceFormState(u"ab"_qs, true, false, false, QString(), false);
    EXPECT_EQ(indicator.state().currentMatchIndex, 2);
    EXPECT_EQ(indicator.state().totalMatches(), 3);

    // A query of spaces is no session at all.
    indicator.updateSession(u"   "_qs, matchesOf(3));
    // The three matches passed along with the blank query are not kept either: the state has to
    // equal the defaults as a whole, form options included.
    EXPECT_FALSE(indicator.state().hasKeyword());
    EXPECT_EQ(indicator.state(), NoteEditorSearchIndicatorState::defaults());
}

TEST(SearchIndicatorNotifierTest, CopyWithClearWinsAndKeepsMatches)
{
    NoteEditorSearchIndicatorNotifier indicator;
    indicator.updateSession(u"a"_qs, matchesOf(2));
    // The index and the clear flag are given together on purpose, to show which one counts. Fields
    // left out keep their old value, so the two matches found for "a" stay under the new keyword
    // "b"; copyWith does not search again.
    const NoteEditorSearchIndicatorState next =
        indicator.state().copyWith({.keyword = u"b"_qs, .currentMatchIndex = 1,
                                    .clearCurrentMatchIndex = true});
    EXPECT_EQ(next.keyword, u"b"_qs);
    EXPECT_FALSE(next.currentMatchIndex.has_value());
    EXPECT_EQ(next.totalMatches(), 2);
}

// Runs the find support and the commands over a real editor, with counters and a list in place of
// the screen around it. The callbacks capture this, so an instance must stay where it was built
// and must not be copied or moved.
struct FindSupportFixture {
    explicit FindSupportFixture(const QString& text) : editor(text)
    {
        support = std::make_unique<NoteEditorFindReplaceSupport>(NoteEditorFindReplaceSupport::Inputs{
            .adapter = editor.adapter,
            .contextProvider = [this] { return editor.editor.get(); },
            .isMounted = [] { return true; },
            .searchIndicatorProvider = [this] { return &indicator; },
            .onRevealCaret = [this] { ++reveals; },
            .onRequestEditorFocus = [this] { ++focusRequests; },
            .isNoteInTrash = [this] { return inTrash; },
            .openPanel =
                [this](FindReplaceOpenRequest request) -> QCoro::Task<void> {
                // No panel is shown. The request is kept so that a test can read it and call its
                // callbacks, and the coroutine ends without suspending, so waiting for
                // openFindReplace does not hang.
                opened.push_back(std::move(request));
                co_return;
            },
        });
        // The commands hold a reference to the support and use the same indicator. Being declared
        // after support, they are destroyed before it.
        commands = std::make_unique<NoteEditorSearchIndicatorCommands>(
            *support, [this] { return &indicator; });
    }

    // Searches the editor's present text, so the offsets in the session fit what the commands will
    // select. After a change to the text the session has to be started again.
    void startSession(const QString& query)
    {
        indicator.updateSession(query, find(editor.text(), query));
    }

    EditorToolsFixture editor;
    NoteEditorSearchIndicatorNotifier indicator;
    std::unique_ptr<NoteEditorFindReplaceSupport> support;
    std::unique_ptr<NoteEditorSearchIndicatorCommands> commands;
    std::vector<FindReplaceOpenRequest> opened;
    // Read when the support asks, not when it is built, so a test may set it after construction as
    // long as it does so before opening the panel.
    bool inTrash = false;
    int reveals = 0;
    int focusRequests = 0;
};

struct StepCase {
    const char* name;
    QString text;
    QString query;
    // The base may be larger than the extent, which stands for a selection made backward. Equal
    // values are a caret.
    int base;
    int extent;
    bool forward;
    int expected;
};

class MatchStepTable : public ::testing::TestWithParam<StepCase> {};

// No current match is stored before the step, so the editor's selection alone decides where it
// starts. Afterwards the stored index, the selection and the support's own lookup must all name
// the same match.
TEST_P(MatchStepTable, SelectsTheAdjacentMatch)
{
    const StepCase& c = GetParam();
    FindSupportFixture f(c.text);
    f.startSession(c.query);
    f.editor.select(c.base, c.extent);
    if (c.forward)
        f.commands->goToNextMatch();
    else
        f.commands->goToPreviousMatch();
    // Stops the test on a mismatch, since the next line uses the expected index to read the match
    // list.
    ASSERT_EQ(f.indicator.state().currentMatchIndex, c.expected);
    const MatchResult& chosen = f.indicator.state().matches[c.expected];
    // start() and end() are ordered whatever the direction of the selection, so the comparison
    // holds for either one.
    EXPECT_EQ(f.editor.selection().start(), chosen.start);
    EXPECT_EQ(f.editor.selection().end(), chosen.end);
    EXPECT_EQ(f.support->findSelectedSearchMatchIndex(f.indicator.state().matches), c.expected);
    // One step reveals the caret exactly once, also when it wraps around.
    EXPECT_EQ(f.reveals, 1);
}

// In "ab ab ab" the matches span 0 to 2, 3 to 5 and 6 to 8. From a caret at 1, next is the match
// at 3, index 1. The backward selection from 5 to 3 covers index 1, so next gives 2 and previous
// gives 0. In "xxxxxx" the matches do not overlap: they start at 0, 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchStepTable,
    ::testing::Values(
        StepCase{"next_after_last_wraps", u"ab ab ab x"_qs, u"ab"_qs, 9, 9, true, 0},
        StepCase{"previous_before_first_wraps", u"x ab ab ab"_qs, u"ab"_qs, 0, 0, false, 2},
        StepCase{"next_from_caret", u"ab ab ab"_qs, u"ab"_qs, 1, 1, true, 1},
        // The adjacent match starts at the caret and is skipped.
        StepCase{"next_skips_adjacent", u"xxxxxx"_qs, u"xx"_qs, 0, 2, true, 2},
        StepCase{"backward_selection_next", u"ab ab ab"_qs, u"ab"_qs, 5, 3, true, 2},
        StepCase{"backward_selection_previous", u"ab ab ab"_qs, u"ab"_qs, 5, 3, false, 0}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(SearchIndicatorCommandsTest, ActOnlyWithAKeywordAndClearWithoutMatches)
{
    FindSupportFixture f(u"one two"_qs);
    f.editor.select(0, 3);
    // No session has begun, so there is no keyword and the command must leave the selection alone.
    f.commands->goToNextMatch();
    EXPECT_FALSE(f.commands->isSearchIndicatorActive());
    EXPECT_EQ(f.editor.selection(), (mirt::engine::TextSelection{0, 3}));

    // Being active depends on the keyword, not on the matches. With "zzz" and an empty list the
    // indicator is active, but a step has nowhere to go: no match becomes current and the
    // selection stays at 0 to 3.
    f.indicator.updateSession(u"zzz"_qs, {});
    f.indicator.setCurrentMatchIndex(0);
    f.commands->goToNextMatch();
    EXPECT_TRUE(f.commands->isSearchIndicatorActive());
    EXPECT_FALSE(f.indicator.state().currentMatchIndex.has_value());
    EXPECT_EQ(f.editor.selection(), (mirt::engine::TextSelection{0, 3}));
}

TEST(SearchIndicatorCommandsTest, ClearCollapsesToTheExtentAndResetsTheOptions)
{
    FindSupportFixture f(u"one two one"_qs);
    // Moves the form away from its defaults first. Otherwise the last check could not tell whether
    // clearing resets the options as well as the matches.
    f.indicator.updateFindReplaceFormState(u"one"_qs, false, true, true, u"x"_qs, true);
    f.startSession(u"one"_qs);
    // Selects the last "one" backward, so the extent 8 is the start of the selection. A caret at 8
    // afterwards proves that the extent is used and not the end, 11.
    f.editor.select(11, 8);
    f.commands->clearFindResults();
    EXPECT_EQ(f.editor.selection(), mirt::engine::TextSelection::collapsed(8));
    EXPECT_EQ(f.indicator.state(), NoteEditorSearchIndicatorState::defaults());
}

struct CandidateCase {
    const char* name;
    QString text;
    int base;
    int extent;
    // No value means that the panel opens without a proposed query, which is not the same as
    // proposing an empty one.
    std::optional<QString> expected;
};

class CandidateTable : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateTable, ProposesTheSelectedText)
{
    const CandidateCase& c = GetParam();
    FindSupportFixture f(c.text);
    f.editor.select(c.base, c.extent);
    QCoro::waitFor(f.support->openFindReplace());
    // Guards the access to the first request below, and shows that one call opens the panel once.
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0].initialQuery, c.expected);
}

// Longer than the 100 characters that are proposed at most, so the first case gets 100 of the 150.
const QString k150 = QString(150, u'q');

// Spaces around the text are kept, as in " b " from 1 to 4 of "a b c", but a selection of nothing
// except spaces proposes no query. The backward selection from 5 to 3 still yields "cd" in reading
// order.
INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateTable,
    ::testing::Values(CandidateCase{"first_hundred", k150, 0, 150, QString(100, u'q')},
                      CandidateCase{"backward_selection", u"ab cd"_qs, 5, 3, u"cd"_qs},
                      CandidateCase{"not_trimmed", u"a b c"_qs, 1, 4, u" b "_qs},
                      CandidateCase{"only_spaces", u"a   b"_qs, 1, 4, std::nullopt},
                      CandidateCase{"caret", u"abc"_qs, 1, 1, std::nullopt}),
    [](const ::testing::TestParamInfo<CandidateCase>& info) { return std::string(info.param.name); });

TEST(FindSupportTest, OpensReadOnlyInTheTrashAndWiresTheSession)
{
    FindSupportFixture f(u"one two one"_qs);
    f.inTrash = true;
    QCoro::waitFor(f.support->openFindReplace());
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_TRUE(f.opened[0].readOnly);
    // The panel works on the note's own adapter, so the addresses are compared.
    EXPECT_EQ(f.opened[0].adapter, &f.editor.adapter);
    // Plays the panel's part: it reports the query, the matches at 0 and 8, and 1 as the current
    // one. All of it must arrive in the shared indicator.
    f.opened[0].onSessionChanged(u"one"_qs, find(f.editor.text(), u"one"_qs), 1);
    EXPECT_EQ(f.indicator.state().totalMatches(), 2);
    EXPECT_EQ(f.indicator.state().currentMatchIndex, 1);
    // Closing the panel asks for the editor's focus once.
    f.opened[0].onClosed();
    EXPECT_EQ(f.focusRequests, 1);
}

TEST(SearchIndicatorTitleTest, BindingShowsTheIndicatorAndDispatchesCommands)
{
    // The indicator, the bar and the locals captured by the callbacks are declared before the
    // binding, so they are destroyed after it.
    NoteEditorSearchIndicatorNotifier indicator;
    QWidget bar;
    QStringList sent;
    std::optional<int> selected;
    QList<bool> activity;
    NoteEditorSearchIndicatorTitleBinding binding(
        {.indicator = indicator,
         .selectedMatchIndex = [&](const QList<MatchResult>&) { return selected; },
         .dispatchCommand = [&](const QString& id) { sent << id; },
         .maxKeywordWidth = NoteEditorSearchIndicatorTitle::kEditorScreenMaxKeywordWidth,
         .onActiveChanged = [&](bool on) { activity << on; }},
        &bar);
    EXPECT_FALSE(binding.isActive());
    indicator.updateSession(u"a"_qs, matchesOf(12));
    EXPECT_TRUE(binding.isActive());
    EXPECT_EQ(binding.title()->counterText(), u"?/12"_qs);
    // Changing this local notifies nobody. refresh() makes the binding ask for the selected match
    // again, and index 2 then reads 3/12.
    selected = 2;
    binding.refresh();
    EXPECT_EQ(binding.title()->counterText(), u"3/12"_qs);
    indicator.clearSession();
    // Activity is reported on a change only: neither construction nor refresh() added an entry.
    EXPECT_EQ(activity, (QList<bool>{true, false}));

    indicator.updateSession(u"a"_qs, matchesOf(2));
    NoteEditorSearchIndicatorTitle* title = binding.title();
    // The bar is never shown, so the title is given its size by hand before its part rectangles
    // are read.
    title->resize(title->sizeHint());
    EXPECT_LE(title->partRect(NoteEditorSearchIndicatorTitle::Part::keyword).width(), 220);
    // The parts are clicked in the order in which the commands are expected below.
    for (const auto part : {NoteEditorSearchIndicatorTitle::Part::clear,
                            NoteEditorSearchIndicatorTitle::Part::keyword,
                            NoteEditorSearchIndicatorTitle::Part::previous,
                            NoteEditorSearchIndicatorTitle::Part::next}) {
        const QPointF at = title->partRect(part).center();
        // A release alone is enough to dispatch a command; no press is sent. The button state is
        // empty because the left button is already up when the event arrives.
        QMouseEvent release(QEvent::MouseButtonRelease, at, title->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &release);
    }
    // A click on the keyword itself opens find and replace. sendEvent delivers at once, so the
    // list is complete here.
    EXPECT_EQ(sent, (QStringList{u"editor.cmd.clear_find_results"_qs, u"editor.cmd.find_replace"_qs,
                                 u"editor.cmd.search_previous_match"_qs,
                                 u"editor.cmd.search_next_match"_qs}));
}

TEST(SearchIndicatorTitleTest, TheQueryIsShownWholeWhenItFitsAndTheButtonsStayInside)
{
    const struct {
        QString keyword;
        bool whole;
    } cases[] = {
        {u"hello"_qs, true},
        {u"a"_qs, true},
        {u"你好世界"_qs, true},
        {u"two\nlines"_qs, true},
        {QString(80, u'w'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        NoteEditorSearchIndicatorNotifier indicator;
        QWidget bar;
        // The other callbacks are left unset, and the binding must still show the title without
        // them.
        NoteEditorSearchIndicatorTitleBinding binding(
            {.indicator = indicator, .maxKeywordWidth = NoteEditorSearchIndicatorTitle::kEditorScreenMaxKeywordWidth},
            &bar);
        // The matches belong to "a" and not to the keyword; only their number matters here, for
        // the counter beside the keyword.
        indicator.updateSession(c.keyword, matchesOf(3));
        NoteEditorSearchIndicatorTitle* title = binding.title();
        title->resize(title->sizeHint());
        const QString shown = title->shownKeyword();
        if (c.whole) {
            // The title shows one line, so a line break in the query appears as a space. The copy
            // is needed because replace() changes the string in place.
            EXPECT_EQ(shown, QString(c.keyword).replace(u'\n', u' '));
        } else {
            // A query that is too long is cut at its end, with an ellipsis as the last character,
            // and the chip then takes its full width of 220.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_EQ(title->partRect(NoteEditorSearchIndicatorTitle::Part::keyword).width(), 220);
        }
        // Squeezed by a narrow title bar, the chip gives way and the next button stays in view.
        title->resize(title->minimumSizeHint());
        EXPECT_LE(title->partRect(NoteEditorSearchIndicatorTitle::Part::next).right(), title->width() - 1);
    }
}

TEST(FindToolsTest, WireTheDelegatesFindOperationsToTheEditor)
{
    EditorToolsFixture editor(u"ab ab"_qs);
    NoteEditorSearchIndicatorNotifier indicator;
    NoteEditorFindTools tools({.adapter = editor.adapter,
                               .context = [&] { return editor.editor.get(); },
                               .isMounted = [] { return true; },
                               .searchIndicator = [&] { return &indicator; }});
    mirt::commands::NoteEditorCommandPaletteDelegate::Operations operations;
    // The operations receive a pointer to the commands owned by tools, so tools has to outlive
    // them.
    tools.wire(operations);
    ASSERT_TRUE(operations.openFindReplace);
    ASSERT_EQ(operations.searchIndicatorCommands, &tools.commands());
    indicator.updateSession(u"ab"_qs, find(editor.text(), u"ab"_qs));
    // The caret stands inside the first "ab", so next selects the second one, at 3 to 5.
    editor.caret(1);
    operations.searchIndicatorCommands->goToNextMatch();
    EXPECT_EQ(editor.selection(), (mirt::engine::TextSelection{3, 5}));
    EXPECT_EQ(indicator.state().currentMatchIndex, 1);
}

} // namespace
