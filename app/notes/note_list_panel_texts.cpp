/*
 * Chooses the fixed English or Chinese wording for the note list's empty panel, end row and
 * header. Each function hands both wordings and the requested kind to localized; nothing is looked
 * up again later, so a text already made does not follow a language change.
 */
#include "notes/note_list_panel_texts.h"

namespace mirt::notes {

using platform::localized;
using spaces::FilterType;

NoteListPanelTexts NoteListPanelTexts::empty(FilterType type, bool searching,
                                             std::optional<platform::LocalizationKind> kind)
{
    auto text = [kind](const char* en, const char* zh) {
        return localized(kind, QString::fromUtf8(en), QString::fromUtf8(zh));
    };
    if (type == FilterType::trash) {
        return {text("Trash is empty", "回收站为空"),
                text("Deleted notes will appear here", "已删除的笔记将显示在这里")};
    }
    if (type == FilterType::inbox) {
        return {text("Inbox is empty", "收件箱为空"),
                text("New notes will appear here", "新笔记将显示在这里")};
    }
    // Only the all and space filters get this far; for them the search decides between the two
    // remaining texts.
    if (searching) {
        return {text("No notes found", "未找到相关笔记"),
                text("Try searching with different keywords", "尝试使用其他关键词搜索")};
    }
    return {text("No notes", "暂无笔记"), text("Create your first note", "创建你的第一条笔记")};
}

QString NoteListPanelTexts::endMarker(qsizetype count,
                                      std::optional<platform::LocalizationKind> kind)
{
    // Plain digits without group separators: 1200 gives "Loaded 1200, no more data~".
    const QString number = QString::number(count);
    return localized(kind, QStringLiteral("Loaded ") + number + QStringLiteral(", no more data~"),
                     QStringLiteral("已加载 ") + number + QStringLiteral("，没有更多了~"));
}

QString NoteListPanelTexts::headerTitle(FilterType type, const std::optional<QString>& spaceName,
                                        std::optional<platform::LocalizationKind> kind)
{
    switch (type) {
    case FilterType::all:
        return localized(kind, QStringLiteral("All Notes"), QStringLiteral("全部笔记"));
    case FilterType::inbox:
        return localized(kind, QStringLiteral("Inbox"), QStringLiteral("收件箱"));
    case FilterType::trash:
        return localized(kind, QStringLiteral("Trash"), QStringLiteral("回收站"));
    case FilterType::space:
        break;
    }
    // Only a missing name falls back to the general word; a name that is set but empty is returned
    // as it is.
    return spaceName.value_or(localized(kind, QStringLiteral("Space"), QStringLiteral("空间")));
}

} // namespace mirt::notes
