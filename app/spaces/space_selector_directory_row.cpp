/*
 * Turns the loaded space list into the rows of the selector's directory part, narrows them by the
 * typed text and tells which row the note filter points at. Building and filtering are separate
 * pure steps: the first makes the full set, the second copies the matching rows in their order.
 * Neither keeps state, so a changed list, language or query means calling them again.
 */
#include "spaces/space_selector_directory_row.h"

namespace mirt::spaces {

namespace {

QString countText(int64_t count)
{
    return QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

} // namespace

// User spaces share one filter type, so they need the id compared too; for a system row the type
// alone decides.
bool SpaceSelectorDirectoryRow::isSelected(const FilterState& filter) const
{
    if (type == FilterType::space) {
        return filter.type() == FilterType::space && filter.spaceId == spaceId;
    }
    return filter.type() == type;
}

QDebug operator<<(QDebug debug, const SpaceSelectorDirectoryRow& row)
{
    // Puts the caller's spacing back on return, so nospace() doesn't leak into what is streamed
    // next.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "DirectoryRow(" << row.label << ", type=" << static_cast<int>(row.type)
                    << ", id=" << row.spaceId.value_or(QStringLiteral("<none>"))
                    << ", count=" << row.countText.value_or(QStringLiteral("<none>")) << ')';
    return debug;
}

std::vector<SpaceSelectorDirectoryRow>
buildSpaceSelectorDirectoryRows(std::optional<platform::LocalizationKind> localization,
                                const SpaceListWithCountOut* spaceList)
{
    // The argument is evaluated before the lambda runs, so each call below needs its own null
    // check as well.
    const auto count = [&](int64_t value) {
        return spaceList ? std::optional<QString>(countText(value)) : std::nullopt;
    };
    std::vector<SpaceSelectorDirectoryRow> rows{
        {platform::localized(localization, QStringLiteral("All Notes"), QStringLiteral("全部笔记")),
         SpaceSelectorDirectoryIcon::note, FilterType::all, std::nullopt,
         count(spaceList ? spaceList->totalCount : 0)},
        {platform::localized(localization, QStringLiteral("Inbox"), QStringLiteral("收件箱")),
         SpaceSelectorDirectoryIcon::inbox, FilterType::inbox, std::nullopt,
         count(spaceList ? spaceList->inboxCount : 0)},
        {platform::localized(localization, QStringLiteral("Trash"), QStringLiteral("回收站")),
         SpaceSelectorDirectoryIcon::deleteOutline, FilterType::trash, std::nullopt, std::nullopt}};
    if (spaceList) {
        for (const SpaceItemWithCount& item : spaceList->spaces) {
            // A space without notes shows "(0)", since the list is known here.
            rows.push_back({item.space.name, SpaceSelectorDirectoryIcon::folderOutline,
                            FilterType::space, item.space.id, countText(item.noteCount)});
        }
    }
    return rows;
}

std::vector<SpaceSelectorDirectoryRow>
filterSpaceSelectorDirectoryRows(const std::vector<SpaceSelectorDirectoryRow>& rows,
                                 const QString& text)
{
    // Only outer blanks go: " IN " becomes "in" and keeps "Inbox", while blanks between words must
    // match.
    const QString query = text.trimmed().toLower();
    if (query.isEmpty()) {
        return rows;
    }
    std::vector<SpaceSelectorDirectoryRow> kept;
    for (const SpaceSelectorDirectoryRow& row : rows) {
        if (row.label.toLower().contains(query)) {
            kept.push_back(row);
        }
    }
    return kept;
}

} // namespace mirt::spaces
