/*
 * Describes the rows of the editor's menu as data and then shows them as a popup. The rows depend
 * on the opened note's id and on whether it is in the trash; showing them adds icon, language and
 * colour. The command id links the two steps: it travels as the menu item's value and comes back
 * to the dispatch callback when the item is chosen, so no command runs here.
 */
#include "editor/note_editor_more_actions.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFrame>
#include <QWidget>

namespace mirt::editor {

namespace {

ui_kit::AppIcon moreActionIcon(EditorMoreActionMenuItem item)
{
    // There is no default case, so a compiler that checks enum switches can point out an item
    // added without an icon.
    switch (item) {
    case EditorMoreActionMenuItem::preview:
        return ui_kit::AppIcon::note;
    case EditorMoreActionMenuItem::pdfAndPrint:
        return ui_kit::AppIcon::copy;
    case EditorMoreActionMenuItem::editorFontSize:
        return ui_kit::AppIcon::edit;
    case EditorMoreActionMenuItem::findReplace:
        return ui_kit::AppIcon::refresh;
    case EditorMoreActionMenuItem::help:
        return ui_kit::AppIcon::info;
    case EditorMoreActionMenuItem::deleteNote:
    case EditorMoreActionMenuItem::deletePermanently:
        return ui_kit::AppIcon::deleteOutline;
    case EditorMoreActionMenuItem::restore:
        return ui_kit::AppIcon::arrowBack;
    }
    return ui_kit::AppIcon::info;
}

} // namespace

QList<EditorMoreActionEntry> NoteEditorMoreActions::entries(const std::optional<QString>& openedNoteId,
                                                            bool inTrash)
{
    using Item = EditorMoreActionMenuItem;
    // These five rows are offered with or without a note. Both languages are stored, and the
    // choice between them is made when the menu is shown.
    QList<EditorMoreActionEntry> rows{
        {Item::preview, u"Preview"_qs, u"预览"_qs, u"editor.cmd.open_preview"_qs},
        {Item::pdfAndPrint, u"PDF & Print"_qs, u"PDF & 打印"_qs, u"editor.cmd.open_pdf_export"_qs},
        {Item::editorFontSize, u"Editor text size"_qs, u"编辑器字号"_qs,
         u"editor.cmd.adjust_editor_font_size"_qs},
        {Item::findReplace, u"Find & Replace"_qs, u"查找替换"_qs, u"editor.cmd.find_replace"_qs},
        {Item::help, u"Help"_qs, u"帮助"_qs, u"editor.cmd.open_help"_qs},
    };
    // A missing or blank id means there is no note to delete or restore, so the list ends at five
    // rows. An open note makes it six, or seven in the trash.
    if (!openedNoteId || openedNoteId->trimmed().isEmpty())
        return rows;
    if (inTrash) {
        rows.append({Item::restore, u"Restore"_qs, u"恢复"_qs, u"editor.cmd.restore_note"_qs, true});
        // The delete command deletes for good when the note is in the trash.
        rows.append({Item::deletePermanently, u"Delete permanently"_qs, u"彻底删除"_qs,
                     u"editor.cmd.delete_note"_qs});
    } else {
        // The last value asks for a divider, which sets the note's own actions apart from the
        // general ones.
        rows.append({Item::deleteNote, u"Delete"_qs, u"删除"_qs, u"editor.cmd.delete_note"_qs, true});
    }
    return rows;
}

void NoteEditorMoreActions::show(QWidget* anchor, const QList<EditorMoreActionEntry>& rows,
                                 std::function<void(const QString&)> dispatch)
{
    // The anchor supplies both the theme and the position, so nothing can be shown without it.
    if (anchor == nullptr)
        return;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(anchor);
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("NoteEditorMoreActionsMenu"));
    for (const EditorMoreActionEntry& row : rows) {
        if (row.dividerBefore) {
            auto* line = new QFrame;
            line->setObjectName(QStringLiteral("NoteEditorMoreActionsDivider"));
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(theme.scheme.outlineVariant.name()));
            menu->addEntry(line);
        }
        // Stays empty for ordinary rows; only restoring and the two kinds of deleting get a colour
        // of their own.
        std::optional<QColor> tint;
        if (row.item == EditorMoreActionMenuItem::restore)
            tint = theme.scheme.primary;
        else if (row.item == EditorMoreActionMenuItem::deleteNote ||
                 row.item == EditorMoreActionMenuItem::deletePermanently)
            tint = theme.scheme.error;
        menu->addItem(ui_kit::buildIconTextMenuItem(anchor, moreActionIcon(row.item),
                                                    platform::localized(row.english, row.chinese),
                                                    row.commandId, true, tint));
    }
    // The lambda owns the callback, so it stays valid for as long as the menu does, even after
    // this function has returned.
    QObject::connect(menu, &ui_kit::AppPopupMenu::triggered, menu,
                     [dispatch = std::move(dispatch)](const QVariant& value) {
                         if (dispatch)
                             dispatch(value.toString());
                     });
    // The menu is created without a parent, so closing is what frees it. Deletion waits for the
    // event loop, so the menu is not destroyed inside its own signal.
    QObject::connect(menu, &ui_kit::AppPopupMenu::closed, menu, &QObject::deleteLater);
    // Opens at the anchor's bottom right corner: for a 32 by 32 button that is the point (32, 32),
    // turned into screen coordinates.
    menu->popup(anchor, anchor->mapToGlobal(QPoint(anchor->width(), anchor->height())));
}

} // namespace mirt::editor
