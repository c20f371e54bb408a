/*
 * Describes the buttons of the formatting row as plain data, without creating a widget. The
 * command list is fixed and built once, while the context list is worked out afresh from the
 * signature passed in. Since contextTools depends on nothing else, calling it twice with equal
 * signatures gives the same tools in the same order, and the toolbar counts on that when it
 * matches texts to buttons by index.
 */
#include "editor_tools/toolbar/formatting_toolbar_items.h"

namespace mirt::editor_tools {

const QList<FormattingToolbarItem>& FormattingToolbarItems::commandButtons()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. These rows leave icon at its default, brush, which means nothing here: their
    // drawing is looked up by command id.
    static const QList<FormattingToolbarItem> buttons{
        {u"editor.cmd.bold"_qs, u"Bold"_qs, u"加粗"_qs},
        {u"editor.cmd.strikethrough"_qs, u"Strikethrough"_qs, u"删除线"_qs},
        {u"editor.cmd.heading2"_qs, u"Heading 2"_qs, u"二级标题"_qs},
        {u"editor.cmd.unordered_list"_qs, u"Unordered List"_qs, u"无序列表"_qs},
        {u"editor.cmd.ordered_list"_qs, u"Ordered List"_qs, u"有序列表"_qs},
        {u"editor.cmd.task_list"_qs, u"Task List"_qs, u"任务列表"_qs},
        {u"editor.cmd.inline_code"_qs, u"Inline Code"_qs, u"行内代码"_qs},
        {u"editor.cmd.link"_qs, u"Link"_qs, u"链接"_qs},
        {u"editor.cmd.code_block"_qs, u"Code Block"_qs, u"代码块"_qs},
        {u"editor.cmd.formula_block"_qs, u"Formula Block"_qs, u"公式块"_qs},
        {u"editor.cmd.table"_qs, u"Table"_qs, u"表格"_qs},
        {u"editor.cmd.insert_image"_qs, u"Image"_qs, u"图片"_qs},
        {u"editor.cmd.footnote"_qs, u"Footnote"_qs, u"脚注"_qs},
    };
    return buttons;
}

QList<FormattingToolbarItem>
FormattingToolbarItems::contextTools(const commands::EditorToolbarContextSig& sig)
{
    using Icon = FormattingContextIcon;
    QList<FormattingToolbarItem> tools;
    // Previous and next stay in the group even when there is nowhere to go; they are disabled
    // instead, so the group keeps three buttons while a template is active.
    if (sig.templateActive) {
        tools.append({u"editor.cmd.template_remove"_qs, u"Remove template mark"_qs, u"移除模板标记"_qs,
                      Icon::brush, true});
        tools.append({u"editor.cmd.template_prev"_qs, u"Previous template placeholder"_qs,
                      u"上一处模板占位"_qs, Icon::chevronLeft, sig.prev});
        tools.append({u"editor.cmd.template_next"_qs, u"Next template placeholder"_qs,
                      u"下一处模板占位"_qs, Icon::chevronRight, sig.next});
    }
    // Both states send the same toggle command; only the tooltip and the drawing differ.
    if (sig.task) {
        if (sig.checked)
            tools.append({u"editor.cmd.toggle_task"_qs, u"Uncheck task"_qs, u"取消任务勾选"_qs,
                          Icon::checkBoxTicked, true});
        else
            tools.append({u"editor.cmd.toggle_task"_qs, u"Check task"_qs, u"勾选任务"_qs,
                          Icon::checkBoxEmpty, true});
    }
    // One value selects the footnote tool, so at most one of the three moves is offered at a time.
    switch (sig.footnote) {
    case commands::FootnoteContextKind::none:
        break;
    case commands::FootnoteContextKind::addDefinition:
        tools.append({u"editor.cmd.footnote_add_definition"_qs, u"Add footnote definition"_qs,
                      u"添加脚注定义"_qs, Icon::pagePlus, true});
        break;
    case commands::FootnoteContextKind::gotoDefinition:
        tools.append({u"editor.cmd.footnote_goto_definition"_qs, u"Go to footnote definition"_qs,
                      u"转到脚注定义"_qs, Icon::arrowDown, true});
        break;
    case commands::FootnoteContextKind::gotoReference:
        tools.append({u"editor.cmd.footnote_goto_reference"_qs, u"Go to footnote reference"_qs,
                      u"转到脚注引用"_qs, Icon::arrowUp, true});
        break;
    }
    return tools;
}

} // namespace mirt::editor_tools
