// Tab, Shift-Tab and Enter over placeholders on the note editor's real controller, offscreen.

#include "editor_tools/templates/template_interaction_key_handler.h"
#include "editor_tools/templates/template_session_manager.h"
#include "editor_tools_fixture.h"

#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using Result = TemplateInteractionKeyHandler::Result;
using testing::EditorToolsFixture;
using testing::tokens;

// The notes are written with plain square brackets, which tokens() turns into the real delimiters
// one for one, so positions counted in the literal stay valid. The handler works on the session,
// so the session is declared first.
struct KeysFixture : EditorToolsFixture {
    explicit KeysFixture(const char* note) : EditorToolsFixture(tokens(QString::fromUtf8(note))) {}
    TemplateSessionManager session;
    TemplateInteractionKeyHandler keys{session};
};

// The test never scans the text itself: handling the key does that. Tab from the last placeholder
// goes round to the first, and Shift-Tab from the first goes back to the last.
TEST(TemplateKeysTest, TabFromASelectedPlaceholderCycles)
{
    KeysFixture fx("a [1] b [2]");
    fx.selectText(tokens(u"[1]"_qs));
    EXPECT_EQ(fx.keys.handleTab(fx.adapter), Result::handled);
    EXPECT_EQ(fx.selectedText(), tokens(u"[2]"_qs));
    EXPECT_EQ(fx.keys.handleTab(fx.adapter), Result::handled);
    EXPECT_EQ(fx.selectedText(), tokens(u"[1]"_qs));
    EXPECT_EQ(fx.keys.handleShiftTab(fx.adapter), Result::handled);
    EXPECT_EQ(fx.selectedText(), tokens(u"[2]"_qs));
}

TEST(TemplateKeysTest, ACaretAtATokensEdgeMovesFromIt)
{
    // "a ‹1› b ‹2› c ‹3›": ‹2› spans 8 … 11.
    const struct {
        int caret;
        bool forward;
        const char* expected;
    } cases[] = {
        {8, true, "[2]"},
        {8, false, "[2]"},
        {11, true, "[3]"},
        {11, false, "[1]"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that the current index left by one key press cannot
        // affect the next case.
        KeysFixture fx("a [1] b [2] c [3]");
        fx.caret(c.caret);
        const Result result =
            c.forward ? fx.keys.handleTab(fx.adapter) : fx.keys.handleShiftTab(fx.adapter);
        EXPECT_EQ(result, Result::handled);
        EXPECT_EQ(fx.selectedText(), tokens(QString::fromUtf8(c.expected)))
            << c.caret << (c.forward ? " Tab" : " Shift-Tab");
    }
    // Between two adjacent tokens the caret is after the first.
    KeysFixture adjacent("[1][2][3]");
    // Position 3 is both the end of the first token and the start of the second. The right edge
    // wins, so the index is 0.
    adjacent.caret(3);
    // Resolving only reads the session and does not scan the text, so the same caret gives nothing
    // before the refresh and a context after it.
    const auto context = adjacent.keys.resolveTabHoleContext(adjacent.selection());
    adjacent.session.refreshSessionFromText(adjacent.text());
    const auto resolved = adjacent.keys.resolveTabHoleContext(adjacent.selection());
    EXPECT_FALSE(context.has_value()); // no session scanned yet
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->index, 0);
    EXPECT_EQ(toString(resolved->kind), u"_TabHoleContextKind.atRightSeparator"_qs);
}

TEST(TemplateKeysTest, KeysElsewhereAreLeftToTheEditor)
{
    // In "a [1] b" the token spans 2 to 5, so 3 lies inside it and 0 to 4 cuts through it. The
    // block case selects its token exactly, from 2 to 9, and is still ignored because the token
    // runs over a line break.
    const struct {
        const char* note;
        int base;
        int extent;
    } cases[] = {
        {"a [1] b", 0, 0},      // caret in text
        {"a [1] b", 3, 3},      // caret inside the token
        {"a [1] b", 0, 4},      // a selection that is not exactly one token
        {"x [1:a\nb] y", 2, 9}, // a block placeholder
        {"no tokens here", 0, 2},
    };
    for (const auto& c : cases) {
        KeysFixture fx(c.note);
        fx.select(c.base, c.extent);
        const QString before = fx.text();
        // An ignored key is left for the editor to handle, so the handler must not have changed
        // anything. That is also why the three keys can be tried one after another on the same
        // fixture.
        EXPECT_EQ(fx.keys.handleTab(fx.adapter), Result::ignored) << c.note << c.base;
        EXPECT_EQ(fx.keys.handleShiftTab(fx.adapter), Result::ignored) << c.note << c.base;
        EXPECT_EQ(fx.keys.handleEnter(fx.adapter), Result::ignored) << c.note << c.base;
        EXPECT_EQ(fx.text(), before);
        EXPECT_EQ(fx.selection(), (engine::TextSelection{c.base, c.extent}));
    }
}

TEST(TemplateKeysTest, EnterEmptiesThePlaceholderAndGoesOnInOneUndoStep)
{
    // In the bold case ‹1› goes first, which leaves ‹2› alone and without a label, so it is
    // removed too and the caret stays at 4, after the four asterisks. In the link case the
    // remaining token has a label, so it is kept and selected, and the caret value is not used.
    const struct {
        const char* name;
        const char* note;
        const char* selected;
        const char* expected;
        const char* expectedSelection; // empty: a caret at `caret`
        int caret;
    } cases[] = {
        // The next one is then a lone plain token: it goes too.
        {"bold", "**[1]**[2]", "[1]", "****", "", 4},
        {"link", "[[2:title]]([1:url])", "[1:url]", "[[2:title]]()", "[2:title]", -1},
        {"only placeholder", "x [1:a] y", "[1:a]", "x  y", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link's own square brackets stay: tokens are put in by hand.
        QString note = QString::fromUtf8(c.note);
        QString expected = QString::fromUtf8(c.expected);
        QString selected = QString::fromUtf8(c.selected);
        QString expectedSelection = QString::fromUtf8(c.expectedSelection);
        // The name is a plain character pointer, so it is wrapped to compare the text and not the
        // address.
        if (QByteArray(c.name) == "link") {
            note = u"[\u20392:title\u203A](\u20391:url\u203A)"_qs;
            expected = u"[\u20392:title\u203A]()"_qs;
        } else {
            note = tokens(note);
            expected = tokens(expected);
        }
        selected = tokens(selected);
        expectedSelection = tokens(expectedSelection);
        // Built by hand because KeysFixture would pass the note through tokens() and turn the
        // link's own brackets into token delimiters.
        EditorToolsFixture fx(note);
        TemplateSessionManager session;
        TemplateInteractionKeyHandler keys(session);
        fx.selectText(selected);
        EXPECT_EQ(keys.handleEnter(fx.adapter), Result::handled);
        EXPECT_EQ(fx.text(), expected);
        if (!expectedSelection.isEmpty())
            EXPECT_EQ(fx.selectedText(), expectedSelection);
        else
            EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(c.caret));
        // A single undo must restore the whole note, also in the bold case, where one key press
        // removed two tokens.
        fx.controller.undo();
        EXPECT_EQ(fx.text(), note);
    }
}

TEST(TemplateKeysTest, ASelectionMadeElsewhereBecomesCurrent)
{
    KeysFixture fx("a [1] b [2] c [3]");
    // The session has to know the placeholders before a selection can be matched to one of them.
    fx.session.refreshSessionFromText(fx.text());
    fx.selectText(tokens(u"[2]"_qs)); // as a mouse drag would
    // Nothing connects the handler to the controller here, so the test hands it the new value
    // itself.
    fx.keys.onValueChanged({fx.text(), fx.selection(), {}});
    EXPECT_EQ(fx.session.state().currentIndex, 1);
    fx.caret(0);
    fx.keys.onValueChanged({fx.text(), fx.selection(), {}});
    EXPECT_EQ(fx.session.state().currentIndex, 1); // a caret changes nothing
    // The caret is at 0, yet next() goes from index 1 to the third placeholder: the session's
    // index decides and not the caret.
    fx.session.next(fx.adapter);
    EXPECT_EQ(fx.selectedText(), tokens(u"[3]"_qs));
}

} // namespace
} // namespace mirt::editor_tools
