/*
 * Classifies a filter by its space id and supplies the hash and debug text that go with its value.
 */
#include "spaces/filter_state.h"

#include "spaces/space_id.h"

#include <QHash>

namespace mirt::spaces {

FilterType FilterState::type() const
{
    if (SpaceId::isAll(spaceId)) {
        return FilterType::all;
    }
    if (SpaceId::isInbox(spaceId)) {
        return FilterType::inbox;
    }
    if (SpaceId::isTrash(spaceId)) {
        return FilterType::trash;
    }
    // An id that none of the system tests claims counts as a real space; whether it exists is not
    // checked here.
    return FilterType::space;
}

bool FilterState::isTrash() const
{
    return SpaceId::isTrash(spaceId);
}

size_t FilterState::hash() const
{
    const auto optionalHash = [](const std::optional<QString>& text) {
        // A present text gives an odd number, even if the multiplication wraps, and none gives 0,
        // so an empty tag path and no tag path contribute different values.
        return text ? qHash(*text) * 2 + 1 : size_t{0};
    };
    return qHashMulti(0, static_cast<int>(type()), optionalHash(spaceId),
                      optionalHash(tagFullPath));
}

QDebug operator<<(QDebug debug, const FilterState& filter)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "FilterState(space " << filter.spaceId.value_or(QStringLiteral("<none>"))
                    << ", tag " << filter.tagFullPath.value_or(QStringLiteral("<none>")) << ')';
    return debug;
}

} // namespace mirt::spaces
