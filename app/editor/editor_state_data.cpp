/*
 * Builds the next editor view state by copying the current one and overwriting just the fields the
 * change set carries.
 */
#include "editor/editor_state_data.h"

namespace mirt::editor {

EditorStateData EditorStateData::copyWith(const Changes& changes) const
{
    EditorStateData next = *this;
    if (changes.ancestorTags)
        next.ancestorTags = *changes.ancestorTags;
    // Assigned without unwrapping because the field is itself optional; the check above keeps an
    // absent value from erasing it.
    if (changes.cursorOffset)
        next.cursorOffset = changes.cursorOffset;
    if (changes.dispatchScrollIntoView)
        next.dispatchScrollIntoView = *changes.dispatchScrollIntoView;
    if (changes.headingItems)
        next.headingItems = *changes.headingItems;
    if (changes.isPropertiesDrawerOpen)
        next.isPropertiesDrawerOpen = *changes.isPropertiesDrawerOpen;
    if (changes.viewportTopOffset)
        next.viewportTopOffset = changes.viewportTopOffset;
    return next;
}

} // namespace mirt::editor
