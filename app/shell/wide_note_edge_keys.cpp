/*
 * Watches the note list's key presses and offers the start and end of document chords to the
 * editor beside it, keeping them from the list when the editor takes them.
 */
#include "shell/wide_note_edge_keys.h"

#include "shell/wide_note_editor_host.h"

#include <QKeyEvent>
#include <QWidget>

namespace mirt::shell {

WideNoteEdgeKeys::WideNoteEdgeKeys(QWidget* list, WideNoteEditorHost* editor)
    : QObject(list), m_editor(editor)
{
    list->installEventFilter(this);
}

bool WideNoteEdgeKeys::isNoteEdgeChord(const QKeyEvent& event)
{
    return event.matches(QKeySequence::MoveToStartOfDocument) ||
           event.matches(QKeySequence::MoveToEndOfDocument);
}

bool WideNoteEdgeKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_editor) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With no note to take the key the call returns false, and the list handles the chord
        // itself.
        if (isNoteEdgeChord(*key) && m_editor->passKeyToOpenNote(*key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirt::shell
