#include "shell/editor_session_startup.h"

#include "editor/desktop_editor_exit_persistence.h"
#include "editor/note_editor_providers.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "shell/documents_directory.h"
#include "ui_kit/toast.h"

#include <QPointer>

namespace mirt::shell {

MIRT_LOGGING_CATEGORY(lcEditorStartup, "mirt.shell.editor_session")

QCoro::Task<void> restoreLastEditorSessionAtStartup(platform::ProviderContainer& container)
{
    editor::NoteEditorNotifier& noteEditor = container.read(editor::noteEditorProvider);
    editor::NoteEditorExplicitBlankSessionNotifier& explicitBlank =
        container.read(editor::noteEditorExplicitBlankSessionProvider);
    const editor::LastEditorSessionManager& sessions =
        container.read(editor::lastEditorSessionManagerProvider);

    std::optional<editor::EditorRecoveryRecord> recovered;
    try {
        const editor::EditorRecoveryFile file(
            editor::EditorRecoveryFile::pathIn(appSupportDirectory()));
        noteEditor.setRecoveryFile(file);
        recovered = file.load();
    } catch (...) {
        platform::Logging::logFailure(lcEditorStartup(), QStringLiteral("恢复文件不可用:"),
                                      std::current_exception());
    }
    // The hook outlives this container in tests that start up more than once.
    editor::DesktopEditorExitPersistence::setFallbackHook(
        [holder = QPointer<editor::NoteEditorNotifier>(&noteEditor)]() -> QCoro::Task<void> {
            if (holder) {
                co_await holder->saveForExit();
            }
        });

    bool failed = false;
    try {
        const std::optional<editor::LastEditorSession> session = co_await sessions.load();
        QString noteId = session ? session->noteId.value_or(QString()).trimmed() : QString();
        bool resume = session && session->resumeOnLaunch;
        // Unsaved edits of a note win over the stored session: that note must open.
        if (recovered && recovered->noteId && !recovered->noteId->trimmed().isEmpty()) {
            noteId = recovered->noteId->trimmed();
            resume = true;
        }
        if (!resume || noteId.isEmpty()) {
            explicitBlank.enable();
        } else {
            container.read(notes::openedNoteIdProvider).set(noteId);
            explicitBlank.disable();
        }
    } catch (...) {
        qCCritical(lcEditorStartup).noquote()
            << "恢复上次编辑会话失败:" << platform::Logging::describe(std::current_exception());
        failed = true;
    }
    if (failed) {
        co_await sessions.clear();
        explicitBlank.enable();
    }
    if (recovered) {
        noteEditor.adoptRecovery(std::move(*recovered), [] {
            ui_kit::showToast(platform::localized("Unsaved edits from the last session were restored",
                                                  "已恢复上次未保存的编辑"),
                              ui_kit::ToastKind::info);
        });
    }
}

QCoro::Task<void> persistEditorOnExit()
{
    co_await editor::DesktopEditorExitPersistence::persistAll();
}

} // namespace mirt::shell
