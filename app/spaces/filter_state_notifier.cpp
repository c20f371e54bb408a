/*
 * Changes the note filter by replacing the whole state value, with each method deciding which of
 * the space and the tag survives. Tag paths are stored as given and normalised just for the
 * comparison in the toggle.
 */
#include "spaces/filter_state_notifier.h"

#include "platform/logging.h"
#include "spaces/tag_utils.h"

MIRT_LOGGING_CATEGORY(lcFilterState, "mirt.spaces.filter")

namespace mirt::spaces {

void FilterStateNotifier::setFilter(const std::optional<QString>& spaceId)
{
    setState(FilterState{spaceId, state().tagFullPath});
}

void FilterStateNotifier::setSpaceFilter(const std::optional<QString>& spaceId)
{
    // Choosing "a1" while "a1" is shown returns to all notes. None given while none is set also
    // lands here, and so clears the tag.
    if (spaceId == state().spaceId) {
        setState(FilterState{});
        return;
    }
    setState(FilterState{spaceId, std::nullopt});
}

void FilterStateNotifier::setTagFilter(const QString& tagFullPath)
{
    qCDebug(lcFilterState) << "Tag filter set:" << tagFullPath
                           << "space kept:" << state().spaceId.value_or(QStringLiteral("<all>"));
    setState(FilterState{state().spaceId, tagFullPath});
}

void FilterStateNotifier::removeTagFilter()
{
    qCDebug(lcFilterState) << "Tag filter removed, space kept:"
                           << state().spaceId.value_or(QStringLiteral("<all>"));
    setState(FilterState{state().spaceId, std::nullopt});
}

void FilterStateNotifier::toggleTagFilter(const QString& tagFullPath)
{
    // Both sides are normalised because the stored path may be spelled differently from the given
    // one. An empty current form means there is no tag to remove, so that case goes on to set the
    // path.
    const QString current = TagUtils::normalizeFullPath(state().tagFullPath);
    if (!current.isEmpty() && current == TagUtils::normalizeFullPath(tagFullPath)) {
        removeTagFilter();
    } else {
        setTagFilter(tagFullPath);
    }
}

void FilterStateNotifier::resetToAll()
{
    setState(FilterState{});
}

} // namespace mirt::spaces
