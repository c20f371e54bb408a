/*
 * Starts the switcher of recent notes from the editor's inputs, either directly through open() or
 * through the guarded callback that operation() hands out. The context widget is watched by a
 * QPointer, so open() returns false once that widget is destroyed.
 */
#include "editor/note_editor_recent_notes_picker.h"

#include "notes/open_recent_opened_notes.h"

namespace mirt::editor {

// `m_context` reads the pointer from `m_inputs`, as `inputs` is moved from by then; `m_inputs`
// must stay declared first.
NoteEditorRecentNotesPicker::NoteEditorRecentNotesPicker(Inputs inputs)
    : m_inputs(std::move(inputs)), m_context(m_inputs.context)
{}

bool NoteEditorRecentNotesPicker::open()
{
    // A missing `isMounted` callback counts as mounted.
    if (!m_context || !m_inputs.container || (m_inputs.isMounted && !m_inputs.isMounted()))
        return false;
    std::optional<QString> current =
        m_inputs.currentNoteId ? m_inputs.currentNoteId() : std::nullopt;
    // Not awaited: the switcher completes on its own once it closes.
    (void)notes::OpenRecentOpenedNotes::show(m_context, *m_inputs.container, std::move(current),
                                            m_inputs.onPicked, m_inputs.requestEditorFocus);
    return true;
}

std::function<void()> NoteEditorRecentNotesPicker::operation()
{
    return [this, alive = std::weak_ptr<bool>(m_alive)] {
        const auto live = alive.lock();
        if (live && *live)
            open();
    };
}

} // namespace mirt::editor
