// The editing commands on a real editor, offscreen, frames flushed: clipboard feedback, caret
// moves to line bounds, line operations, viewport jumps, footnote additions, the toolbar
// context and the parent-node selection against the real core.

#include "../core_bridge/await_task.h"
#include "commands/editor_templates.h"
#include "core_bridge/core_lib.h"
#include "editor_commands_fixture.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
namespace commands = mirt::commands;
namespace core_bridge = mirt::core_bridge;
namespace engine = mirt::engine;
namespace platform = mirt::platform;
using mirt::testing::numberedLines;
using mirt::commands::EditorCommandManager;
using mirt::commands::EditorTemplates;
using mirt::commands::EditorToolbarContextSig;
using mirt::commands::FootnoteContextKind;
using mirt::engine::TextAffinity;
using mirt::engine::TextSelection;
using mirt::testing::EditorCommandsFixture;

namespace mirt::engine {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// TextSelection. Without it, a failed comparison might print raw bytes instead of offsets.
inline void PrintTo(const TextSelection& selection, std::ostream* out)
{
    *out << selection.toString().toStdString();
}
} // namespace mirt::engine

namespace {

// An unset clipboard means that nothing was written, and an empty info or error means that no such
// message may appear.
struct ClipboardRow {
    const char* name;
    QString text;
    TextSelection selection;
    bool cut;
    std::optional<QString> clipboard;
    QString textAfter;
    QString info;
    QString error;
};

TEST(EditorCommandManagerTest, CopyAndCutWriteTheClipboardAndConfirmOrRefuse)
{
    // A caret means different things to the two commands: copy takes the whole note, while cut
    // refuses and leaves the text alone. Selections may run backwards, as {1, 0} does. In "ab\ncd"
    // the cut {1, 4} takes "b\nc", line break included, and leaves "ad".
    const QList<ClipboardRow> rows{
        {"copy with a caret takes the whole text", u"ab"_qs, {1, 1}, false, u"ab"_qs, u"ab"_qs,
         EditorCommandManager::kCopiedAll, {}},
        {"copy of one character", u"ab"_qs, {1, 0}, false, u"a"_qs, u"ab"_qs,
         EditorCommandManager::kCopiedSelection, {}},
        {"copy of an empty note", {}, {0, 0}, false, std::nullopt, {}, {},
         EditorCommandManager::kNothingToCopy},
        {"cut of a selection across lines", u"ab\ncd"_qs, {1, 4}, true, u"b\nc"_qs, u"ad"_qs,
         EditorCommandManager::kCut, {}},
        {"cut with a caret changes nothing", u"ab\ncd"_qs, {4, 4}, true, std::nullopt,
         u"ab\ncd"_qs, {}, EditorCommandManager::kSelectBeforeCut},
    };
    for (const ClipboardRow& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCommandsFixture f(row.text);
        f.select(row.selection.baseOffset, row.selection.extentOffset);
        // Copy and cut return tasks, so the test waits for the end before it reads clipboard, text
        // and messages.
        mirt::testing::await(row.cut ? f.manager->cut() : f.manager->copy());
        EXPECT_EQ(f.clipboard->text(), row.clipboard);
        EXPECT_EQ(f.controller.text(), row.textAfter);
        // Comparing whole lists shows that a command reports exactly once, and that a refusal
        // isn't accompanied by a confirmation.
        EXPECT_EQ(f.infos, row.info.isEmpty() ? QStringList() : QStringList{row.info});
        EXPECT_EQ(f.errors, row.error.isEmpty() ? QStringList() : QStringList{row.error});
    }
}

TEST(EditorCommandManagerTest, PasteTakesTheRichPasteFirstAndPlainTextOtherwise)
{
    for (const bool rich : {true, false}) {
        SCOPED_TRACE(rich ? "picture" : "text");
        EditorCommandsFixture f(u"ab"_qs);
        f.select(2, 2);
        // Plain text is on the clipboard in both runs, so the run with the picture also shows that
        // the text isn't pasted on top of it.
        f.clipboard->setText(u"plain"_qs);
        int richCalls = 0;
        // The callback's answer decides the route: true means that it has already inserted its
        // content, false lets the plain text follow.
        f.richPaste = [&] {
            ++richCalls;
            if (rich)
                f.controller.replaceSelection(u"![](p.png)"_qs);
            return rich;
        };
        mirt::testing::await(f.manager->paste());
        EXPECT_EQ(richCalls, 1);
        EXPECT_EQ(f.controller.text(), rich ? u"ab![](p.png)"_qs : u"abplain"_qs);
    }
}

struct BlockRow {
    const char* name;
    QString text;
    TextSelection selection;
    QString textAfter;
};

TEST(EditorCommandManagerTest, ABlockInsertedStandsInAParagraphOfItsOwn)
{
    const QString p = u"![](p.png)"_qs;
    // Line breaks are added just as far as they are missing. After "![](a.png)" two are needed,
    // after "![](a.png)\n" one, and after "ab\n\n" none. Text behind the caret is treated the same
    // way, so "\ncd" gains one break and "abcd" split at 2 gains two on each side. Nothing is
    // added at the start or end of the note.
    const QList<BlockRow> rows{
        {"into an empty note as it is", {}, {0, 0}, p},
        {"after a picture on its line", u"![](a.png)"_qs, {10, 10}, u"![](a.png)\n\n"_qs + p},
        {"on the empty line under a picture", u"![](a.png)\n"_qs, {11, 11},
         u"![](a.png)\n\n"_qs + p},
        {"after a blank line as it is", u"ab\n\n"_qs, {4, 4}, u"ab\n\n"_qs + p},
        {"inside a line splits it", u"abcd"_qs, {2, 2}, u"ab\n\n"_qs + p + u"\n\ncd"_qs},
        {"on an empty line over text", u"\ncd"_qs, {0, 0}, p + u"\n\ncd"_qs},
        {"over a selection", u"a[x]b"_qs, {1, 4}, u"a\n\n"_qs + p + u"\n\nb"_qs},
    };
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCommandsFixture f(row.text);
        f.select(row.selection.baseOffset, row.selection.extentOffset);
        f.manager->insertBlock(p);
        EXPECT_EQ(f.controller.text(), row.textAfter);
    }
    // Two in a row, as two pastes make them.
    EditorCommandsFixture f(u"Pictures:"_qs);
    // Offset 9 is the end of "Pictures:".
    f.select(9, 9);
    f.manager->insertBlock(u"![](a.png)"_qs);
    // The caret isn't set between the two calls, so the first insertion must leave it where the
    // second block still gets its own paragraph after the first.
    f.manager->insertBlock(u"![](b.png)"_qs);
    EXPECT_EQ(f.controller.text(), u"Pictures:\n\n![](a.png)\n\n![](b.png)"_qs);
}

// The steps are the caret offsets expected after each successive call on the same editor.
struct BoundRow {
    const char* name;
    QString text;
    TextSelection start;
    bool forward;
    QList<int> steps;
};

TEST(EditorCommandManagerTest, LineBoundMovesStepThroughLineEndsAndStarts)
{
    // In "ab\ncd" a move forward from 1 stops at 2, the line's end, and then at 3, the next line's
    // start. On the empty line of "ab\n\ncd" start and end are both 3, so the next stop is 4 and
    // then 6. A selection uses up the first move by collapsing: {3, 1} goes to 3 and not on to the
    // line end at 4.
    const QList<BoundRow> rows{
        {"next from inside the first line", u"ab\ncd"_qs, {1, 1}, true, {2, 3}},
        {"previous from the end of the text", u"ab\ncd"_qs, {4, 4}, false, {3, 2}},
        {"previous at 0 stays", u"ab\ncd"_qs, {0, 0}, false, {0, 0}},
        {"previous at 0 before an empty first line", u"\nab"_qs, {0, 0}, false, {0}},
        {"next on an empty line goes to the next line", u"ab\n\ncd"_qs, {3, 3}, true, {4, 6}},
        {"next at the end of the text stays", u"ab\ncd"_qs, {5, 5}, true, {5}},
        {"a selection collapses to its end", u"abcd\nef"_qs, {3, 1}, true, {3}},
        {"a selection collapses to its start", u"abcd\nef"_qs, {1, 6}, false, {1}},
    };
    for (const BoundRow& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCommandsFixture f(row.text);
        f.select(row.start.baseOffset, row.start.extentOffset);
        for (const int expected : row.steps) {
            row.forward ? f.manager->moveToNextLineBound() : f.manager->moveToPrevLineBound();
            EXPECT_EQ(f.selection(), TextSelection::collapsed(expected));
        }
    }
    // An empty note has no bound to move to, so the caret must stay at 0.
    EditorCommandsFixture empty({});
    empty.manager->moveToNextLineBound();
    EXPECT_EQ(empty.selection(), TextSelection::collapsed(0));
}

// The range holds the first and last line index, counted from 0 and both inclusive.
struct RangeRow {
    const char* name;
    engine::CodeLineSelection selection;
    std::optional<std::pair<int, int>> range;
};

TEST(EditorCommandManagerTest, TheLineRangeIsTheCaretsOwnLineWhateverItsAffinity)
{
    using engine::CodeLineSelection;
    // Builds a collapsed selection in line coordinates with an explicit affinity, which the
    // fixture's select calls don't pass.
    const auto caret = [](int line, int column, TextAffinity affinity) {
        return CodeLineSelection::fromPosition({line, column, affinity});
    };
    const QList<RangeRow> rows{
        {"end of the second line, upstream", caret(1, 2, TextAffinity::upstream), std::pair(1, 1)},
        {"end of the second line, downstream", caret(1, 2, TextAffinity::downstream),
         std::pair(1, 1)},
        {"end of the last line", caret(2, 2, TextAffinity::downstream), std::pair(2, 2)},
        {"start of the second line, upstream", caret(1, 0, TextAffinity::upstream),
         std::pair(1, 1)},
        {"a selection ending at column 0 includes that line",
         CodeLineSelection{.baseIndex = 0, .baseOffset = 1, .extentIndex = 2, .extentOffset = 0},
         std::pair(0, 2)},
        {"a backward selection", CodeLineSelection{.baseIndex = 2, .baseOffset = 1,
                                                   .extentIndex = 1, .extentOffset = 0},
         std::pair(1, 2)},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCommandsFixture f(u"ab\ncd\nef"_qs);
        f.controller.setSelection(row.selection);
        EXPECT_EQ(f.manager->lineRangeForCurrentSelection(), row.range);
    }
    // An empty note has no line range at all, rather than (0, 0).
    EXPECT_EQ(EditorCommandsFixture({}).manager->lineRangeForCurrentSelection(), std::nullopt);
}

// The operation is a pointer to a member function, so one loop can run the different commands.
struct LineOpRow {
    const char* name;
    QString text;
    TextSelection selection;
    void (EditorCommandManager::*operation)();
    QString textAfter;
    TextSelection selectionAfter;
};

TEST(EditorCommandManagerTest, LineOperationsDuplicateSelectAndMoveWholeLines)
{
    // Duplicating puts the caret at the end of the copy: for "b" in "a\nb\nc" the copy covers 4 to
    // 5, hence {5, 5}. Moving a line carries the caret along in its column, so offset 1 behind "a"
    // becomes 3 in "b\na"; at either edge of the note the move does nothing. After a deletion the
    // caret keeps column 2 in the line that moves up. A selection touching column 0 of a line
    // includes that line, so {1, 6} grows to {0, 8}.
    const QList<LineOpRow> rows{
        {"duplicate the caret's line", u"a\nb\nc"_qs, {2, 2},
         &EditorCommandManager::duplicateCurrentLinesBelow, u"a\nb\nb\nc"_qs, {5, 5}},
        {"duplicate two selected lines below the second", u"a\nb\nc"_qs, {0, 3},
         &EditorCommandManager::duplicateCurrentLinesBelow, u"a\nb\na\nb\nc"_qs, {7, 7}},
        {"duplicate in an empty note", {}, {0, 0},
         &EditorCommandManager::duplicateCurrentLinesBelow, {}, {0, 0}},
        {"select the caret's line", u"ab\ncd"_qs, {4, 4}, &EditorCommandManager::selectCurrentLine,
         u"ab\ncd"_qs, {3, 5}},
        {"select an empty line leaves a caret at its start", u"a\n\nb"_qs, {2, 2},
         &EditorCommandManager::selectCurrentLine, u"a\n\nb"_qs, {2, 2}},
        {"a selection ending at column 0 selects that line too", u"ab\ncd\nef"_qs, {1, 6},
         &EditorCommandManager::selectCurrentLine, u"ab\ncd\nef"_qs, {0, 8}},
        {"move the last line down", u"a\nb"_qs, {3, 3}, &EditorCommandManager::moveLineDown,
         u"a\nb"_qs, {3, 3}},
        {"move the first line up", u"a\nb"_qs, {1, 1}, &EditorCommandManager::moveLineUp,
         u"a\nb"_qs, {1, 1}},
        {"move the first line down", u"a\nb"_qs, {1, 1}, &EditorCommandManager::moveLineDown,
         u"b\na"_qs, {3, 3}},
        {"delete the line keeps the column", u"abc\nde\nf"_qs, {2, 2},
         &EditorCommandManager::deleteCurrentLine, u"de\nf"_qs, {2, 2}},
        {"delete to the line start", u"ab\ncd"_qs, {4, 4}, &EditorCommandManager::deleteToLineStart,
         u"ab\nd"_qs, {3, 3}},
    };
    for (const LineOpRow& row : rows) {
        SCOPED_TRACE(row.name);
        EditorCommandsFixture f(row.text);
        f.select(row.selection.baseOffset, row.selection.extentOffset);
        ((*f.manager).*row.operation)();
        EXPECT_EQ(f.controller.text(), row.textAfter);
        // Just the offsets are compared, so the affinity an operation leaves isn't fixed by this
        // test.
        EXPECT_EQ(f.selection().baseOffset, row.selectionAfter.baseOffset);
        EXPECT_EQ(f.selection().extentOffset, row.selectionAfter.extentOffset);
    }
}

TEST(EditorCommandManagerTest, DocumentJumpsReachBothEndsAlsoWhenTheNoteGrowsMeanwhile)
{
    EditorCommandsFixture f(numberedLines(200));
    // Read anew on each call, because the extent changes with the layout when the text grows.
    const auto bottom = [&] { return *f.field()->layout().maxVerticalScrollExtent(); };
    f.manager->scrollToBottom();
    // The scroll position is checked after a flushed frame, since the jump depends on the layout.
    f.flush();
    EXPECT_EQ(f.selection(), TextSelection::collapsed(int(f.controller.text().size())));
    EXPECT_NEAR(f.field()->scroller().verticalPixels(), bottom(), 1);
    const double firstBottom = bottom();

    // The jump is repeated after the next frame, at the greatest offset of that frame.
    f.manager->scrollViewportToBottom();
    // The text grows after the jump was asked for but before a frame is drawn, so the bottom known
    // at the time of the call is already out of date.
    f.controller.setText(f.controller.text() + u"\n"_qs + numberedLines(100));
    // The first flush lays out the longer text, and the second gives the repeated jump its frame.
    f.flush();
    f.flush();
    // Shows that the added lines really moved the bottom; otherwise the next check could pass
    // without the repeated jump.
    EXPECT_GT(bottom(), firstBottom);
    EXPECT_NEAR(f.field()->scroller().verticalPixels(), bottom(), 1);

    f.manager->scrollToTop();
    f.flush();
    EXPECT_EQ(f.selection(), TextSelection::collapsed(0));
    EXPECT_EQ(f.field()->scroller().verticalPixels(), 0);

    // With no text there is nothing to scroll, and the jump must end at 0.
    EditorCommandsFixture empty({});
    empty.manager->scrollToBottom();
    empty.flush();
    EXPECT_EQ(empty.field()->scroller().verticalPixels(), 0);
}

TEST(EditorCommandManagerTest, ALinearOffsetPutsItsLineOnTopAndIsClamped)
{
    EditorCommandsFixture f(numberedLines(200));
    const int length = int(f.controller.text().size());
    struct Row {
        int offset;
        int firstLine;
    };
    // "line 0\n" … : line 50 starts after 10 lines of 7 and 40 of 8 characters.
    for (const Row row : {Row{70 + 40 * 8 + 3, 50}, Row{-5, 0}}) {
        f.manager->scrollViewportToLinearOffsetTop(row.offset);
        f.flush();
        EXPECT_EQ(f.scroll.firstVisibleLineIndex(), row.firstLine) << row.offset;
    }
    // An offset beyond the text counts as its end, and the scroll position can't pass the greatest
    // extent.
    f.manager->scrollViewportToLinearOffsetTop(length + 100);
    f.flush();
    EXPECT_NEAR(f.field()->scroller().verticalPixels(),
                *f.field()->layout().maxVerticalScrollExtent(), 1)
        << "past the end, the last line comes as far up as it can";
    EXPECT_EQ(f.selection(), TextSelection::collapsed(0)) << "the caret stays";
}

TEST(EditorCommandManagerTest, FootnoteAddDefinitionAppendsTheTemplateOrJumpsToTheDefinition)
{
    {
        EditorCommandsFixture f(u"See[^a] here"_qs);
        // Offset 5 lies inside the marker "[^a]", between "^" and "a".
        f.select(5, 5);
        // The fake's context picks the branch in footnoteAddDefinition, so the test doesn't depend
        // on real footnote detection.
        f.footnotes->context = {FootnoteContextKind::addDefinition, u"a"_qs};
        f.footnotes->addTemplate = u"\n\n[^a]: ${1}"_qs;
        EXPECT_TRUE(f.manager->footnoteAddDefinition({}));
        ASSERT_EQ(f.templates.applied.size(), 1);
        EXPECT_EQ(f.templates.applied[0].text, u"\n\n[^a]: ${1}"_qs);
        // The text has 12 characters, so the caret was moved from 5 to the end before the template
        // was applied.
        EXPECT_EQ(f.templates.applied[0].caretBefore, 12) << "applied at the end of the text";
        // The placeholder ${1} marks a place for the caret and leaves no characters in the note.
        EXPECT_EQ(f.controller.text(), u"See[^a] here\n\n[^a]: "_qs);
    }
    struct Row {
        FootnoteContextKind kind;
        bool moves;
        bool answer;
        QStringList calls;
    };
    // A jump is tried just for gotoDefinition, and its own result becomes the answer. The other
    // two kinds answer false without a call, even though the fake would report a successful move.
    const QList<Row> rows{
        {FootnoteContextKind::gotoDefinition, true, true, {u"jump:a"_qs}},
        {FootnoteContextKind::gotoDefinition, false, false, {u"jump:a"_qs}},
        {FootnoteContextKind::gotoReference, true, false, {}},
        {FootnoteContextKind::none, true, false, {}},
    };
    for (const Row& row : rows) {
        EditorCommandsFixture f(u"x[^a]\n\n[^a]: y"_qs);
        f.footnotes->context = {row.kind, u"a"_qs};
        f.footnotes->moves = row.moves;
        EXPECT_EQ(f.manager->footnoteAddDefinition({}), row.answer) << int(row.kind);
        EXPECT_EQ(f.footnotes->calls, row.calls);
        // Neither a jump nor a refusal may apply a template or change the note.
        EXPECT_TRUE(f.templates.applied.isEmpty());
        EXPECT_EQ(f.controller.text(), u"x[^a]\n\n[^a]: y"_qs);
    }
}

TEST(EditorCommandManagerTest, ABurstOfToolbarUpdatesPublishesOnceAfterTheLastAndNoneWhenEqual)
{
    EditorCommandsFixture f(u"ab"_qs);
    auto* notifier = f.manager->toolbarContextPublisher().notifier();
    int published = 0;
    QObject::connect(notifier, &platform::NotifierBase::changed, [&] { ++published; });

    f.tasks->state = {.hasTask = true, .checked = true};
    f.manager->scheduleToolbarContextUi({});
    f.clock.advance(60ms);
    // The state changes between the two calls, so the one signature published must show the later
    // state, with an active template.
    f.templates.holes = 2;
    f.manager->scheduleToolbarContextUi({});
    // The wait is 100 ms from the last call. The second call came at 60 ms, so nothing is due at
    // 159 ms and the signature appears at 160 ms.
    f.clock.advance(99ms);
    EXPECT_EQ(published, 0) << "the second call restarted the wait";
    f.clock.advance(1ms);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(notifier->state(), (EditorToolbarContextSig{.templateActive = true,
                                                           .prev = true,
                                                           .next = true,
                                                           .task = true,
                                                           .checked = true}));

    // Nothing has changed since the last publication, so the wait runs out without a signal.
    f.manager->scheduleToolbarContextUi({});
    f.clock.advance(200ms);
    EXPECT_EQ(published, 1) << "an equal signature is not published again";

    f.manager->disposeToolbarContextUi();
    // The notifier is gone from here on, and the pointer taken at the start must not be used any
    // more.
    EXPECT_EQ(f.manager->toolbarContextPublisher().notifier(), nullptr);
    // Scheduling after disposal has to be harmless. Time is moved past the wait so that a timer
    // still running would fire within the test.
    f.manager->scheduleToolbarContextUi({});
    f.clock.advance(200ms);
}

TEST(EditorCommandManagerTest, TheToolbarSignatureKeepsStepsAndCheckInsideTheirTools)
{
    using commands::buildEditorToolbarContextSig;
    // No template is active here, so the two leading true values don't appear in the signature and
    // prev and next stay off. The task has no known check state, and checked stays at its default
    // too, while the footnote kind is passed on.
    const auto sig = buildEditorToolbarContextSig(
        true, true, {FootnoteContextKind::gotoReference, u"a"_qs}, false,
        {.hasTask = true, .checked = std::nullopt});
    EXPECT_EQ(sig, (EditorToolbarContextSig{.task = true,
                                            .footnote = FootnoteContextKind::gotoReference}));
}

TEST(EditorCommandManagerTest, TemplatesArriveWithTheirLineForms)
{
    EditorCommandsFixture f(u"x"_qs);
    for (const char* id :
         {"editor.cmd.bold", "editor.cmd.heading2", "editor.cmd.ordered_list", "editor.cmd.table"}) {
        // Each template inserts text, so the caret is put back behind "x" and the recorded
        // caretBefore is 1 for all four.
        f.select(1, 1);
        EditorTemplates::forCommand(QString::fromLatin1(id))->apply(*f.manager);
    }
    using Applied = mirt::testing::RecordingTemplateSession::Applied;
    // Just the heading carries a separate line form, equal to its text, and just the ordered list
    // sets the flag after it. Bold and the table leave both at their defaults.
    EXPECT_EQ(f.templates.applied,
              (QList<Applied>{{u"**${1}**${2}"_qs, std::nullopt, false, 1},
                              {u"## "_qs, u"## "_qs, false, 1},
                              {u"1. ${1}"_qs, std::nullopt, true, 1},
                              {u"| A | B |\n| - | - |\n| 1 | 2 |"_qs, std::nullopt, false, 1}}));
}

} // namespace

namespace {

mirt::core_bridge::CoreLib& realCore()
{
    // Created on first use and shared by later callers in the process, so the core is loaded once.
    static mirt::core_bridge::CoreLib lib;
    // The initialiser of this second static runs a single time, after the library object exists,
    // and waits for init to finish. Later calls skip it and return the ready library.
    static const bool ready = [] {
        mirt::testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

// A core whose parent-node selection fails as a stale analysis does.
class FailingCore final : public core_bridge::CoreLibApi {
public:
    std::pair<int32_t, int32_t> expandToParentRangeU16(uint64_t, uint32_t, uint32_t) override
    {
        // The test below expects this message behind the prefix in the reported error.
        throw std::runtime_error("stale content hash");
    }
};

TEST(EditorCommandManagerTest, ParentSelectionWalksWordStrongParagraphWithTheRealCore)
{
    const QString text = u"a **bold** c\n\nnext"_qs;
    EditorCommandsFixture f(text, &realCore().api(), true);
    // The analysis arrives asynchronously, so frames are flushed until a content hash is present,
    // for at most five seconds. The assertion stops the test here, since the expansion would
    // otherwise run without an analysis.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            f.flush();
            return f.controller.latestContentHash() != 0;
        },
        5000));
    // Offset 5 is inside "bold", which covers 4 to 8 in the text.
    f.select(5, 5);
    QList<TextSelection> steps;
    for (int i = 0; i < 3; ++i) {
        // Each call starts from the selection the previous one left, so the steps grow from {4, 8}
        // by the two markers on each side to {2, 10} and then to the line's 12 characters.
        f.manager->expandToParentNode();
        steps << f.selection();
    }
    // Checked before the steps, so that a failure in the core shows its own message and not just
    // wrong ranges.
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(u'\n').toStdString();
    EXPECT_EQ(steps, (QList<TextSelection>{{4, 8}, {2, 10}, {0, 12}}))
        << "the word, the strong span with its markers, the paragraph";
}

TEST(EditorCommandManagerTest, AFailedParentSelectionKeepsTheSelectionAndReportsThePrefixedText)
{
    FailingCore core;
    EditorCommandsFixture f(u"a **bold** c"_qs, &core);
    f.select(4, 6);
    f.manager->expandToParentNode();
    // The failed call must leave {4, 6} as it was and must not let the exception out of the
    // command.
    EXPECT_EQ(f.selection(), (TextSelection{4, 6}));
    EXPECT_EQ(f.errors, QStringList{u"扩展父节点失败: stale content hash"_qs});

    // The same failing core is used on purpose: had it been asked, an error would be recorded.
    EditorCommandsFixture empty({}, &core);
    empty.manager->expandToParentNode();
    EXPECT_TRUE(empty.errors.isEmpty()) << "an empty note asks nothing";
}

} // namespace
