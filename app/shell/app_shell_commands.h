#pragma once

namespace mirt::commands {
class AppCommandPaletteLifecycle;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The application commands the shell answers: "app.cmd.open_settings" and the three panel
// toggles, each run with the command's execution context; it also installs the actions of the
// spaces (new note, new space, the selector) and of the note list (its search field).
class AppShellCommands final {
public:
    static void install(commands::AppCommandPaletteLifecycle& lifecycle,
                        platform::ProviderContainer& container);
};

} // namespace mirt::shell
