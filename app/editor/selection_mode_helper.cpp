/*
 * Computes new selections for extending moves as pure functions of their arguments: the base is
 * carried over, only the extent is recalculated, and the caller applies the result.
 */
#include "editor/selection_mode_helper.h"

#include <algorithm>

namespace mirt::editor {

namespace {

// An invalid selection has no base to keep; its extent stands in.
int selectionModeBase(const engine::TextSelection& selection)
{
    return selection.start() < 0 || selection.end() < 0 ? selection.extentOffset
                                                        : selection.baseOffset;
}

} // namespace

engine::TextSelection
SelectionModeHelper::moveCharacterInSelectionMode(const engine::TextSelection& selection,
                                                  int delta, int textLength)
{
    const int base = selectionModeBase(selection);
    // A negative length counts as 0, which keeps the clamp's bounds in order.
    const int extent = std::clamp(selection.extentOffset + delta, 0, std::max(0, textLength));
    return {base, extent};
}

engine::TextSelection
SelectionModeHelper::moveToLineBoundInSelectionMode(const engine::TextSelection& selection,
                                                    const QString& text, bool forward)
{
    if (text.isEmpty())
        return selection;
    const int base = selectionModeBase(selection);
    const int length = int(text.size());
    const int e = std::clamp(selection.extentOffset, 0, length);
    int target = 0;
    if (forward) {
        const qsizetype nl = text.indexOf(u'\n', e);
        target = nl < 0 ? length : int(nl);
        // The extent already sits on a break or the text end. In "ab\ncd", 2 moves on to 3, while
        // 5 stays.
        if (target == e)
            target = e < length ? e + 1 : length;
    } else {
        // Starting at e - 1 skips a break just after the extent. Offset 0 is excluded because a
        // negative start would count from the text's end.
        const qsizetype p = e > 0 ? text.lastIndexOf(u'\n', e - 1) : -1;
        target = p < 0 ? 0 : int(p) + 1;
        // In "ab\ncd", extent 3 is already a line start, so it moves to 2.
        if (target == e)
            target = p < 0 ? 0 : int(p);
    }
    return {base, target};
}

} // namespace mirt::editor
