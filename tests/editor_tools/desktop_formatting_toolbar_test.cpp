// The desktop formatting row over a real command manager: the context tools follow the
// published context, the command buttons only send their ids, tooltips follow the language.

#include "editor_tools_fixture.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/task_manager.h"
#include "editor_tools/templates/template_session_manager.h"
#include "editor_tools/toolbar/formatting_toolbar_items.h"
#include "editor_tools/toolbar/note_editor_desktop_formatting_toolbar.h"
#include "platform/localized_text.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using commands::EditorToolbarContextSig;
using commands::FootnoteContextKind;

// Puts the toolbar on the fixture's real controller with a fake clock, so the publisher's delay
// passes only when a test advances it. The manager is declared after the core, clock and session
// it is given, and is therefore destroyed before them.
struct ToolbarRig : testing::EditorToolsFixture {
    ToolbarRig() : EditorToolsFixture(u"text"_qs)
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
        // The callback only records the id, so a click runs no command and changes no text; tests
        // compare the list with the buttons they pressed.
        toolbar = std::make_unique<NoteEditorDesktopFormattingToolbar>(
            *manager, [this](const QString& id) { sent << id; });
        toolbar->resize(900, toolbar->height());
    }
    // The toolbar goes first, while the manager it was built on and the list its callback writes
    // to still exist. Left to member order, the list would be destroyed before the toolbar, being
    // declared after it.
    ~ToolbarRig()
    {
        toolbar.reset();
        manager->disposeToolbarContextUi();
    }
    // Brings a signature to the toolbar in three steps: schedule queues it, advancing by kDelay
    // lets the publisher deliver it, and finishAnimation takes the slot to its final state.
    // Without the last step a test could read a width in mid-animation.
    void publish(const EditorToolbarContextSig& sig)
    {
        manager->toolbarContextPublisher().schedule(sig);
        clock.advance(commands::EditorToolbarContextPublisher::kDelay);
        toolbar->finishAnimation();
    }
    // Context buttons carry their command id as object name, so the list shows which tools are up
    // and in what order.
    [[nodiscard]] QStringList contextIds() const
    {
        QStringList ids;
        for (QToolButton* button : toolbar->contextButtons())
            ids << button->objectName();
        return ids;
    }
    // Returns null when no such tool is shown, so a test must check the ids before it uses the
    // pointer.
    QToolButton* contextButton(const QString& id) const
    {
        for (QToolButton* button : toolbar->contextButtons())
            if (button->objectName() == id)
                return button;
        return nullptr;
    }

    core_bridge::CoreLibApi core;
    platform::FakeClock clock{0};
    TemplateSessionManager session;
    std::unique_ptr<commands::EditorCommandManager> manager;
    std::unique_ptr<NoteEditorDesktopFormattingToolbar> toolbar;
    QStringList sent;
};

// Tests the mapping alone, without a toolbar. Template tools come first, then the task, then the
// footnote. The last row sets neither prev nor next, yet both chevrons are listed: templateActive
// decides that they appear, and the flags matter only for enabling them.
TEST(DesktopFormattingToolbarTest, ContextToolsFollowTheSignature)
{
    const struct {
        EditorToolbarContextSig sig;
        QStringList ids;
        QString firstTooltip;
    } cases[] = {
        {{}, {}, {}},
        {{.templateActive = true, .prev = true, .next = true},
         {u"editor.cmd.template_remove"_qs, u"editor.cmd.template_prev"_qs, u"editor.cmd.template_next"_qs},
         u"Remove template mark"_qs},
        {{.task = true, .checked = true}, {u"editor.cmd.toggle_task"_qs}, u"Uncheck task"_qs},
        // An unknown check state counts as unchecked.
        {{.task = true, .checked = false}, {u"editor.cmd.toggle_task"_qs}, u"Check task"_qs},
        {{.footnote = FootnoteContextKind::addDefinition}, {u"editor.cmd.footnote_add_definition"_qs},
         u"Add footnote definition"_qs},
        {{.footnote = FootnoteContextKind::gotoDefinition}, {u"editor.cmd.footnote_goto_definition"_qs},
         u"Go to footnote definition"_qs},
        {{.footnote = FootnoteContextKind::gotoReference}, {u"editor.cmd.footnote_goto_reference"_qs},
         u"Go to footnote reference"_qs},
        {{.templateActive = true, .task = true, .footnote = FootnoteContextKind::gotoReference},
         {u"editor.cmd.template_remove"_qs, u"editor.cmd.template_prev"_qs,
          u"editor.cmd.template_next"_qs, u"editor.cmd.toggle_task"_qs,
          u"editor.cmd.footnote_goto_reference"_qs},
         u"Remove template mark"_qs},
    };
    for (const auto& c : cases) {
        const auto tools = FormattingToolbarItems::contextTools(c.sig);
        QStringList ids;
        for (const auto& tool : tools)
            ids << tool.commandId;
        EXPECT_EQ(ids, c.ids);
        // Calling first() on an empty list is not allowed, so the plain-text row has no tooltip
        // check.
        if (!tools.isEmpty())
            EXPECT_EQ(tools.first().english, c.firstTooltip);
    }
}

TEST(DesktopFormattingToolbarTest, OneSelectedPlaceholderDisablesBothChevronsOnly)
{
    ToolbarRig rig;
    rig.publish({.templateActive = true, .prev = false, .next = false});
    ASSERT_EQ(rig.contextIds().size(), 3);
    EXPECT_TRUE(rig.contextButton(u"editor.cmd.template_remove"_qs)->isEnabled());
    for (const QString& id : {u"editor.cmd.template_prev"_qs, u"editor.cmd.template_next"_qs}) {
        QToolButton* chevron = rig.contextButton(id);
        EXPECT_FALSE(chevron->isEnabled());
        // Drawn in the accent colour at 0.4 alpha, not greyed out by the style.
        const QImage image = chevron->icon().pixmap(20, 20, QIcon::Disabled).toImage();
        // The strongest pixel is measured because the icon's background and soft edges have lower
        // alpha. 0.4 of 255 is 102, so the bounds 60 and 130 accept the faded accent and reject a
        // fully opaque icon.
        int maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                maxAlpha = std::max(maxAlpha, qAlpha(image.pixel(x, y)));
        EXPECT_GT(maxAlpha, 60);
        EXPECT_LT(maxAlpha, 130);
        // Qt ignores click() on a disabled button, so nothing may be sent until the remove button
        // is pressed below.
        chevron->click();
    }
    EXPECT_TRUE(rig.sent.isEmpty());
    rig.contextButton(u"editor.cmd.template_remove"_qs)->click();
    EXPECT_EQ(rig.sent, QStringList{u"editor.cmd.template_remove"_qs});
}

TEST(DesktopFormattingToolbarTest, AFootnoteBurstPublishesTheLastOnceAndLeavingRemovesTheDivider)
{
    ToolbarRig rig;
    const int rebuilds = rig.toolbar->contextRebuilds();
    // The signatures come 30 ms apart, and the single rebuild expected below means that a new one
    // replaces the one still waiting. The count is compared with one taken beforehand, so rebuilds
    // during construction do not matter.
    for (const auto kind : {FootnoteContextKind::addDefinition, FootnoteContextKind::gotoDefinition,
                            FootnoteContextKind::gotoReference}) {
        rig.manager->toolbarContextPublisher().schedule({.footnote = kind});
        rig.clock.advance(std::chrono::milliseconds(30));
    }
    rig.clock.advance(commands::EditorToolbarContextPublisher::kDelay);
    rig.toolbar->finishAnimation();
    EXPECT_EQ(rig.toolbar->contextRebuilds(), rebuilds + 1);
    EXPECT_EQ(rig.contextIds(), QStringList{u"editor.cmd.footnote_goto_reference"_qs});
    ASSERT_NE(rig.toolbar->divider(), nullptr);
    EXPECT_GT(rig.toolbar->contextSlot()->width(), 0);

    // Plain text again: no tools, no divider, the command buttons back at the left edge.
    rig.publish({});
    EXPECT_TRUE(rig.contextIds().isEmpty());
    EXPECT_EQ(rig.toolbar->divider(), nullptr);
    EXPECT_EQ(rig.toolbar->contextSlot()->width(), 0);
}

TEST(DesktopFormattingToolbarTest, CommandButtonsSendTheirIdsWithTooltipsInTheLanguage)
{
    ToolbarRig rig;
    const auto& buttons = rig.toolbar->commandButtons();
    ASSERT_EQ(buttons.size(), 13);
    EXPECT_EQ(buttons.first()->toolTip(), u"Bold"_qs);
    EXPECT_EQ(buttons.last()->toolTip(), u"Footnote"_qs);
    for (QToolButton* button : buttons) {
        // A button that accepted focus would take it away from the text being edited when clicked.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(button->icon().isNull());
        button->click();
    }
    ASSERT_EQ(rig.sent.size(), 13);
    EXPECT_EQ(rig.sent.first(), u"editor.cmd.bold"_qs);
    EXPECT_EQ(rig.sent.last(), u"editor.cmd.footnote"_qs);

    // The buttons already built must change their tooltips in place. The localization is one
    // instance for the whole process, so it has to be reset at the end; the checks in between are
    // EXPECT, which do not leave the test, and the reset is still reached when one fails.
    platform::ActiveLocalization::instance().setKind(platform::LocalizationKind::Zh);
    EXPECT_EQ(buttons.first()->toolTip(), u"加粗"_qs);
    EXPECT_EQ(buttons.last()->toolTip(), u"脚注"_qs);
    platform::ActiveLocalization::instance().setKind(std::nullopt);
}

// At the editor's narrowest width every command button is in view, none behind the edge shadow.
TEST(DesktopFormattingToolbarTest, EveryCommandFitsTheNarrowestEditor)
{
    ToolbarRig rig;
    rig.toolbar->resize(450, rig.toolbar->height());
    rig.toolbar->show();
    // Lets the layout place the buttons; before that their positions would not reflect the new
    // width.
    QCoreApplication::processEvents();
    QToolButton* last = rig.toolbar->commandButtons().last();
    // Maps the last button's right edge into the toolbar's coordinates, so at most 450 means that
    // the row ends inside the toolbar.
    EXPECT_LE(last->mapTo(rig.toolbar.get(), QPoint(last->width(), 0)).x(), 450);
    rig.toolbar->hide();
}

} // namespace
} // namespace mirt::editor_tools
