// Templates and the template session on the note editor's real controller, offscreen.

#include "editor_tools/templates/template_session_manager.h"
#include "editor_tools_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using testing::EditorToolsFixture;
using testing::tokens;

// One row of the expansion table: source is expanded as if inserted into note, whose highest token
// number sets where the new numbers begin.
struct ExpandCase {
    const char* note;
    const char* source;
    const char* expected;
    // Numbers of the resulting holes in text order, not in number order, so a source that uses $2
    // before $1 gives {5, 4, 6}.
    QList<int64_t> ids;
};

TEST(TemplateSessionTest, ExpandRenumbersAboveTheNotesHighestPlaceholder)
{
    // Source numbers are ranked, then added to the note's highest. In the first row the note holds
    // 3, so $1, $2 and $3 become 4, 5 and 6 although $2 comes first in the text. Gaps close: ${2}
    // and ${5} in an empty note become 1 and 2. A repeated number keeps one shared result. A label
    // ends at its first closing brace, may span lines and loses any token brackets inside it. 0,
    // 10 and x are not placeholder numbers, so those pieces stay literal.
    const ExpandCase cases[] = {
        {"x [3]", "[{$2:title}]({$1:url})${3}", "[[5:title]]([4:url])[6]", {5, 4, 6}},
        {"", "{$1:}", "[1:]", {1}},
        {"", "{$1:a\u2039b\u203Ac}", "[1:abc]", {1}},
        {"", "{$1:a}b}", "[1:a]b}", {1}},
        {"", "{$1:two\nlines}", "[1:two\nlines]", {1}},
        {"[2]", "${1}-${1}", "[3]-[3]", {3, 3}},
        {"", "${2} ${5}", "[1] [2]", {1, 2}},
        {"", "${0} ${10} ${x}", "${0} ${10} ${x}", {}},
        // Digits too large for a placeholder count as none.
        {"[99999999999999999999] [4]", "${1}", "[5]", {5}},
    };
    for (const ExpandCase& c : cases) {
        // Square brackets stand for the token brackets, except in the Markdown link.
        QString expected = tokens(QString::fromUtf8(c.expected));
        // The link row is the one source that starts with a square bracket. tokens() would turn
        // the link's own brackets into token brackets too, so its expected text is spelled out by
        // hand.
        if (QString::fromUtf8(c.source).startsWith(u'['))
            expected = QStringLiteral("[\u20395:title\u203A](\u20394:url\u203A)\u20396\u203A");
        const ExpandedTemplate out = TemplateSessionManager::expandTemplate(
            QString::fromUtf8(c.source), tokens(QString::fromUtf8(c.note)));
        EXPECT_EQ(out.text, expected) << c.source;
        QList<int64_t> ids;
        for (const TemplateHole& hole : out.holes) {
            ids << hole.id;
            // Hole spans are half open: start is the offset of the opening bracket and end is one
            // past the closing bracket, so end - 1 must hit the bracket itself.
            EXPECT_EQ(out.text.mid(hole.start, 1), QString(QChar(0x2039)));
            EXPECT_EQ(out.text.mid(hole.end - 1, 1), QString(QChar(0x203A)));
        }
        EXPECT_EQ(ids, c.ids) << c.source;
    }
    // The colon alone makes a placeholder labelled, even when nothing follows it. The later
    // removal of lone plain tokens depends on this difference.
    const ExpandedTemplate labelled = TemplateSessionManager::expandTemplate(u"{$1:}${2}"_qs, {});
    ASSERT_EQ(labelled.holes.size(), 2);
    EXPECT_TRUE(labelled.holes[0].hasLabel);
    EXPECT_FALSE(labelled.holes[1].hasLabel);
}

TEST(TemplateSessionTest, ScanSkipsTokensWhoseNumberDoesNotFit)
{
    // The first token has 20 digits, more than a 64-bit integer holds, and takes offsets 0 to 22
    // with its brackets. After the space [7] spans 23 to 26, and after another space [12:x] spans
    // 27 to 33. An overflowing number must neither raise the maximum nor yield a hole.
    const QString text = tokens(u"[99999999999999999999] [7] [12:x]"_qs);
    EXPECT_EQ(TemplateSessionManager::maxPlaceholderId(text), 12);
    const QList<TemplateHole> holes = TemplateSessionManager::scanTemplateHoles(text);
    ASSERT_EQ(holes.size(), 2);
    EXPECT_EQ(holes[0], (TemplateHole{7, 23, 26, false}));
    EXPECT_EQ(holes[1], (TemplateHole{12, 27, 33, true}));
    EXPECT_TRUE(TemplateSessionManager::isCompletePlaceholderSpan(text, 27, 33));
    // Offset 26 is the space before the token, so the span has to begin exactly on the opening
    // bracket to count as complete.
    EXPECT_FALSE(TemplateSessionManager::isCompletePlaceholderSpan(text, 26, 33));
}

// One insertion through the placeholder form, with either a selection or a caret at the end of the
// note, and the selection that must follow it.
struct HoleFormCase {
    const char* name;
    const char* note;
    const char* selectedText; // empty: a caret at the end of the note
    const char* source;
    const char* expected;
    const char* expectedSelection; // empty: a caret at `caret`
    // Read when expectedSelection is empty; rows that expect a selected token put -1 here.
    int caret;
};

TEST(TemplateSessionTest, HoleFormInsertsAsOneUndoStep)
{
    // A selection fills ${1} before the rest is numbered. In the second row the note's highest is
    // 1, so the remaining ${2} becomes 2, not 3. In the first row that leftover is the note's only
    // plain token, so it is removed and the caret lands at 12, the end of "say **word**". In the
    // fourth row the insertion goes to the end, yet the caret ends at 2, where the old token
    // stood. The last row proves that selected text is not expanded itself: its ${2} survives as
    // typed.
    const HoleFormCase cases[] = {
        // A lone plain placeholder left behind only marks the caret's place.
        {"selection, no placeholders", "say word", "word", "**${1}**${2}", "say **word**", "", 12},
        {"selection, placeholder elsewhere", "[1] word", "word", "**${1}**${2}", "[1] **word**[2]",
         "[2]", -1},
        {"no selection", "", "", "**${1}**${2}", "**[1]**[2]", "[1]", -1},
        // The rule looks at the whole note: a template without holes drops a lone token.
        {"no holes, lone token elsewhere", "x [1] y", "", "|a|", "x  y|a|", "", 2},
        {"labelled token is never dropped", "", "", "{$1:}", "[1:]", "[1:]", -1},
        {"selected text is literal", "${2}", "${2}", "**${1}**", "**${2}**", "", 8},
    };
    for (const HoleFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = tokens(QString::fromUtf8(c.note));
        EditorToolsFixture fx(note);
        // Tests the first character, so an empty string literal takes the caret branch.
        if (*c.selectedText)
            fx.selectText(QString::fromUtf8(c.selectedText));
        else
            fx.caret(int(note.size()));
        TemplateSessionManager session;
        // Without a prefix and without numbering the source is inserted with its placeholders. The
        // returned selection must equal the one the editor really has, which is compared below.
        const engine::TextSelection set =
            session.insertTemplate(fx.adapter, QString::fromUtf8(c.source), std::nullopt, false);
        EXPECT_EQ(fx.text(), tokens(QString::fromUtf8(c.expected)));
        EXPECT_EQ(fx.selection(), set);
        if (*c.expectedSelection) {
            EXPECT_EQ(fx.selectedText(), tokens(QString::fromUtf8(c.expectedSelection)));
            // The index must be valid before it is used to read the hole list; -1 means that no
            // placeholder is current.
            ASSERT_GE(session.state().currentIndex, 0);
            EXPECT_EQ(session.state().holes[session.state().currentIndex].start,
                      fx.selection().start());
        } else {
            EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(c.caret));
        }
        // The session has to remember the final text, after any lone token was dropped, so that a
        // later refresh with the same text finds nothing to rescan.
        EXPECT_EQ(session.lastScannedText(), fx.text());
        // A single undo must take back the insertion, the replaced selection and the removal of a
        // lone token together.
        fx.controller.undo();
        EXPECT_EQ(fx.text(), note);
    }
}

// One insertion through the line form, where whole lines get a prefix or a number whatever part of
// them is selected.
struct PrefixCase {
    const char* name;
    const char* note;
    int base;
    int extent;
    // When this is empty and numbered is set, the lines are counted instead of prefixed.
    std::optional<QString> prefix;
    bool numbered;
    const char* expected;
};

TEST(TemplateSessionTest, LinePrefixFormPrefixesTheSelectedLines)
{
    // Offset 3 in the first row lies between a and b, and the prefix still goes to the line's
    // start at 2. In the second row the selection 0 to 2 ends at the very start of line b, which
    // is enough for b to be prefixed too. The fourth row shows that the form adds and does not
    // toggle: a heading gets a second mark.
    const PrefixCase cases[] = {
        {"caret inside a line", "x\nab\ny", 3, 3, u"> "_qs, false, "x\n> ab\ny"},
        {"selection ends after a line break", "a\nb\nc", 0, 2, u"- "_qs, false, "- a\n- b\nc"},
        {"numbered from one", "a\nb\nc", 0, 5, std::nullopt, true, "1. a\n2. b\n3. c"},
        {"existing prefix is kept", "# h", 1, 1, u"# "_qs, false, "# # h"},
        {"empty note", "", 0, 0, u"- "_qs, false, "- "},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorToolsFixture fx(QString::fromUtf8(c.note));
        fx.select(c.base, c.extent);
        TemplateSessionManager session;
        // The source text must not show up in the result, because the prefix or the numbering
        // decides the whole edit.
        const engine::TextSelection set =
            session.insertTemplate(fx.adapter, u"ignored"_qs, c.prefix, c.numbered);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(fx.text(), expected);
        EXPECT_EQ(set, fx.selection());
        // The lines do not stay selected: the edit leaves a caret, also when several lines were
        // selected before.
        EXPECT_TRUE(set.isCollapsed());
        fx.controller.undo();
        EXPECT_EQ(fx.text(), QString::fromUtf8(c.note));
    }
}

TEST(TemplateSessionTest, NextAndPrevWalkPlaceholdersInNumberOrder)
{
    // The same number twice: both are visited, the earlier first.
    EditorToolsFixture twice(u""_qs);
    TemplateSessionManager session;
    // Both tokens become number 1, the first at 0 to 3 and the second at 4 to 7. Equal numbers are
    // told apart by position, and stepping wraps at both ends.
    session.insertTemplate(twice.adapter, u"${1}-${1}"_qs, std::nullopt, false);
    EXPECT_EQ(twice.selection(), (engine::TextSelection{0, 3}));
    session.next(twice.adapter);
    EXPECT_EQ(twice.selection(), (engine::TextSelection{4, 7}));
    session.next(twice.adapter);
    EXPECT_EQ(twice.selection(), (engine::TextSelection{0, 3}));
    session.prev(twice.adapter);
    EXPECT_EQ(twice.selection(), (engine::TextSelection{4, 7}));

    // A caret inside a token: the one after it, or itself when alone.
    EditorToolsFixture two(tokens(u"a [1] b [2]"_qs));
    TemplateSessionManager twoSession;
    // The first token spans 2 to 5, so offset 3 is inside it. No refresh comes before next(),
    // which therefore has to find the tokens from the editor's text.
    two.caret(3);
    twoSession.next(two.adapter);
    EXPECT_EQ(two.selectedText(), tokens(u"[2]"_qs));
    EditorToolsFixture one(tokens(u"a [1]"_qs));
    TemplateSessionManager oneSession;
    one.caret(3);
    oneSession.next(one.adapter);
    EXPECT_EQ(one.selectedText(), tokens(u"[1]"_qs));
    // With one token, already selected, there is nowhere to go; from offset 0 the same token is a
    // target. With two tokens stepping stays possible even on the last, since it wraps. A session
    // that has scanned nothing offers no step.
    EXPECT_FALSE(oneSession.canNextAtCursor(one.selection()));
    EXPECT_TRUE(oneSession.canNextAtCursor(engine::TextSelection::collapsed(0)));
    EXPECT_TRUE(twoSession.canNextAtCursor(two.selection()));
    EXPECT_FALSE(TemplateSessionManager().canNextAtCursor(engine::TextSelection::collapsed(0)));
}

TEST(TemplateSessionTest, AfterTypingOverTheCurrentOneNextContinuesByNumber)
{
    // Typing over a token deletes it, so the walk goes on from the remembered number. Without 2,
    // next gives 3 and prev gives 1. Without 3, next wraps to 1 and prev gives 2.
    const struct {
        const char* typedOver;
        const char* expectedNext;
        const char* expectedPrev;
    } cases[] = {{"[2]", "[3]", "[1]"}, {"[3]", "[1]", "[2]"}};
    for (const auto& c : cases) {
        EditorToolsFixture fx(tokens(u"a [1] b [2] c [3]"_qs));
        TemplateSessionManager session;
        session.refreshSessionFromText(fx.text());
        fx.selectText(tokens(QString::fromUtf8(c.typedOver)));
        // This must run before the replacement: it ties the session to the number under the
        // selection, which the text no longer shows once X is typed.
        session.updateCurrentIndexFromSelection(fx.selection());
        fx.controller.replaceSelection(u"X"_qs);
        session.refreshSessionFromText(fx.text());
        // The current token is gone, so no index fits, but the number itself is still kept for the
        // following step.
        EXPECT_EQ(session.state().currentIndex, -1);
        session.next(fx.adapter);
        EXPECT_EQ(fx.selectedText(), tokens(QString::fromUtf8(c.expectedNext))) << c.typedOver;

        EditorToolsFixture back(tokens(u"a [1] b [2] c [3]"_qs));
        TemplateSessionManager backSession;
        backSession.refreshSessionFromText(back.text());
        back.selectText(tokens(QString::fromUtf8(c.typedOver)));
        backSession.updateCurrentIndexFromSelection(back.selection());
        back.controller.replaceSelection(u"X"_qs);
        // Unlike the first half, no refresh follows the typing, so prev() has to notice the
        // changed text by itself.
        backSession.prev(back.adapter);
        EXPECT_EQ(back.selectedText(), tokens(QString::fromUtf8(c.expectedPrev))) << c.typedOver;
    }
}

TEST(TemplateSessionTest, RemovePlaceholdersKeepsTheCaretOffsetInOneUndoStep)
{
    // The note has 21 characters, of which the two tokens take 3 and 5. The 13 that remain cannot
    // hold a caret at 14, so it moves to the end.
    const QString note = tokens(u"[1] abc[2:x]defghijkl"_qs);
    EditorToolsFixture fx(note);
    fx.caret(14);
    TemplateSessionManager session;
    session.refreshSessionFromText(note);
    session.removePlaceholders(fx.adapter);
    EXPECT_EQ(fx.text(), u" abcdefghijkl"_qs);
    EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(14 - 1)); // clamped to the text
    EXPECT_FALSE(session.hasPlaceholders());
    fx.controller.undo();
    EXPECT_EQ(fx.text(), note);

    EditorToolsFixture mid(note);
    // The caret keeps its number, not its place in the words: 10 was inside the second token and
    // afterwards stands between i and j.
    mid.caret(10);
    session.removePlaceholders(mid.adapter);
    EXPECT_EQ(mid.selection(), engine::TextSelection::collapsed(10));
}

TEST(TemplateSessionTest, StateNotifiesByIdentity)
{
    TemplateSessionManager session;
    // Counts the notifications, so the steps below can tell a newly published state from one that
    // stayed the same.
    QSignalSpy changed(&session.stateNotifier(), &platform::NotifierBase::changed);
    session.reset();
    EXPECT_EQ(changed.count(), 0); // the shared empty state again: no news
    session.refreshSessionFromText(tokens(u"[1] [2]"_qs));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.state().holes.size(), 2);
    EXPECT_EQ(session.state().currentIndex, -1);
    session.refreshSessionFromText(tokens(u"[1] [2]"_qs)); // same text: not rescanned
    EXPECT_EQ(changed.count(), 1);
    // Index 1 is the token numbered 2. The next refresh swaps the two tokens, and the current
    // index must become 0 because number 2 now comes first.
    session.makeCurrent(1);
    EXPECT_EQ(changed.count(), 2);
    session.refreshSessionFromText(tokens(u"[2] [1] z"_qs));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(session.state().currentIndex, 0); // the anchor follows the number
    session.reset();
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(session.state().holes.size(), 0);
    // The remembered text is cleared along with the holes; otherwise a refresh with the former
    // text would be taken as already scanned.
    EXPECT_EQ(session.lastScannedText(), QString());
}

TEST(TemplateSessionTest, NavigationHelpersFollowNumberThenPosition)
{
    // Listed in text order with the numbers 3, 1, 3. Sorting by number and then by start gives the
    // indices 1, 0, 2, the order in which the lookups below step and wrap. An empty list has no
    // neighbour to offer.
    const QList<TemplateHole> holes{{3, 0, 3, false}, {1, 4, 7, false}, {3, 8, 11, false}};
    EXPECT_EQ(TemplateSessionManager::sortedHoleIndices(holes), (QList<int>{1, 0, 2}));
    EXPECT_EQ(TemplateSessionManager::holeIndexAfterId(holes, 1), 0);
    EXPECT_EQ(TemplateSessionManager::holeIndexAfterId(holes, 3), 1); // wraps to the first
    EXPECT_EQ(TemplateSessionManager::holeIndexBeforeId(holes, 3), 1);
    EXPECT_EQ(TemplateSessionManager::holeIndexBeforeId(holes, 1), 2); // wraps to the last
    EXPECT_EQ(TemplateSessionManager::holeIndexAfterId({}, 1), std::nullopt);

    const TemplateHole hole{1, 4, 7, false};
    // The span 4 to 7 includes its start and excludes its end for a caret. A range counts once it
    // overlaps: 6 to 9 shares one character with the hole. A negative offset marks an invalid
    // selection and fails, even though its other end, 5, lies inside.
    EXPECT_TRUE(
        TemplateSessionManager::selectionInHoleSpan(engine::TextSelection::collapsed(4), hole));
    EXPECT_FALSE(
        TemplateSessionManager::selectionInHoleSpan(engine::TextSelection::collapsed(7), hole));
    EXPECT_TRUE(TemplateSessionManager::selectionInHoleSpan({6, 9}, hole));
    EXPECT_FALSE(TemplateSessionManager::selectionInHoleSpan({-1, 5}, hole));
    // Covering does not depend on direction, so a selection dragged backwards from 7 to 4 counts,
    // while 4 to 6 misses the closing bracket.
    EXPECT_TRUE(TemplateSessionManager::selectionCoversHole({7, 4}, hole));
    EXPECT_FALSE(TemplateSessionManager::selectionCoversHole({4, 6}, hole));
}

} // namespace
} // namespace mirt::editor_tools
