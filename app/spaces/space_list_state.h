#pragma once
// The space list with note counts, as every screen that lists spaces shows it.

#include "core_bridge/core_lib_api.h"
#include "core_bridge/note_records.h"
#include "core_bridge/space_tag_records.h"

#include <QDebug>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mirt::spaces {

// One space and the number of its notes (0 when the core counts none under its id).
struct SpaceItemWithCount {
    core_bridge::SpaceItem space;
    int64_t noteCount = 0;

    bool operator==(const SpaceItemWithCount&) const = default;
};

struct SpaceListWithCountOut {
    // In the core's order; never sorted here.
    std::vector<SpaceItemWithCount> spaces;
    // Notes without a space.
    int64_t inboxCount = 0;
    // inboxCount plus the counts of the listed spaces; the trash has no count.
    int64_t totalCount = 0;

    bool operator==(const SpaceListWithCountOut&) const = default;
};

// Joins the core's spaces with its counts: each space takes the count under exactly its id;
// the inbox takes the first key, in map order, that is "inbox" in any letter case or empty;
// keys of spaces that are not listed are ignored.
[[nodiscard]] SpaceListWithCountOut joinSpaceCounts(const core_bridge::SpaceListOut& spaces,
                                                    const core_bridge::NoteCount& counts);

// The one place that asks the core for spaces and counts: both requests are issued before
// either is awaited; a failure of either fails the whole.
[[nodiscard]] QCoro::Task<SpaceListWithCountOut>
spaceListWithNoteCount(core_bridge::CoreLibApi& api);

QDebug operator<<(QDebug debug, const SpaceListWithCountOut& list);

} // namespace mirt::spaces
