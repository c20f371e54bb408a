#pragma once

#include "spaces/filter_state.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_selector_directory_row.h"

#include <QString>

namespace mirt::spaces {

// What activating a row of the space and tag selector does to the note filter.
class SpaceSelectorActions final {
public:
    // The space's filter; the space already shown goes back to all notes. The tag is dropped.
    static void switchToUserSpace(FilterStateNotifier& filter, const QString& spaceId);
    // The system directory with the tag kept; false without a change when it is already shown
    // (or for the type space).
    static bool switchToSystemDirectory(FilterStateNotifier& filter, FilterType type);
    // A system row switches the directory, a space row the space.
    static void activateDirectory(FilterStateNotifier& filter,
                                  const SpaceSelectorDirectoryRow& row);
    // The tag the filter holds is cleared; any other replaces it. The space stays.
    static void activateTag(FilterStateNotifier& filter, const QString& fullPath);
};

} // namespace mirt::spaces
