#pragma once

#include "spaces/tag_picker_row_applied_state.h"
#include "spaces/tag_selector_tree_state.h"
#include "spaces/tag_selector_visible_rows.h"

#include <QString>
#include <optional>

namespace mirt::spaces {

// The rows of the selector's tag section: with an empty query the whole tree, fully expanded,
// depth first; with a query the tags whose name or display path contains it (in lower case);
// then a loading row while the catalogue loads, else an error row after a failed load.
class TagSelectorVisibleRowsBuilder final {
public:
    [[nodiscard]] static TagSelectorVisibleRows build(const QString& query, bool hasLoadError,
                                                      bool isLoading,
                                                      const std::optional<QString>& selectedTagPath,
                                                      const TagSelectorTreeState& index);

    // Full for the selected tag, partial for its ancestors (normal forms, letter case counts).
    [[nodiscard]] static TagPickerRowAppliedState appliedState(const QString& itemNormalPath,
                                                               const QString& selectedNormalPath);
};

} // namespace mirt::spaces
