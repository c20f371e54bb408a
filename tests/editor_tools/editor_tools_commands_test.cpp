// The editing commands handed the real editor tools: what the command manager runs reaches
// the note through the template session, the footnote tools and the task tools.

#include "editor_tools_fixture.h"
#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/task_manager.h"
#include "editor_tools/templates/template_session_manager.h"

#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using core_bridge::AstTag;
using core_bridge::MdNodeType;

// Commands run through the manager, while the fixture's text() and selection() read the same
// adapter the footnote and task tools work on. A check therefore sees what a command really wrote
// to the note.
struct CommandsOverTools : testing::EditorToolsFixture {
    explicit CommandsOverTools(const QString& text) : EditorToolsFixture(text)
    {
        manager = std::make_unique<commands::EditorCommandManager>(
            commands::EditorCommandManager::Collaborators{
                .contentController = controller,
                .contentAdapter = adapter,
                .codeScrollController = scroll,
                .templateManager = session,
                .core = core,
                .taskManager = std::make_unique<TaskManager>(adapter),
                .footnoteManager = std::make_unique<FootnoteContextManager>(adapter),
                .onRichPaste = {},
                .onErrorMessage = {},
                .onInfoMessage = {},
                .clipboard = std::make_shared<engine::MemoryCodeClipboard>(),
                .clock = &clock,
            });
    }
    // Closes the context UI while the clock, session and controller still exist; the manager
    // itself is destroyed afterwards, ahead of the members declared before it.
    ~CommandsOverTools() { manager->disposeToolbarContextUi(); }

    core_bridge::CoreLibApi core;
    platform::FakeClock clock{0};
    TemplateSessionManager session;
    std::unique_ptr<commands::EditorCommandManager> manager;
};

// The line breaks added depend on how the note ends: two, one or none, so that one blank line
// always parts the definition from the text.
TEST(EditorToolsCommandsTest, AddingAFootnoteDefinitionLeavesTheCaretAtItsText)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"see[^a] x", "see[^a] x\n\n[^a]: "},
        {"see[^a] x\n", "see[^a] x\n\n[^a]: "},
        {"see[^a] x\n\n", "see[^a] x\n\n[^a]: "},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        CommandsOverTools fx(text);
        fx.caret(4);
        // The tag is written by hand, not parsed: 3 to 7 covers [^a] with an exclusive end, and
        // the caret at 4 lies inside it.
        const QList<AstTag> tags{{MdNodeType::footnoteReference, std::nullopt, 3, 7}};
        EXPECT_TRUE(fx.manager->footnoteAddDefinition(tags));
        // The hole was the note's only placeholder: it became the caret.
        EXPECT_EQ(fx.text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(int(fx.text().size())));
        // A single undo must take back the line breaks and the definition together.
        fx.controller.undo();
        EXPECT_EQ(fx.text(), text);
    }
    // With the definition present the command jumps to it instead.
    CommandsOverTools defined(u"see[^a] x\n[^a]:\tdone"_qs);
    EXPECT_TRUE(defined.manager->footnoteAddDefinition(
        {{MdNodeType::footnoteReference, std::nullopt, 3, 7}}));
    // The definition starts at 10, after nine characters and a line break. Its label takes 10 to
    // 14 and the tab 15, so the caret lands on the first letter of the text, past the tab.
    EXPECT_EQ(defined.selection(), engine::TextSelection::collapsed(16));
}

// A hole typed as {$1:text} stands in the note as ‹1:text›. Applying the template selects hole 1
// and next moves to hole 2. Removal deletes the labels along with the marks, which leaves only the
// brackets.
TEST(EditorToolsCommandsTest, TemplatesAndTheirNavigationRunThroughTheSession)
{
    CommandsOverTools fx(u""_qs);
    fx.manager->applyTemplate(u"[{$1:text}]({$2:url})"_qs);
    EXPECT_EQ(fx.text(), u"[\u20391:text\u203A](\u20392:url\u203A)"_qs);
    EXPECT_EQ(fx.selectedText(), u"\u20391:text\u203A"_qs);
    EXPECT_TRUE(fx.manager->hasTemplatePlaceholders());
    EXPECT_TRUE(fx.manager->canTemplateNext());
    fx.manager->templateNext();
    EXPECT_EQ(fx.selectedText(), u"\u20392:url\u203A"_qs);
    fx.manager->templateRemovePlaceholders();
    EXPECT_EQ(fx.text(), u"[]()"_qs);
    EXPECT_FALSE(fx.manager->hasTemplatePlaceholders());
}

} // namespace
} // namespace mirt::editor_tools
