/*
 * Passes the cursor pad's text and selection calls on to the line-editing adapter and keeps no
 * copy. It holds plain references, so their targets must outlive it.
 */
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"

#include "commands/code_line_editing_controller_adapter.h"

namespace mirt::editor_tools {

QString NoteEditorCursorTouchpadAdapter::text() const
{
    return m_adapter.text();
}

engine::TextSelection NoteEditorCursorTouchpadAdapter::selection() const
{
    return m_adapter.selection();
}

void NoteEditorCursorTouchpadAdapter::setSelection(const engine::TextSelection& selection)
{
    m_adapter.setSelection(selection);
}

} // namespace mirt::editor_tools
