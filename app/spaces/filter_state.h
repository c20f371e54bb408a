#pragma once

#include <QDebug>
#include <QString>
#include <cstddef>
#include <optional>

namespace mirt::spaces {

// The kind of view the note filter shows, in declared order.
enum class FilterType { all, inbox, trash, space };

// The note filter: which notes are shown. An immutable value.
struct FilterState {
    // None: all notes; otherwise a space id, which may be a system id of SpaceId.
    std::optional<QString> spaceId;
    // The selected tag's full path as it was given; none: no tag filter.
    std::optional<QString> tagFullPath;

    // Derived from spaceId by SpaceId's tests, in the order all, inbox, trash, space.
    [[nodiscard]] FilterType type() const;
    [[nodiscard]] bool isTrash() const;

    // Type, space id and tag path, the texts compared exactly.
    friend bool operator==(const FilterState& a, const FilterState& b)
    {
        return a.type() == b.type() && a.spaceId == b.spaceId && a.tagFullPath == b.tagFullPath;
    }
    [[nodiscard]] size_t hash() const;
};

QDebug operator<<(QDebug debug, const FilterState& filter);

} // namespace mirt::spaces
