/*
 * Holds the built-in Markdown templates and finds them by command id. Most sit in one table that
 * is built on first use; three more have their own accessors and are not part of it, so forCommand
 * returns null for their ids.
 */
#include "commands/editor_templates.h"

namespace mirt::commands {

namespace {

// Leaves linePrefix empty and useNumberedPrefix false, which makes it an inline or block template
// rather than a line command.
EditorTemplateDefinition holeTemplate(const char* id, const QString& text)
{
    return {.commandId = QString::fromLatin1(id), .templateText = text};
}

// The prefix is given apart from the text because they can differ: the unordered list has the text
// "- ${1}" but the prefix "- ".
EditorTemplateDefinition lineTemplate(const char* id, const QString& text, const QString& prefix)
{
    return {.commandId = QString::fromLatin1(id), .templateText = text, .linePrefix = prefix};
}

} // namespace

const QList<EditorTemplateDefinition>& EditorTemplates::all()
{
    // In the link template, hole 1 is the url although the title, hole 2, comes first in the text.
    // The ordered list is written out in full because its prefix is numbered, which neither helper
    // sets.
    static const QList<EditorTemplateDefinition> table{
        holeTemplate("editor.cmd.bold", u"**${1}**${2}"_qs),
        holeTemplate("editor.cmd.italic", u"*${1}*${2}"_qs),
        holeTemplate("editor.cmd.strikethrough", u"~~${1}~~${2}"_qs),
        holeTemplate("editor.cmd.inline_code", u"`${1}`${2}"_qs),
        holeTemplate("editor.cmd.link", u"[{$2:title}]({$1:url})${3}"_qs),
        lineTemplate("editor.cmd.heading1", u"# "_qs, u"# "_qs),
        lineTemplate("editor.cmd.heading2", u"## "_qs, u"## "_qs),
        lineTemplate("editor.cmd.heading3", u"### "_qs, u"### "_qs),
        lineTemplate("editor.cmd.unordered_list", u"- ${1}"_qs, u"- "_qs),
        {.commandId = u"editor.cmd.ordered_list"_qs,
         .templateText = u"1. ${1}"_qs,
         .useNumberedPrefix = true},
        lineTemplate("editor.cmd.task_list", u"- [ ] ${1}"_qs, u"- [ ] "_qs),
        lineTemplate("editor.cmd.blockquote", u"> ${1}"_qs, u"> "_qs),
        holeTemplate("editor.cmd.code_block", u"```${1}\n${2}\n```${3}"_qs),
        holeTemplate("editor.cmd.formula_block", u"$$\n${1}\n$$${2}"_qs),
        holeTemplate("editor.cmd.table", u"| A | B |\n| - | - |\n| 1 | 2 |"_qs),
        holeTemplate("editor.cmd.horizontal_rule", u"\n---\n\n"_qs),
        holeTemplate("editor.cmd.footnote", u"[^${1}]${2}"_qs),
    };
    return table;
}

// Compares ids exactly, from the top of the table, so the first of two equal ids would win. The
// returned pointer refers to the static table and is not the caller's to delete.
const EditorTemplateDefinition* EditorTemplates::forCommand(const QString& commandId)
{
    for (const EditorTemplateDefinition& definition : all()) {
        if (definition.commandId == commandId)
            return &definition;
    }
    return nullptr;
}

const EditorTemplateDefinition& EditorTemplates::todoChecked()
{
    static const EditorTemplateDefinition definition =
        lineTemplate("editor.cmd.todo_checked", u"- [x] ${1}"_qs, u"- [x] "_qs);
    return definition;
}

const EditorTemplateDefinition& EditorTemplates::heading4()
{
    static const EditorTemplateDefinition definition =
        lineTemplate("editor.cmd.heading4", u"#### "_qs, u"#### "_qs);
    return definition;
}

const EditorTemplateDefinition& EditorTemplates::inlineFormula()
{
    static const EditorTemplateDefinition definition =
        holeTemplate("editor.cmd.inline_formula", u"$ ${1} $${2}"_qs);
    return definition;
}

} // namespace mirt::commands
