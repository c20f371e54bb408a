#pragma once

namespace mirt::commands {
class AppCommandPaletteLifecycle;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

// The application commands whose work belongs to the spaces screens.
class SpaceSelectorCommands final {
public:
    // "app.cmd.switch_space" opens the space and tag selector without waiting for it.
    static void install(commands::AppCommandPaletteLifecycle& lifecycle,
                        platform::ProviderContainer& container);
};

} // namespace mirt::spaces
