/*
 * Connects the palette's note search command to the note list. install() registers an action and
 * an enabled test for the same command id, then asks for a refresh of the entries whenever the
 * filter or the selection mode changes, since the test depends on both.
 */
#include "notes/note_list_commands.h"

#include "commands/app_command_palette_lifecycle.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_selection_mode_notifier.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"

#include <QPointer>

namespace mirt::notes {

void NoteListCommands::install(commands::AppCommandPaletteLifecycle& lifecycle,
                               platform::ProviderContainer& container)
{
    // The stored callbacks may outlive the container; the guarded pointer turns null with it, and
    // then the action does nothing.
    QPointer<platform::ProviderContainer> guard(&container);
    lifecycle.setCommandAction(QStringLiteral("app.cmd.focus_note_list_search"),
                               [guard](QWidget*) {
                                   if (guard) {
                                       guard->read(noteListSearchFocusRequestProvider).trigger();
                                   }
                               });
    // The palette offers the search outside the trash and outside selection mode.
    lifecycle.setEnabledTest(QStringLiteral("app.cmd.focus_note_list_search"), [guard] {
        return !guard ||
               (guard->read(spaces::filterStateProvider).state().type() != spaces::FilterType::trash &&
                !guard->read(noteSelectionModeProvider).state());
    });
    QPointer<commands::AppCommandPaletteLifecycle> target(&lifecycle);
    const auto refresh = [target] {
        if (target)
            target->scheduleRefreshEntries();
    };
    // With the lifecycle as context object, Qt drops the connection when it is destroyed.
    QObject::connect(&container.read(spaces::filterStateProvider), &platform::NotifierBase::changed,
                     &lifecycle, refresh);
    QObject::connect(&container.read(noteSelectionModeProvider), &platform::NotifierBase::changed,
                     &lifecycle, refresh);
}

} // namespace mirt::notes
