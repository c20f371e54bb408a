#pragma once

#include "properties/note_editor_outline_builder.h"
#include "spaces/space_list_notifier.h"

#include <functional>

namespace mirt::editor {
class NoteEditorNotifier;
}
namespace mirt::notes {
class OpenedNoteIdNotifier;
}
namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::properties {

// What the properties panel reads and where its changes go. The panel owns none of it.
struct NoteEditorPropertiesServices {
    // The note being edited; every change goes through its update operations.
    editor::NoteEditorNotifier* editor = nullptr;
    // The user's spaces (the application's SpaceListNotifier).
    platform::Notifier<spaces::SpaceListValue>* spaceList = nullptr;
    // Reloads the spaces after a failure.
    std::function<void()> refreshSpaces;
    // The id of the note open in the editor; none for a new note.
    notes::OpenedNoteIdNotifier* openedNoteId = nullptr;
    // The remembered tab and the property editors' mode; none keeps them for the process only.
    platform::PreferencesStore* preferences = nullptr;
    // The outline tab's content; without one the tab stays empty.
    NoteEditorOutlineBuilder buildOutline;
};

} // namespace mirt::properties
