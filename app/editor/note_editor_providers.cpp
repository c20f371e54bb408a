/*
 * Connects the editor's session manager, notifier, actions and font-size holder to the provider
 * container. Some services are read while a factory runs and handed over directly; the rest are
 * looked up on each call through a guarded pointer, which turns null when the container is
 * destroyed. What a late call then meets depends on the callback: lookups answer null or none, the
 * list patch is skipped, and note operations and preferences access throw.
 */
#include "editor/note_editor_providers.h"

#include "analytics/analytics_service_provider.h"
#include "notes/note_list_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/tag_catalog.h"
#include "spaces/tag_tree_controller.h"

#include <QPointer>

namespace mirt::editor {

std::unique_ptr<LastEditorSessionManager>
makeLastEditorSessionManager(platform::ProviderContainer& container)
{
    // The store is looked up once, here, whereas the font-size holder below looks it up on each
    // access.
    return std::make_unique<LastEditorSessionManager>(
        container.read(platform::preferencesStoreProvider));
}

std::unique_ptr<NoteEditorNotifier> makeNoteEditorNotifier(platform::ProviderContainer& container)
{
    // The container outlives the holder only until it is torn down; reads go through a guard.
    QPointer<platform::ProviderContainer> guard(&container);
    // The clock, analytics, last-session and blank-session members are references, so the objects
    // read here must outlive the notifier. With no recovery file set, unsaved edits are not kept
    // on disk until setRecoveryFile supplies one.
    return std::make_unique<NoteEditorNotifier>(NoteEditorNotifier::Services{
        .api = {},
        .clock = container.read(platform::clockProvider),
        .analytics = container.read(analytics::analyticsServiceProvider),
        .lastSession = container.read(lastEditorSessionManagerProvider),
        .explicitBlankSession = container.read(noteEditorExplicitBlankSessionProvider),
        .openedNoteId = [guard]() -> notes::OpenedNoteIdNotifier* {
            // Looked up afresh on each call, so a caller should not hold the pointer across a
            // suspension, during which the container may go.
            return guard ? &guard->read(notes::openedNoteIdProvider) : nullptr;
        },
        .selectedNoteIds = [guard]() -> notes::SelectedNoteIdsNotifier* {
            return guard ? &guard->read(notes::selectedNoteIdsProvider) : nullptr;
        },
        .recentNotes = [guard]() -> notes::RecentOpenedNotesNotifier* {
            return guard ? &guard->read(notes::recentOpenedNotesProvider) : nullptr;
        },
        .patchNoteList =
            [guard](const notes::EditorNoteSave& save) {
                if (guard) {
                    guard->read(notes::noteListProvider).patchOrUpsertFromEditor(save);
                }
            },
        .filterSpaceId = [guard]() -> std::optional<QString> {
            // None can mean either a filter on all notes or a container that is gone; the caller
            // cannot tell the two apart.
            return guard ? guard->read(spaces::filterStateProvider).state().spaceId
                         : std::nullopt;
        },
        .tagsChanged =
            [guard](const std::optional<QString>& spaceId) {
                // The refresh needs the container and is skipped without it; the catalogue is
                // invalidated by a static call, so that happens either way.
                if (guard) {
                    (void)guard->read(spaces::tagTreeControllerProvider).refresh(true);
                }
                spaces::TagCatalog::invalidate(spaceId);
            },
        .deviceName = {},
        .recoveryFile = std::nullopt,
    });
}

std::unique_ptr<NoteEditorActions> makeNoteEditorActions(platform::ProviderContainer& container)
{
    QPointer<platform::ProviderContainer> guard(&container);
    return std::make_unique<NoteEditorActions>(NoteEditorActions::Services{
        .editor = container.read(noteEditorProvider),
        .lastSession = container.read(lastEditorSessionManagerProvider),
        .deleteNotes = [guard](QStringList ids, bool permanent) -> QCoro::Task<void> {
            // This lambda is a plain function that passes on the list's task, not a coroutine. The
            // throw therefore leaves the call itself, before there is a task to await, and the
            // captured guard is not needed once the task is returned.
            if (!guard) {
                throw std::runtime_error("the state container is gone");
            }
            return guard->read(notes::noteListProvider).deleteNotes(std::move(ids), permanent);
        },
        .restoreNotes = [guard](QStringList ids) -> QCoro::Task<void> {
            if (!guard) {
                throw std::runtime_error("the state container is gone");
            }
            return guard->read(notes::noteListProvider).restoreNotes(std::move(ids));
        },
        .recentNotes = [guard]() -> notes::RecentOpenedNotesNotifier* {
            return guard ? &guard->read(notes::recentOpenedNotesProvider) : nullptr;
        },
    });
}

} // namespace mirt::editor

namespace mirt::editor {

std::unique_ptr<NoteEditorFontSizeNotifier>
makeNoteEditorFontSizeNotifier(platform::ProviderContainer& container)
{
    QPointer<platform::ProviderContainer> guard(&container);
    // The callback returns a reference and so has no null to answer with; throwing is how it
    // reports that the container is gone.
    return std::make_unique<NoteEditorFontSizeNotifier>([guard]() -> platform::PreferencesStore& {
        if (!guard)
            throw std::runtime_error("the state container is gone");
        return guard->read(platform::preferencesStoreProvider);
    });
}

} // namespace mirt::editor
