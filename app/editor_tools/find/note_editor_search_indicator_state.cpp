/*
 * Supplies the default search state and makes changed copies of a state. A copy takes each value
 * given in the changes and keeps its own for the rest.
 */
#include "editor_tools/find/note_editor_search_indicator_state.h"

namespace mirt::editor_tools {

const NoteEditorSearchIndicatorState& NoteEditorSearchIndicatorState::defaults()
{
    static const NoteEditorSearchIndicatorState state;
    return state;
}

NoteEditorSearchIndicatorState
NoteEditorSearchIndicatorState::copyWith(const Changes& changes) const
{
    // Copying everything first carries the matches over, as the changes have no field for them.
    NoteEditorSearchIndicatorState next = *this;
    next.keyword = changes.keyword.value_or(keyword);
    if (changes.currentMatchIndex)
        next.currentMatchIndex = changes.currentMatchIndex;
    // Comes after the index is set, so that the flag wins when both are given.
    if (changes.clearCurrentMatchIndex)
        next.currentMatchIndex.reset();
    next.replaceText = changes.replaceText.value_or(replaceText);
    next.isReplaceMode = changes.isReplaceMode.value_or(isReplaceMode);
    next.ignoreCase = changes.ignoreCase.value_or(ignoreCase);
    next.matchWordBoundary = changes.matchWordBoundary.value_or(matchWordBoundary);
    next.useRegex = changes.useRegex.value_or(useRegex);
    return next;
}

} // namespace mirt::editor_tools
