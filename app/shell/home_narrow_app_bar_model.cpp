/*
 * Decides what the narrow bar shows from plain input values, without touching widgets or holders.
 * Selection mode wins over the publish tab, which wins over the filter bar, and each branch fills
 * just the fields its bar needs. The filter branch gets its title from filterTitle(), which copes
 * with a space list that isn't ready.
 */
#include "shell/home_narrow_app_bar_model.h"

#include "spaces/tag_utils.h"

namespace mirt::shell {

HomeNarrowAppBarModel HomeNarrowAppBarModel::from(const Input& input)
{
    HomeNarrowAppBarModel model;
    const auto text = [&input](const char* en, const char* zh) {
        return input.chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    if (input.selectionMode) {
        model.kind = HomeNarrowAppBarKind::selection;
        model.title = QString::number(input.selectedCount);
        // The row check keeps an empty list from counting as fully selected, as 0 equals 0. Five
        // selected of five rows gives true, four of five false.
        model.allSelected = input.rowCount > 0 && input.selectedCount == input.rowCount;
        model.selectionActionLabel =
            model.allSelected ? text("Clear selection", "取消全选") : text("Select all", "全选");
        return model;
    }
    if (input.publishTab) {
        if (input.narrowPreviewSurfaceVisible) {
            model.kind = HomeNarrowAppBarKind::none;
            return model;
        }
        model.kind = HomeNarrowAppBarKind::publish;
        model.title = text("Publish sites", "发布站点");
        return model;
    }
    model.kind = HomeNarrowAppBarKind::filter;
    model.title = filterTitle(input.filter, input.spaces, input.chinese);
    // Without a formatted tag path the tag line stays unset and the title has a single line.
    if (const auto tag = spaces::TagUtils::formatTagPath(input.filter.tagFullPath))
        model.tagLine = QStringLiteral("#") + *tag;
    model.showNewNote = !input.filter.isTrash();
    return model;
}

QString HomeNarrowAppBarModel::filterTitle(const spaces::FilterState& filter,
                                           const spaces::SpaceListValue* spaces, bool chinese)
{
    switch (filter.type()) {
    case spaces::FilterType::all:
        return chinese ? QStringLiteral("全部笔记") : QStringLiteral("All Notes");
    case spaces::FilterType::inbox:
        return chinese ? QStringLiteral("收件箱") : QStringLiteral("Inbox");
    case spaces::FilterType::trash:
        return chinese ? QStringLiteral("回收站") : QStringLiteral("Trash");
    case spaces::FilterType::space:
        break;
    }
    const QString fallback = chinese ? QStringLiteral("空间") : QStringLiteral("Space");
    // A null, loading or failed list gives the generic word, so the title is never blank while
    // spaces load.
    if (spaces == nullptr || spaces->isLoading() || spaces->hasError() || !spaces->hasValue())
        return fallback;
    const auto& list = spaces->value().spaces;
    // An empty list has no first space to fall back on: the generic word stands.
    if (list.empty())
        return fallback;
    for (const auto& item : list) {
        if (filter.spaceId && item.space.id == *filter.spaceId)
            return item.space.name;
    }
    // A filter with no space id, or with an id not in the list, shows the first space's name.
    return list.front().space.name;
}

} // namespace mirt::shell
