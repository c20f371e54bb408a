#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "spaces/filter_state.h"

namespace mirt::spaces {

// Holds the current note filter for the whole process; views watching it are rebuilt on every
// change. Starts at all notes without a tag.
class FilterStateNotifier final : public platform::Notifier<FilterState> {
    Q_OBJECT
public:
    FilterStateNotifier() = default;

    // The given space id; the tag filter stays.
    void setFilter(const std::optional<QString>& spaceId);
    // The same space id again: back to all notes without a tag; otherwise that space id
    // without a tag.
    void setSpaceFilter(const std::optional<QString>& spaceId);
    // The current space id and the given tag path, unchanged.
    void setTagFilter(const QString& tagFullPath);
    void removeTagFilter();
    // Removes the tag filter when it names the same tag (normal forms, non-empty); otherwise
    // sets the given path unchanged.
    void toggleTagFilter(const QString& tagFullPath);
    void resetToAll();
};

inline const platform::Provider<FilterStateNotifier> filterStateProvider{"filterStateProvider"};

} // namespace mirt::spaces
