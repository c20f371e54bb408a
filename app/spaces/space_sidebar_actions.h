#pragma once

#include "spaces/filter_state.h"
#include "spaces/filter_state_notifier.h"

#include <QString>

namespace mirt::spaces {

// What the navigation sidebar's rows do to the note filter. Every tap, also on the row already
// selected, is followed by closing the drawer and the host's onNavigate (the view's part).
class SpaceSidebarActions final {
public:
    // All Notes drops space and tag; Inbox and Trash keep the tag; an already selected system
    // row changes nothing. The type space is not a system row and changes nothing.
    static void tapSystemRow(FilterStateNotifier& filter, FilterType row);
    // The space, without the tag; the space already shown goes back to all notes.
    static void tapSpaceRow(FilterStateNotifier& filter, const QString& spaceId);
    // The space stays.
    static void cancelTag(FilterStateNotifier& filter);

    // Selection by the filter's space id, as the sidebar marks its rows.
    [[nodiscard]] static bool isSystemRowSelected(const FilterState& filter, FilterType row);
    [[nodiscard]] static bool isSpaceRowSelected(const FilterState& filter, const QString& spaceId);
};

} // namespace mirt::spaces
