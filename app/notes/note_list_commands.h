#pragma once

namespace mirt::commands {
class AppCommandPaletteLifecycle;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::notes {

// The application commands whose work belongs to the note list.
class NoteListCommands final {
public:
    // "app.cmd.focus_note_list_search" raises the search focus tick, which the mounted list
    // view answers by focusing its search field and selecting its text.
    static void install(commands::AppCommandPaletteLifecycle& lifecycle,
                        platform::ProviderContainer& container);
};

} // namespace mirt::notes
