#pragma once

#include "core_bridge/space_tag_records.h"
#include "spaces/tag_picker_row_applied_state.h"

#include <QDebug>
#include <QString>
#include <optional>

namespace mirt::spaces {

// One row of the selector's tag section: a tag, or the loading or load-error row after them.
struct TagSelectorVisibleRow {
    enum class Kind { treeNode, loading, loadError };

    Kind kind = Kind::loading;
    // Tag rows only.
    core_bridge::TagFlatListItem item;
    // The tag's whole display path (or its name), so a tree needs no indentation.
    QString label;
    TagPickerRowAppliedState appliedState = TagPickerRowAppliedState::none;

    [[nodiscard]] static TagSelectorVisibleRow treeNode(core_bridge::TagFlatListItem item,
                                                        QString label,
                                                        TagPickerRowAppliedState appliedState);
    [[nodiscard]] static TagSelectorVisibleRow loading();
    [[nodiscard]] static TagSelectorVisibleRow loadError();

    // Only tag rows take a focus index.
    [[nodiscard]] bool isSelectable() const { return kind == Kind::treeNode; }
    [[nodiscard]] std::optional<QString> focusTagId() const;

    bool operator==(const TagSelectorVisibleRow&) const = default;
};

QDebug operator<<(QDebug debug, const TagSelectorVisibleRow& row);

} // namespace mirt::spaces
