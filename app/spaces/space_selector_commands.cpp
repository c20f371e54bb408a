/*
 * Binds the space switching command to the selector, which is shown with the widget the action
 * receives.
 */
#include "spaces/space_selector_commands.h"

#include "commands/app_command_palette_lifecycle.h"
#include "platform/provider_container.h"
#include "spaces/open_space_selector.h"

#include <QPointer>

namespace mirt::spaces {

void SpaceSelectorCommands::install(commands::AppCommandPaletteLifecycle& lifecycle,
                                    platform::ProviderContainer& container)
{
    // The action may be kept longer than the container lives. The guard turns null when the
    // container is destroyed, and the command then does nothing.
    QPointer<platform::ProviderContainer> guard(&container);
    lifecycle.setCommandAction(QStringLiteral("app.cmd.switch_space"),
                               [guard](QWidget* context) {
                                   if (guard && context != nullptr)
                                       (void)OpenSpaceSelector::show(context, *guard);
                               });
}

} // namespace mirt::spaces
