/*
 * Brings the note editor back to where the last run on this documents root left it. The restore
 * first reads the recovery file, sets the exit hook and adopts a shared session; then the stored
 * session decides between opening a note and an explicit blank one, and recovered edits go to the
 * editor last. The recovered record is read first because it overrules the stored session. Most
 * steps catch and log their own failure, so that a broken recovery file does not keep the session
 * from loading, nor the reverse.
 */
#include "shell/editor_session_startup.h"

#include "core_bridge/core_lib.h"
#include "editor/desktop_editor_exit_persistence.h"
#include "editor/note_editor_providers.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/documents_directory.h"
#include "ui_kit/toast.h"

#include <QDir>
#include <QPointer>

namespace mirt::shell {

MIRT_LOGGING_CATEGORY(lcEditorStartup, "mirt.shell.editor_session")

namespace {

// A path as short as a notice can show it: the home folder as "~".
QString homeRelative(const QString& path)
{
    // The separator is part of the test, so that with home /home/ann the path /home/annex/a stays
    // whole, while /home/ann/notes/a becomes ~/notes/a. The home folder itself is returned
    // unchanged.
    const QString home = QDir::homePath();
    return path.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + path.mid(home.size())
                                                      : path;
}

} // namespace

void useDocumentsRootEditorSession(platform::ProviderContainer& container)
{
    // The manager receives a function instead of a path: the root is looked up when the manager
    // asks for it, and an exception from that lookup surfaces there, not in this call.
    container.overrideWith(editor::lastEditorSessionManagerProvider,
                           [](platform::ProviderContainer& scope) {
                               return std::make_unique<editor::LastEditorSessionManager>(
                                   scope.read(platform::preferencesStoreProvider),
                                   [] { return appDocumentsDirectory(); });
                           });
}

QCoro::Task<void> restoreLastEditorSessionAtStartup(platform::ProviderContainer& container)
{
    editor::NoteEditorNotifier& noteEditor = container.read(editor::noteEditorProvider);
    editor::NoteEditorExplicitBlankSessionNotifier& explicitBlank =
        container.read(editor::noteEditorExplicitBlankSessionProvider);
    const editor::LastEditorSessionManager& sessions =
        container.read(editor::lastEditorSessionManagerProvider);

    // Stays empty when a step below throws; the rest of the startup then runs as if there were
    // nothing to recover.
    std::optional<editor::EditorRecoveryRecord> recovered;
    try {
        const editor::EditorRecoveryFile file = editor::EditorRecoveryFile::forRoot(
            appSupportDirectory(), appDocumentsDirectory());
        file.adoptSharedFile();
        // Set before load(), so that the editor has its recovery file even when reading the old
        // content throws.
        noteEditor.setRecoveryFile(file);
        recovered = file.load();
    } catch (...) {
        platform::Logging::logFailure(lcEditorStartup(),
                                      QStringLiteral("Recovery file unavailable:"),
                                      std::current_exception());
    }
    // The hook outlives this container in tests that start up more than once.
    editor::DesktopEditorExitPersistence::setFallbackHook(
        [holder = QPointer<editor::NoteEditorNotifier>(&noteEditor)]() -> QCoro::Task<void> {
            // The QPointer turns null once the notifier is destroyed; the hook then completes
            // without saving.
            if (holder) {
                co_await holder->saveForExit();
            }
        });

    co_await sessions.adoptSharedSession([](QString noteId) -> QCoro::Task<bool> {
        // Fails for a note this root's core does not hold.
        (void)co_await core_bridge::coreApi().noteDetailWithDevice(std::move(noteId), QString());
        // The callback never returns false: a note that cannot be read is reported by the
        // exception leaving the lookup above.
        co_return true;
    });

    // C++ does not allow co_await inside a catch handler, so the handler only records the failure
    // and the cleanup waits until after it.
    bool failed = false;
    try {
        const std::optional<editor::LastEditorSession> session = co_await sessions.load();
        // No session, a session without an id and an id of spaces all end up as the empty string,
        // which leads to the blank note below.
        QString noteId = session ? session->noteId.value_or(QString()).trimmed() : QString();
        bool resume = session && session->resumeOnLaunch;
        // Unsaved edits win over the stored session: their note must open, or the blank note
        // when they belong to one never created.
        if (recovered && recovered->noteId && !recovered->noteId->trimmed().isEmpty()) {
            noteId = recovered->noteId->trimmed();
            // Applies even when the stored session asked not to be resumed.
            resume = true;
        } else if (recovered) {
            // The noteId may still hold the stored session's note here; clearing resume is what
            // keeps that note from opening over the recovered edits.
            resume = false;
        }
        if (!resume || noteId.isEmpty()) {
            explicitBlank.enable();
        } else {
            container.read(notes::openedNoteIdProvider).set(noteId);
            explicitBlank.disable();
        }
    } catch (...) {
        qCCritical(lcEditorStartup).noquote()
            << "Restoring the last editor session failed:"
            << platform::Logging::describe(std::current_exception());
        failed = true;
    }
    if (failed) {
        // The failed session is dropped and the launch falls back to the blank note. There is no
        // return here: recovered edits are still put back below.
        co_await sessions.clear();
        explicitBlank.enable();
    }
    if (!recovered) {
        co_return;
    }
    // Copied first, because the record is moved from in the next statement and its noteId is not
    // to be read after that.
    const std::optional<QString> recoveredNoteId = recovered->noteId;
    {
        noteEditor.adoptRecovery(
            std::move(*recovered),
            {.restored =
                 [] {
                     ui_kit::showToast(
                         platform::localized("Unsaved edits from the last session were restored",
                                             "已恢复上次未保存的编辑"),
                         ui_kit::ToastKind::info);
                 },
             .keptAside = [](const QString& kept) {
                 // An empty path means there is no location to name, so the shorter message is
                 // used.
                 ui_kit::showToast(
                     kept.isEmpty()
                         ? platform::localized(
                               "Unsaved edits from the last session could not be put back",
                               "上次未保存的编辑无法放回笔记")
                         : platform::localized(
                               "Unsaved edits from the last session could not be put back; "
                               "they are kept in %1",
                               "上次未保存的编辑无法放回笔记，已保存在 %1")
                               .arg(homeRelative(kept)),
                     ui_kit::ToastKind::warning);
             }});
    }
    try {
        // The launch's own session restore opens the stored session's note: make it the one
        // these edits belong to. A never-created note is created now, so that every layout
        // opens it as it opens any note.
        if (!recoveredNoteId && !noteEditor.currentNoteId() && !noteEditor.state().content.isEmpty()) {
            co_await noteEditor.saveNow();
        }
        // The recovered id wins over the editor's current one. With neither, for example when the
        // recovered content was empty, the session and the opened note stay as chosen above.
        if (const std::optional<QString> id = recoveredNoteId ? recoveredNoteId
                                                                : noteEditor.currentNoteId()) {
            // Stored before the opened note changes: if this throws, the opened note and the blank
            // mark keep their earlier values.
            co_await sessions.setLastEditor(id->trimmed());
            container.read(notes::openedNoteIdProvider).set(id->trimmed());
            explicitBlank.disable();
        }
    } catch (...) {
        platform::Logging::logFailure(lcEditorStartup(),
                                      QStringLiteral("Saving the recovered edits failed:"),
                                      std::current_exception());
    }
}

QCoro::Task<void> persistEditorOnExit()
{
    co_await editor::DesktopEditorExitPersistence::persistAll();
}

} // namespace mirt::shell
