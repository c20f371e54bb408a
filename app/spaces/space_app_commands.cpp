/*
 * Gives the lifecycle the actions behind two creation commands, each a lambda that starts a
 * coroutine on the container, and a test that decides when the note command is enabled.
 */
#include "spaces/space_app_commands.h"

#include "commands/app_command_palette_lifecycle.h"
#include "platform/provider_container.h"
#include "spaces/create_app_note.h"
#include "spaces/create_app_space.h"
#include "spaces/filter_state_notifier.h"

#include <QPointer>

namespace mirt::spaces {

void SpaceAppCommands::install(commands::AppCommandPaletteLifecycle& lifecycle,
                               platform::ProviderContainer& container)
{
    // The lambdas may outlive the container, so they hold a guarded pointer and do nothing once it
    // is gone.
    QPointer<platform::ProviderContainer> guard(&container);
    lifecycle.setCommandAction(QStringLiteral("app.cmd.create_space"), [guard](QWidget* context) {
        if (guard) {
            auto task = CreateAppSpace::show(context, *guard);
            Q_UNUSED(task);
        }
    });
    lifecycle.setCommandAction(QStringLiteral("app.cmd.create_note"), [guard](QWidget* context) {
        if (guard) {
            auto task = CreateAppNote::start(context, *guard);
            Q_UNUSED(task);
        }
    });
    // No new note while the list shows the trash; the command itself refuses there too.
    lifecycle.setEnabledTest(QStringLiteral("app.cmd.create_note"), [guard] {
        // Without a container the test answers true; the action then does nothing.
        return !guard || guard->read(filterStateProvider).state().type() != FilterType::trash;
    });
}

} // namespace mirt::spaces
