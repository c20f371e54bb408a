#pragma once

#include "platform/localized_text.h"
#include "spaces/filter_state.h"
#include "spaces/space_list_state.h"

#include <QDebug>
#include <QString>
#include <optional>
#include <vector>

namespace mirt::spaces {

// The icon a directory row of the space and tag selector shows.
enum class SpaceSelectorDirectoryIcon { note, inbox, deleteOutline, folderOutline };

// One directory of the space and tag selector: All Notes, Inbox, Trash or a user space.
struct SpaceSelectorDirectoryRow {
    QString label;
    SpaceSelectorDirectoryIcon icon = SpaceSelectorDirectoryIcon::note;
    FilterType type = FilterType::all;
    // User spaces only.
    std::optional<QString> spaceId;
    // The count between parentheses, as "(12)"; none for the trash and without a space list.
    std::optional<QString> countText;

    // The directory the filter shows (also while a tag of it is selected).
    [[nodiscard]] bool isSelected(const FilterState& filter) const;

    bool operator==(const SpaceSelectorDirectoryRow&) const = default;
};

QDebug operator<<(QDebug debug, const SpaceSelectorDirectoryRow& row);

// All Notes, Inbox, Trash, then every user space in the list's order. Without a loaded list
// (null) the three system rows come without counts and no spaces follow.
[[nodiscard]] std::vector<SpaceSelectorDirectoryRow>
buildSpaceSelectorDirectoryRows(std::optional<platform::LocalizationKind> localization,
                                const SpaceListWithCountOut* spaceList);
// The rows whose label contains the trimmed text in lower case; all rows for a blank text.
[[nodiscard]] std::vector<SpaceSelectorDirectoryRow>
filterSpaceSelectorDirectoryRows(const std::vector<SpaceSelectorDirectoryRow>& rows,
                                 const QString& text);

} // namespace mirt::spaces
