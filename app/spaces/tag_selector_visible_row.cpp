#include "spaces/tag_selector_visible_row.h"

namespace mirt::spaces {

TagSelectorVisibleRow TagSelectorVisibleRow::treeNode(core_bridge::TagFlatListItem item,
                                                      QString label,
                                                      TagPickerRowAppliedState appliedState)
{
    return {Kind::treeNode, std::move(item), std::move(label), appliedState};
}

TagSelectorVisibleRow TagSelectorVisibleRow::loading()
{
    return {Kind::loading, {}, {}, TagPickerRowAppliedState::none};
}

TagSelectorVisibleRow TagSelectorVisibleRow::loadError()
{
    return {Kind::loadError, {}, {}, TagPickerRowAppliedState::none};
}

std::optional<QString> TagSelectorVisibleRow::focusTagId() const
{
    return isSelectable() ? std::optional<QString>(item.id) : std::nullopt;
}

QDebug operator<<(QDebug debug, const TagSelectorVisibleRow& row)
{
    const QDebugStateSaver saver(debug);
    switch (row.kind) {
    case TagSelectorVisibleRow::Kind::loading:
        debug.nospace() << "TagRow(loading)";
        break;
    case TagSelectorVisibleRow::Kind::loadError:
        debug.nospace() << "TagRow(error)";
        break;
    case TagSelectorVisibleRow::Kind::treeNode: {
        static const char* const kStates[] = {"full", "partial", "none"};
        debug.nospace() << "TagRow(" << row.label << ", "
                        << kStates[static_cast<int>(row.appliedState)] << ')';
        break;
    }
    }
    return debug;
}

} // namespace mirt::spaces
