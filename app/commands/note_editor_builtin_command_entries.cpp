/*
 * Turns a fixed table of built-in editor commands into palette entries. The table holds the texts
 * of both languages; a build walks it from top to bottom and settles what varies: the title by
 * localization, the enabled state through a pointer to a context field, and the shortcut label
 * from the caller's map. Nothing but the table is kept between builds, so a changed editor state
 * shows only after another build. The ids made here are the ones the editor's command delegate
 * receives when a command is run.
 */
#include "commands/note_editor_builtin_command_entries.h"

#include "commands/command_icon_set.h"

#include <vector>

namespace mirt::commands {

namespace {

using Flag = bool NoteEditorBuiltinCommandContext::*;

// Rows are initialised by position, so the member order is part of the table's format: an always
// enabled row that shows a label has to write nullptr for the flag before true, as delete_line
// does. The two defaults at the end let a plain row such as bold stop after its keywords.
struct BuiltinRow {
    // Short form; `build` puts "editor.cmd." in front. If it is renamed, the id that the dispatch
    // and the icon lookup know has to change with it.
    const char* id;
    const char* group;
    const char* en;
    // Not ASCII, so titles and keywords are decoded as UTF-8, while id and group go through
    // Latin-1 and have to stay ASCII.
    const char* zh;
    // One list for both languages, not split by localization: strikethrough carries its English
    // and Chinese terms whichever title is shown.
    std::vector<const char*> keywords;
    // The context field that enables the entry; always enabled without one.
    Flag flag = nullptr;
    // Whether the entry carries the shortcut label handed in.
    bool labelled = false;
};

using C = NoteEditorBuiltinCommandContext;

// The row order is the order of the entries. Adding or removing a row means changing `kCount` too,
// since that constant is written by hand and not derived from the table.
const std::vector<BuiltinRow>& builtinRows()
{
    // Built once, on the first call, and then shared, so a build only reads the vectors and
    // converts their strings.
    static const std::vector<BuiltinRow> rows{
        {"toggle_command_palette", "core", "Command Palette", "命令面板",
         {"palette", "command", "commands", "面板", "命令"}, nullptr, true},
        {"bold", "Editor", "Bold", "加粗", {"bold", "strong"}},
        {"italic", "Editor", "Italic", "斜体", {"italic", "emphasis"}},
        {"strikethrough", "Editor", "Strikethrough", "删除线",
         {"strike", "strikethrough", "删除线"}},
        {"heading1", "Editor", "Heading 1", "一级标题", {"h1", "heading", "title", "一级标题"}},
        {"heading2", "Editor", "Heading 2", "二级标题", {"h2", "heading", "title"}},
        {"heading3", "Editor", "Heading 3", "三级标题", {"h3", "heading", "title", "三级标题"}},
        {"unordered_list", "Editor", "Unordered List", "无序列表", {"list", "bullet", "ul"}},
        {"ordered_list", "Editor", "Ordered List", "有序列表",
         {"list", "numbered", "ol", "有序"}},
        {"task_list", "Editor", "Task List", "任务列表",
         {"list", "task", "todo", "checkbox", "checklist", "任务列表", "待办"}},
        {"blockquote", "Editor", "Blockquote", "引用块", {"quote", "blockquote", "引用"}},
        {"code_block", "Editor", "Code Block", "代码块", {"code", "fence", "代码块"}},
        {"formula_block", "Editor", "Formula Block", "公式块",
         {"math", "latex", "formula", "公式"}},
        {"table", "Editor", "Table", "表格", {"table", "grid", "表格"}},
        {"horizontal_rule", "Editor", "Horizontal rule", "分隔线",
         {"hr", "---", "divider", "分隔", "分割线"}},
        {"footnote", "Editor", "Footnote", "脚注", {"footnote", "fn", "脚注", "注脚"}},
        {"footnote_add_definition", "Editor", "Add footnote definition", "添加脚注定义",
         {"footnote", "definition", "脚注", "定义", "添加"}, &C::canAddFootnoteDefinition},
        {"footnote_goto_definition", "Editor", "Go to footnote definition", "转到脚注定义",
         {"footnote", "goto", "definition", "脚注", "转到", "定义"}, &C::canGotoFootnoteDefinition},
        {"footnote_goto_reference", "Editor", "Go to footnote reference", "转到脚注引用",
         {"footnote", "goto", "reference", "脚注", "转到", "引用"}, &C::canGotoFootnoteReference},
        {"link", "Editor", "Link", "链接", {"url", "href"}},
        {"inline_code", "Editor", "Inline Code", "行内代码", {"code", "inline"}},
        {"template_remove", "Editor", "Remove template placeholders", "移除模板占位",
         {"template", "placeholder", "remove", "模板", "占位", "移除"}, &C::hasTemplatePlaceholders},
        {"template_prev", "Editor", "Previous template placeholder", "上一处模板占位",
         {"template", "previous", "placeholder", "模板", "上一处"}, &C::canTemplatePrev},
        {"template_next", "Editor", "Next template placeholder", "下一处模板占位",
         {"template", "next", "placeholder", "模板", "下一处"}, &C::canTemplateNext},
        {"toggle_task", "Editor", "Toggle task", "切换任务勾选",
         {"task", "todo", "checkbox", "check", "任务", "待办", "勾选"}, &C::isInTaskItem},
        {"move_to_prev_line_bound", "Editor", "Previous line bound", "上一个行边界",
         {"line start", "previous line", "line bound", "行首", "行边界", "上一个行边界"}},
        {"move_to_next_line_bound", "Editor", "Next line bound", "下一个行边界",
         {"line end", "next line", "line bound", "行尾", "行边界", "下一个行边界"}},
        {"select_parent", "Editor", "Select parent node", "选取父节点",
         {"parent", "node", "ast", "父节点", "选取", "selection"}},
        {"scroll_to_doc_start", "Editor", "Top of note", "笔记首",
         {"top", "start", "document", "页首", "文档首", "scroll"}},
        {"scroll_to_doc_end", "Editor", "Bottom of note", "笔记尾",
         {"bottom", "end", "document", "页尾", "文档尾", "scroll"}},
        {"select_current_line", "Editor", "Select current line", "选中当前行",
         {"select line", "current line", "选中行", "整行"}},
        {"duplicate_lines_below", "Editor", "Duplicate line(s) below", "复制行并插入到下方",
         {"duplicate", "copy line", "复制行", "插入下方"}},
        {"move_line_up", "Editor", "Move up one line", "上移一行",
         {"move up", "swap", "上移", "交换行"}},
        {"move_line_down", "Editor", "Move down one line", "下移一行",
         {"move down", "swap", "下移", "交换行"}},
        {"delete_line", "Editor", "Delete line", "删除行", {"delete", "line", "remove", "删行"},
         nullptr, true},
        {"delete_to_line_start", "Editor", "Delete to line start", "删除到行首",
         {"delete", "line start", "backspace", "删到行首", "删除到行首"}, nullptr, true},
        {"insert_image", "Editor", "Image", "图片",
         {"image", "picture", "url", "图片", "插入图片", "dialog"}},
        {"insert_images_from_gallery", "Editor", "Insert multiple images", "插入多图",
         {"gallery", "photos", "local", "多图", "相册", "本地图片"}},
        {"save_note", "Note", "Save note", "保存笔记", {"save", "persist", "保存"}, &C::canSave,
         true},
        {"open_recent_notes", "Note", "Recently opened", "最近打开",
         {"recent", "history", "switch", "open", "最近", "打开", "切换"}},
        {"find_replace", "Find", "Find & Replace", "查找替换", {"search", "find", "replace"},
         nullptr, true},
        {"clear_find_results", "Find", "Clear find results", "清除查找结果",
         {"clear", "find", "search", "reset", "清除", "查找"}, &C::searchIndicatorActive},
        {"search_previous_match", "Find", "Previous match", "上一处",
         {"previous", "match", "search", "上一处", "命中"}, &C::searchIndicatorActive, true},
        {"search_next_match", "Find", "Next match", "下一处",
         {"next", "match", "search", "下一处", "命中"}, &C::searchIndicatorActive, true},
        {"open_pdf_export", "Note", "PDF & Print", "PDF & 打印",
         {"pdf", "print", "export", "打印", "导出"}, nullptr, true},
        {"adjust_editor_font_size", "View", "Editor text size", "编辑器字号",
         {"font", "size", "text", "scale", "字号", "字体", "大小"}},
        {"open_help", "View", "Help", "帮助", {"help", "docs", "帮助", "文档"}},
        {"delete_note", "Note", "Delete", "删除", {"delete", "remove", "删除"},
         &C::canDeleteNote},
        {"restore_note", "Note", "Restore", "恢复", {"restore", "undelete", "恢复"},
         &C::canRestoreNote},
    };
    return rows;
}

} // namespace

// Returns an entry for each row, disabled ones included, so a command that cannot run now stays in
// the list. With a default context, 12 of the 13 rows that have a flag come out disabled; only
// save_note stays enabled, because `canSave` defaults to true.
QList<CommandPaletteEntry>
NoteEditorBuiltinCommandEntries::build(std::optional<platform::LocalizationKind> localization,
                                       const NoteEditorBuiltinCommandContext& context,
                                       const CommandChordMap& shortcutLabels)
{
    const bool chinese = platform::isChinese(localization);
    QList<CommandPaletteEntry> entries;
    // Reserves capacity only; the number of entries comes from the rows.
    entries.reserve(kCount);
    for (const BuiltinRow& row : builtinRows()) {
        // For example, bold becomes "editor.cmd.bold". The icon and the label below are looked up
        // with this full id, so the keys of the label map need the prefix as well.
        const QString id = QStringLiteral("editor.cmd.") + QString::fromLatin1(row.id);
        QStringList keywords;
        for (const char* keyword : row.keywords)
            keywords.append(QString::fromUtf8(keyword));
        // A row without a flag is settled by the null test, which has to come first because a null
        // member pointer must not be dereferenced. A label handed in for a row that is not
        // labelled is ignored: one for "editor.cmd.bold" would not appear, one for
        // "editor.cmd.save_note" does.
        entries.append(CommandPaletteEntry{
            .commandId = id,
            .group = QString::fromLatin1(row.group),
            .title = QString::fromUtf8(chinese ? row.zh : row.en),
            .keywords = keywords,
            .iconSvg = EditorCommandIcons::requireSvg(id),
            .enabled = row.flag == nullptr || context.*row.flag,
            .shortcutLabel = row.labelled ? shortcutLabels.value(id) : std::nullopt,
        });
    }
    return entries;
}

} // namespace mirt::commands
