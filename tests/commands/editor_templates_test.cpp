// The formatting templates: the 17 bus commands exactly, the three toolbar-only definitions
// outside the lookup.

#include "commands/editor_templates.h"

#include <gtest/gtest.h>

using mirt::commands::EditorTemplateDefinition;
using mirt::commands::EditorTemplates;

namespace {

TEST(EditorTemplatesTest, TheSeventeenCommandTemplatesAreExact)
{
    // For templates that are inserted at the selection as they stand; linePrefix keeps its
    // default.
    const auto hole = [](const char* id, const QString& text) {
        return EditorTemplateDefinition{.commandId = QString::fromLatin1(id), .templateText = text};
    };
    // For templates with a fixed prefix per line. The ordered list fits neither helper: its
    // numbers change from line to line, so it sets useNumberedPrefix and gives no linePrefix.
    const auto line = [](const char* id, const QString& text, const QString& prefix) {
        return EditorTemplateDefinition{
            .commandId = QString::fromLatin1(id), .templateText = text, .linePrefix = prefix};
    };
    // Headings repeat the prefix as their text and have no hole, and neither have the table and
    // the rule. In the link, hole 2 comes before hole 1 in the text, so hole numbers do not follow
    // text order.
    const QList<EditorTemplateDefinition> expected{
        hole("editor.cmd.bold", u"**${1}**${2}"_qs),
        hole("editor.cmd.italic", u"*${1}*${2}"_qs),
        hole("editor.cmd.strikethrough", u"~~${1}~~${2}"_qs),
        hole("editor.cmd.inline_code", u"`${1}`${2}"_qs),
        hole("editor.cmd.link", u"[{$2:title}]({$1:url})${3}"_qs),
        line("editor.cmd.heading1", u"# "_qs, u"# "_qs),
        line("editor.cmd.heading2", u"## "_qs, u"## "_qs),
        line("editor.cmd.heading3", u"### "_qs, u"### "_qs),
        line("editor.cmd.unordered_list", u"- ${1}"_qs, u"- "_qs),
        {.commandId = u"editor.cmd.ordered_list"_qs,
         .templateText = u"1. ${1}"_qs,
         .useNumberedPrefix = true},
        line("editor.cmd.task_list", u"- [ ] ${1}"_qs, u"- [ ] "_qs),
        line("editor.cmd.blockquote", u"> ${1}"_qs, u"> "_qs),
        hole("editor.cmd.code_block", u"```${1}\n${2}\n```${3}"_qs),
        hole("editor.cmd.formula_block", u"$$\n${1}\n$$${2}"_qs),
        hole("editor.cmd.table", u"| A | B |\n| - | - |\n| 1 | 2 |"_qs),
        hole("editor.cmd.horizontal_rule", u"\n---\n\n"_qs),
        hole("editor.cmd.footnote", u"[^${1}]${2}"_qs),
    };
    // Compares the whole list, so an added, missing or reordered template fails here as well as a
    // changed text.
    EXPECT_EQ(EditorTemplates::all(), expected);
    for (const EditorTemplateDefinition& definition : expected) {
        const EditorTemplateDefinition* found = EditorTemplates::forCommand(definition.commandId);
        // Stops the test on a missing entry, since the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << definition.commandId.toStdString();
        EXPECT_EQ(*found, definition);
    }
}

// The definitions checked first are reached through functions of their own; asking forCommand for
// their ids must give null, as it does for toggle_task and template_next.
TEST(EditorTemplatesTest, ToolbarOnlyAndDispatchedCommandsHaveNoLookup)
{
    EXPECT_EQ(EditorTemplates::todoChecked(),
              (EditorTemplateDefinition{.commandId = u"editor.cmd.todo_checked"_qs,
                                        .templateText = u"- [x] ${1}"_qs,
                                        .linePrefix = u"- [x] "_qs}));
    EXPECT_EQ(EditorTemplates::heading4().linePrefix, u"#### "_qs);
    // The spaces inside the dollar signs belong to the text, and the dollar before ${2} is the
    // closing one, not part of the hole.
    EXPECT_EQ(EditorTemplates::inlineFormula().templateText, u"$ ${1} $${2}"_qs);
    for (const char* id : {"editor.cmd.toggle_task", "editor.cmd.template_next",
                           "editor.cmd.todo_checked", "editor.cmd.heading4",
                           "editor.cmd.inline_formula"})
        EXPECT_EQ(EditorTemplates::forCommand(QString::fromLatin1(id)), nullptr) << id;
}

} // namespace
