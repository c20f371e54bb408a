/*
 * Looks up the palette bus in the given container on each call, so nothing is kept between calls.
 */
#include "commands/app_command_palette_bus.h"

#include "commands/command_palette_bus.h"

namespace mirt::commands {

void AppCommandPaletteBus::dispatch(platform::ProviderContainer& container,
                                    const QString& commandId)
{
    container.read(commandPaletteBusProvider).dispatch(CommandExecuteRequest{commandId, {}});
}

} // namespace mirt::commands
