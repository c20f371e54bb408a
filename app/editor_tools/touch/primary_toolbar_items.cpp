/*
 * Builds the descriptions of the accessory row's buttons as plain values and runs none of their
 * actions. centre() joins the caret's context tools with a fixed sequence, while right() and
 * commandPanel() give one item each. The helpers for copy, paste and undo serve both centre() and
 * right(), so an operation has the same id, labels and icon in either place. Whether undo and redo
 * are enabled is decided by the caller's flags.
 */
#include "editor_tools/touch/primary_toolbar_items.h"

#include "editor_tools/toolbar/formatting_toolbar_items.h"

namespace mirt::editor_tools {

namespace {

using Icon = TouchToolbarIcons::Icon;
using Action = PrimaryToolbarItem::Action;

// The id is the command to dispatch. Leaving the icon empty selects the command's own drawing, and
// these items are enabled whatever the editor's state.
PrimaryToolbarItem touchCommand(const char* id, const char* english, const char* chinese)
{
    return {Action::dispatch, QString::fromUtf8(id), QString::fromUtf8(english),
            QString::fromUtf8(chinese), std::nullopt, true, false};
}

PrimaryToolbarItem copyItem()
{
    return {Action::copy, u"touch.copy"_qs, u"Copy (system clipboard)"_qs, u"复制（系统剪贴板）"_qs,
            Icon::copy, true, false};
}

PrimaryToolbarItem pasteItem()
{
    return {Action::paste, u"touch.paste"_qs, u"Paste"_qs, u"粘贴"_qs, Icon::paste, true, false};
}

// Without anything to undo the item is still built, only disabled, so the button keeps its place.
PrimaryToolbarItem undoItem(bool canUndo)
{
    return {Action::undo, u"touch.undo"_qs, u"Undo"_qs, u"撤销"_qs, Icon::undo, canUndo, false};
}

} // namespace

QList<PrimaryToolbarItem> PrimaryToolbarItems::centre(const commands::EditorToolbarContextSig& context,
                                                      PrimaryToolbarRightAction rightAction,
                                                      bool canUndo, bool canRedo)
{
    QList<PrimaryToolbarItem> items;
    // List order is button order, so the number of context tools shifts what follows: with two of
    // them, "Previous line bound" is the third button.
    for (const FormattingToolbarItem& tool : FormattingToolbarItems::contextTools(context))
        items.append({Action::dispatch, tool.commandId, tool.english, tool.chinese, std::nullopt,
                      tool.enabled, true});
    // Copy and Paste stay in this sequence even while the right button offers the same operation;
    // only Undo depends on it.
    items << touchCommand("editor.cmd.move_to_prev_line_bound", "Previous line bound", "上一个行边界")
          << touchCommand("editor.cmd.move_to_next_line_bound", "Next line bound", "下一个行边界")
          << touchCommand("editor.cmd.select_parent", "Select parent node", "选取父节点")
          << PrimaryToolbarItem{Action::openCursorTouchpad, u"touch.cursor_panel"_qs, u"Cursor panel"_qs,
                                u"光标面板"_qs, Icon::fourArrows, true, false}
          << touchCommand("editor.cmd.scroll_to_doc_end", "Bottom of note", "笔记尾")
          << touchCommand("editor.cmd.scroll_to_doc_start", "Top of note", "笔记首")
          << touchCommand("editor.cmd.select_current_line", "Select current line", "选中当前行")
          << touchCommand("editor.cmd.delete_to_line_start", "Delete to line start", "删除到行首")
          << touchCommand("editor.cmd.duplicate_lines_below", "Duplicate line(s) below", "复制行并插入到下方")
          << touchCommand("editor.cmd.move_line_up", "Move up one line", "上移一行")
          << touchCommand("editor.cmd.move_line_down", "Move down one line", "下移一行")
          << touchCommand("editor.cmd.insert_images_from_gallery", "Insert multiple images", "插入多图")
          << touchCommand("editor.cmd.find_replace", "Find & Replace", "查找替换") << copyItem()
          << PrimaryToolbarItem{Action::cut, u"touch.cut"_qs, u"Cut (system clipboard)"_qs,
                                u"剪切（系统剪贴板）"_qs, Icon::cut, true, false}
          << pasteItem()
          << PrimaryToolbarItem{Action::redo, u"touch.redo"_qs, u"Redo"_qs, u"重做"_qs, Icon::redo,
                                canRedo, false};
    // Undo is never offered twice.
    if (rightAction != PrimaryToolbarRightAction::undo)
        items << undoItem(canUndo);
    // After the context tools come 17 fixed items, and Undo as an 18th when the right button is
    // copy or paste.
    return items;
}

PrimaryToolbarItem PrimaryToolbarItems::right(PrimaryToolbarRightAction action, bool canUndo)
{
    switch (action) {
    case PrimaryToolbarRightAction::copy:
        return copyItem();
    case PrimaryToolbarRightAction::paste:
        return pasteItem();
    // Undo leaves the switch and shares the final return, so the function gives an item for every
    // value.
    case PrimaryToolbarRightAction::undo:
        break;
    }
    return undoItem(canUndo);
}

PrimaryToolbarItem PrimaryToolbarItems::commandPanel()
{
    // Opening the panel has no Action of its own: it goes out as a dispatched id like an editor
    // command, but with a touch icon instead of the command's drawing.
    return {Action::dispatch, u"touch.command_panel"_qs, u"Command panel"_qs, u"命令面板"_qs,
            Icon::commandKey, true, false};
}

} // namespace mirt::editor_tools
