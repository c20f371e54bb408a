#pragma once

namespace mirt::commands {
class AppCommandPaletteLifecycle;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

// The application commands whose work belongs to the spaces: "app.cmd.create_space" asks for
// a name and creates the space, "app.cmd.create_note" starts a new note.
class SpaceAppCommands final {
public:
    static void install(commands::AppCommandPaletteLifecycle& lifecycle,
                        platform::ProviderContainer& container);
};

} // namespace mirt::spaces
