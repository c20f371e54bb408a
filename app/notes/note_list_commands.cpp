#include "notes/note_list_commands.h"

#include "commands/app_command_palette_lifecycle.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "platform/provider_container.h"

#include <QPointer>

namespace mirt::notes {

void NoteListCommands::install(commands::AppCommandPaletteLifecycle& lifecycle,
                               platform::ProviderContainer& container)
{
    QPointer<platform::ProviderContainer> guard(&container);
    lifecycle.setCommandAction(QStringLiteral("app.cmd.focus_note_list_search"),
                               [guard](QWidget*) {
                                   if (guard) {
                                       guard->read(noteListSearchFocusRequestProvider).trigger();
                                   }
                               });
}

} // namespace mirt::notes
