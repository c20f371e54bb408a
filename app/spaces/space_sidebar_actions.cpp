/*
 * Maps taps on sidebar rows to calls on the filter notifier and tells the view which row to mark,
 * using the same selection test to ignore taps on a system row already marked.
 */
#include "spaces/space_sidebar_actions.h"

#include "spaces/space_id.h"

namespace mirt::spaces {

void SpaceSidebarActions::tapSystemRow(FilterStateNotifier& filter, FilterType row)
{
    // Selection looks at the space id alone, so with all notes shown under a tag, tapping All
    // Notes returns here and the tag stays.
    if (row == FilterType::space || isSystemRowSelected(filter.state(), row)) {
        return;
    }
    switch (row) {
    case FilterType::all:
        filter.resetToAll();
        break;
    case FilterType::inbox:
        filter.setFilter(QString());
        break;
    case FilterType::trash:
        filter.setFilter(QStringLiteral("trash"));
        break;
    case FilterType::space:
        break;
    }
}

void SpaceSidebarActions::tapSpaceRow(FilterStateNotifier& filter, const QString& spaceId)
{
    filter.setSpaceFilter(spaceId);
}

void SpaceSidebarActions::cancelTag(FilterStateNotifier& filter)
{
    filter.removeTagFilter();
}

bool SpaceSidebarActions::isSystemRowSelected(const FilterState& filter, FilterType row)
{
    switch (row) {
    case FilterType::all:
        return SpaceId::isAll(filter.spaceId);
    case FilterType::inbox:
        return SpaceId::isInbox(filter.spaceId);
    case FilterType::trash:
        return SpaceId::isTrash(filter.spaceId);
    case FilterType::space:
        break;
    }
    return false;
}

bool SpaceSidebarActions::isSpaceRowSelected(const FilterState& filter, const QString& spaceId)
{
    // A matching id is not enough: the filter's type must also be space.
    return filter.type() == FilterType::space && filter.spaceId == spaceId;
}

} // namespace mirt::spaces
