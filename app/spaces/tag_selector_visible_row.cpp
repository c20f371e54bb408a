/*
 * Gives a row's focus id, which loading and error rows lack, and its debug text.
 */
#include "spaces/tag_selector_visible_row.h"

namespace mirt::spaces {

std::optional<QString> TagSelectorVisibleRow::focusTagId() const
{
    // The kind is tested first because item() reads through entry, which is null in status rows.
    return isSelectable() ? std::optional<QString>(item().id) : std::nullopt;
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
        // Indexed by the enum's value, so the order must follow TagPickerRowAppliedState.
        static const char* const kStates[] = {"full", "partial", "none"};
        debug.nospace() << "TagRow(" << row.label() << ", "
                        << kStates[static_cast<int>(row.appliedState)] << ')';
        break;
    }
    }
    return debug;
}

} // namespace mirt::spaces
