#pragma once

#include "editor/note_editor_font_size.h"
#include "platform/notifier.h"

#include <functional>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor {

// Holds and stores the note body's text size. Starts at 15 and reads the stored value at
// once; a change shows at once and is then written, so a failed write only loses the value
// for the next start. Read and write failures are logged, never raised.
class NoteEditorFontSizeNotifier final : public platform::Notifier<int> {
    Q_OBJECT
public:
    // `store` answers the preference store, or throws when it cannot be had.
    explicit NoteEditorFontSizeNotifier(std::function<platform::PreferencesStore&()> store);

    void setFontSize(int size);

private:
    void load();

    std::function<platform::PreferencesStore&()> m_store;
};

} // namespace mirt::editor
