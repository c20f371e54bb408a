/*
 * Connects the command palette and the note-creation links to the shell's router, editor and
 * panels. install runs once over a lifecycle and a container and leaves callbacks behind; each one
 * looks up what it needs in the container at the moment it runs. They share no state beyond a
 * guarded pointer to that container.
 */
#include "shell/app_shell_commands.h"

#include "commands/app_command_palette_lifecycle.h"
#include "editor/note_editor_providers.h"
#include "notes/note_list_commands.h"
#include "platform/provider_container.h"
#include "shell/app_routes.h"
#include "shell/desktop_panel_toggle_requests.h"
#include "shell/open_app_settings.h"
#include "spaces/create_app_note_links.h"
#include "spaces/space_app_commands.h"
#include "spaces/space_selector_commands.h"

#include <QPointer>

namespace mirt::shell {

void AppShellCommands::install(commands::AppCommandPaletteLifecycle& lifecycle,
                               platform::ProviderContainer& container)
{
    // The callbacks can outlive the container, so they hold a QPointer and do nothing once it is
    // gone, instead of keeping a plain reference.
    QPointer<platform::ProviderContainer> guard(&container);
    // New space, new note and the space and tag selector.
    spaces::SpaceAppCommands::install(lifecycle, container);
    spaces::SpaceSelectorCommands::install(lifecycle, container);
    // The note list's search field.
    notes::NoteListCommands::install(lifecycle, container);
    auto& createNoteLinks = container.read(spaces::createAppNoteLinksProvider);
    createNoteLinks.connectNoteEditor([guard]() -> QCoro::Task<void> {
        if (!guard)
            co_return;
        editor::NoteEditorNotifier& noteEditor = guard->read(editor::noteEditorProvider);
        // The notifier may be destroyed while the session is starting. This pointer is a local, so
        // it lives in the coroutine frame across the co_await; the captured guard belongs to the
        // lambda object and is used only before it.
        QPointer<editor::NoteEditorNotifier> alive(&noteEditor);
        co_await noteEditor.startBlankNoteSession();
        // Focus is requested only after the blank session has started; if starting throws, this
        // step is not reached.
        if (alive)
            alive->requestNewNoteFocus();
    });
    createNoteLinks.connectRouter([guard](const QString& location) {
        if (guard)
            guard->read(routerProvider).go(location);
    });
    lifecycle.setCommandAction(QStringLiteral("app.cmd.open_settings"), [guard](QWidget* context) {
        if (guard)
            OpenAppSettings::show(context, *guard, guard->read(routerProvider));
    });
    lifecycle.setCommandAction(QStringLiteral("app.cmd.toggle_navigation"),
                               [guard](QWidget* context) {
                                   if (guard)
                                       DesktopPanelToggleRequests::requestNavigationFromContext(
                                           *guard, context);
                               });
    lifecycle.setCommandAction(QStringLiteral("app.cmd.toggle_properties"),
                               [guard](QWidget* context) {
                                   if (guard)
                                       DesktopPanelToggleRequests::requestPropertiesFromContext(
                                           *guard, context);
                               });
    lifecycle.setCommandAction(QStringLiteral("app.cmd.toggle_preview"), [guard](QWidget* context) {
        if (guard)
            DesktopPanelToggleRequests::requestPreviewFromContext(*guard, context);
    });
}

} // namespace mirt::shell
