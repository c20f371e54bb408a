/*
 * Builds the narrow note page and joins it to the shell through a set of callbacks, so that the
 * page reaches the router, the hand-over tick and the sharing state without looking them up
 * itself. build() creates the page from environment() and then attaches a route watcher, which
 * reports back to the page when its route is gone; update() passes a new note and source to a page
 * that already exists. The callbacks can be called long after they were made, so they hold the
 * container, router and page through QPointer.
 */
#include "shell/note_detail_page_builder.h"

#include "commands/command_icon_set.h"
#include "core_bridge/core_lib.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_screen.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "preview/note_detail_screen.h"
#include "properties/note_editor_properties_panel.h"
#include "shell/app_routes.h"
#include "shell/layout_handoff_restore_tick_notifier.h"
#include "shell/note_detail_route_watcher.h"
#include "shell/note_editor_environment_parts.h"
#include "shell/share_intent_processing_notifier.h"
#include "shell/wide_editor_command_wiring.h"
#include "spaces/space_list_notifier.h"

#include <QPointer>

namespace mirt::shell {

namespace {

// The editor's joins for the narrow page. Entries left empty or null belong to things this page
// doesn't supply, such as the preview panel, the split drag and the desktop toolbar, so a new
// entry in the environment needs a decision here as well.
editor::NoteEditorScreen::Environment narrowEditorEnvironment(
    platform::ProviderContainer& container, editor_tools::NoteEditorSearchIndicatorNotifier& indicator)
{
    // For the callbacks that outlive this call; the container must still be alive during the call
    // itself, as it is read directly below.
    QPointer<platform::ProviderContainer> guard(&container);
    return editor::NoteEditorScreen::Environment{
        .container = container,
        .clock = container.read(platform::clockProvider),
        .noteState = container.read(editor::noteEditorProvider),
        .core = &core_bridge::coreApi(),
        .toolsFactory = editor_tools::NoteEditorToolSet::factory(
            [live = QPointer<editor_tools::NoteEditorSearchIndicatorNotifier>(&indicator)] {
                // Yields null once the indicator has been destroyed, so whoever asks has to check.
                return live.data();
            }),
        .buildDesktopToolbar = {},
        .buildTouchAccessory = NoteEditorEnvironmentParts::touchAccessory(guard),
        .panelLayout = {},
        .panelLayoutChanges = nullptr,
        .setPropertiesOpen = {},
        .setPreviewOpen = {},
        .setPropertiesWidth = {},
        .propertiesToggleRequests = nullptr,
        .previewToggleRequests = nullptr,
        .handoffRestoreTicks = nullptr,
        .onSplitDragStarted = {},
        .onSplitDragEnded = {},
        .isPreviewSyncEnabled = [] { return false; },
        .requestPreviewPanel = {},
        .openNoteRoute =
            [guard](const QString& location) {
                // Uses go(), so the location is navigated to rather than pushed on top of this
                // page by hand.
                if (guard)
                    guard->read(routerProvider).go(location);
            },
        .buildPropertiesPanel = NoteEditorEnvironmentParts::propertiesPanel(guard),
        .buildPreviewPanel = {},
        .togglePalette = {},
        .showCommandPalette = {},
        .closeCommandPalette = {},
        .dispatch = {},
        .buildSearchTitle = {},
        .toggleDrawer = {},
    };
}

} // namespace

// Fills the environment in two stages: the joins to the shell first, then the editor's parts. With
// `withEditor` false the page gets no operations, a null note state and empty editor callbacks,
// and the note editor's provider is not read.
preview::NoteDetailScreen::Environment NoteDetailPageBuilder::environment(platform::ProviderContainer& container,
                                                                        bool withEditor)
{
    QPointer<platform::ProviderContainer> guard(&container);
    QPointer<AppRouter> routerGuard(&container.read(routerProvider));
    preview::NoteDetailScreen::Environment env{
        .container = container,
        .operations = {},
        .noteState = nullptr,
        .editorEnvironment = {},
        .wireEditor = {},
        .closePage =
            [routerGuard] {
                // canPop() is asked first, so closing the page when it is the bottom of the stack
                // does nothing.
                if (routerGuard && routerGuard->canPop())
                    routerGuard->pop();
            },
        .tickHandoff =
            [guard] {
                // Goes through the container at the time of the call, so the tick is looked up
                // afresh and a destroyed container turns this into a no-op.
                if (guard)
                    guard->read(layoutHandoffRestoreTickProvider).trigger();
            },
        .isShareProcessing =
            [guard] { return guard && guard->read(shareIntentProcessingProvider).state().isActive; },
        .windowWidth =
            [] {
                // The page may already be out of its stack: the root navigator's window is the
                // one that was resized.
                QWidget* navigator = appRootNavigatorKey().currentWidget();
                // Without a navigator the width is 0, which any minimum-width test reads as
                // narrow.
                return navigator != nullptr ? double(navigator->window()->width()) : 0.0;
            },
        .dispatch = {},
    };
    if (!withEditor)
        return env;
    env.operations = preview::NoteDetailScreen::defaultOperations(container);
    env.noteState = &container.read(editor::noteEditorProvider);
    // Called later with the page's own search indicator, so each editor gets tools tied to the
    // indicator it is shown with.
    env.editorEnvironment = [guard](editor_tools::NoteEditorSearchIndicatorNotifier& indicator) {
        return narrowEditorEnvironment(*guard, indicator);
    };
    // Runs once an editor's content exists, since the command wiring needs both that content and
    // the screen around it.
    env.wireEditor = [guard](editor::NoteEditorContent& content, QWidget* screen) {
        if (guard)
            new WideEditorCommandWiring(*guard, content, screen);
    };
    return env;
}

// The watcher is a child of the page and is deleted with it, so nobody has to keep the pointer. It
// takes the note id at this call, so the page must have its note by then.
void NoteDetailPageBuilder::watchRoute(platform::ProviderContainer& container,
                                       preview::NoteDetailScreen& page)
{
    QPointer<preview::NoteDetailScreen> pageGuard(&page);
    new NoteDetailRouteWatcher(container.read(routerProvider), page.noteId(),
                               [pageGuard] {
                                   // A stack change can arrive while the page is being torn down;
                                   // the guard is null by then and the report is dropped.
                                   if (pageGuard)
                                       pageGuard->onRoutePopConfirmed();
                               },
                               &page);
}

void NoteDetailPageBuilder::update(QWidget* page, std::optional<QString> noteId,
                                   QString openSource)
{
    // A null pointer or a widget of another type fails the cast and is left alone.
    if (auto* screen = qobject_cast<preview::NoteDetailScreen*>(page))
        screen->setConfiguration(std::move(noteId), std::move(openSource));
}

QWidget* NoteDetailPageBuilder::build(platform::ProviderContainer& container,
                                      std::optional<QString> noteId, QString openSource)
{
    // The page is created without a parent here; the caller places it and takes over its lifetime.
    auto* page = new preview::NoteDetailScreen(environment(container), std::move(noteId),
                                               std::move(openSource));
    watchRoute(container, *page);
    return page;
}

} // namespace mirt::shell
