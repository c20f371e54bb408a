#pragma once

#include "spaces/tag_picker_row_applied_state.h"
#include "spaces/tag_selector_tree_state.h"

#include <QDebug>
#include <QString>
#include <optional>

namespace mirt::spaces {

// One row of the selector's tag section: a tag, or the loading or load-error row after them.
// A tag row points into the index it was built from; it is valid while the TagSelectorVisibleRows
// that holds it (and with it the index) lives.
struct TagSelectorVisibleRow {
    enum class Kind { treeNode, loading, loadError };

    Kind kind = Kind::loading;
    // Tag rows only.
    const TagSelectorTreeState::Entry* entry = nullptr;
    TagPickerRowAppliedState appliedState = TagPickerRowAppliedState::none;

    // Only tag rows take a focus index.
    [[nodiscard]] bool isSelectable() const { return kind == Kind::treeNode; }
    // The catalogue item of a tag row.
    [[nodiscard]] const core_bridge::TagFlatListItem& item() const { return entry->item; }
    // The tag's whole display path (or its name), so a tree needs no indentation.
    [[nodiscard]] const QString& label() const { return entry->label; }
    [[nodiscard]] std::optional<QString> focusTagId() const;

    bool operator==(const TagSelectorVisibleRow&) const = default;
};

QDebug operator<<(QDebug debug, const TagSelectorVisibleRow& row);

} // namespace mirt::spaces
