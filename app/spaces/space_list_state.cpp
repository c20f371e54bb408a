/*
 * Asks the core for the spaces and the note counts and joins the two answers into one list with an
 * inbox count and a total. The fetch starts both requests, waits for each in turn and hands the
 * results to the join, which reads nothing but its arguments. The debug output prints space ids
 * and numbers, not space names.
 */
#include "spaces/space_list_state.h"

namespace mirt::spaces {

SpaceListWithCountOut joinSpaceCounts(const core_bridge::SpaceListOut& spaces,
                                      const core_bridge::NoteCount& counts)
{
    const auto countOf = [&counts](const QString& key) -> int64_t {
        for (const auto& [name, value] : *counts.counts) {
            if (name == key) {
                return value;
            }
        }
        return 0;
    };
    SpaceListWithCountOut list;
    // The first matching key ends the search, so a second one adds nothing to inboxCount. With ""
    // at 2 met before "inbox" at 3, and one listed space at 4, the inbox is 2 and the total 6.
    for (const auto& [key, value] : *counts.counts) {
        if (key.isEmpty() || key.toLower() == QLatin1String("inbox")) {
            list.inboxCount = value;
            break;
        }
    }
    list.totalCount = list.inboxCount;
    list.spaces.reserve(spaces.items->size());
    for (const core_bridge::SpaceItem& space : *spaces.items) {
        const int64_t count = countOf(space.id);
        list.spaces.push_back({space, count});
        list.totalCount += count;
    }
    return list;
}

QCoro::Task<SpaceListWithCountOut> spaceListWithNoteCount(core_bridge::CoreLibApi& api)
{
    // Both calls are on their way before the first answer is awaited.
    auto spacesCall = api.spaceList();
    auto countsCall = api.noteCount();
    const core_bridge::SpaceListOut spaces = co_await std::move(spacesCall);
    const core_bridge::NoteCount counts = co_await std::move(countsCall);
    co_return joinSpaceCounts(spaces, counts);
}

QDebug operator<<(QDebug debug, const SpaceListWithCountOut& list)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "SpaceListWithCountOut(inbox " << list.inboxCount << ", total "
                    << list.totalCount << ", spaces [";
    for (const SpaceItemWithCount& item : list.spaces) {
        debug << item.space.id << ':' << item.noteCount << ' ';
    }
    debug << "])";
    return debug;
}

} // namespace mirt::spaces
