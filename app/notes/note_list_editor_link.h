#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::notes {

// What the note list asks of the note editor, which lives in a layer above it; the shell fills
// it in. Either may be empty (no editor beside the list), and then is skipped.
struct NoteListEditorLink {
    // Forgets the stored last-editor session; the list ignores its failures.
    std::function<QCoro::Task<void>()> clearLastEditorSession;
    // Finishes any pending save of the open note, then starts a blank unsaved note and clears
    // the opened-note id. Used in a wide window when the open note is being deleted.
    std::function<QCoro::Task<void>()> clearEditorUiAfterUnlink;
};

} // namespace mirt::notes
