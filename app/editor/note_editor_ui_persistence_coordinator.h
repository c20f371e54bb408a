#pragma once

#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_view_port.h"
#include "notes/editor_ui_state.h"
#include "notes/recent_opened_notes_repository.h"
#include "platform/clock.h"
#include "platform/shared_completion.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::notes {
class RecentOpenedNotesNotifier;
}

namespace mirt::editor {

class NoteEditorNotifier;

// Captures, stores and restores where the user was in the open note (top line and its pixel
// remainder, caret, soft keyboard) in the note's recent-notes entry, and on the application's
// life-cycle changes saves the note, its view state and the last editor session. A restore
// waits for layout, moves the viewport until the saved line is at the top (or the view can
// scroll no further), then guards that place for 1.5 s against a snap back to the top. One per
// open editor view; every save works on values copied when it starts and nothing touches a
// destroyed coordinator.
class NoteEditorUiPersistenceCoordinator final {
public:
    struct Services {
        NoteEditorViewPort& view;
        NoteEditorNotifier& editor;
        LastEditorSessionManager lastSession;
        // Shares the process's one queue of recent-notes reads and writes.
        notes::RecentOpenedNotesRepository repository;
        // May answer null once the state container is gone.
        std::function<notes::RecentOpenedNotesNotifier*()> recentNotes;
        // The opened-note id; may throw once the state container is gone.
        std::function<std::optional<QString>()> openedNoteId;
        platform::Clock& clock;
    };

    static constexpr std::chrono::milliseconds kRestoreGrace{1500};
    static constexpr std::chrono::milliseconds kStartupLifecycleSuppress{12000};
    // A restore that has not reached its line after this many layout passes gives up.
    static constexpr int kMaxRestorePasses = 30;

    NoteEditorUiPersistenceCoordinator(Services services, std::optional<QString> noteId,
                                       QString titleSnapshot);
    ~NoteEditorUiPersistenceCoordinator();
    NoteEditorUiPersistenceCoordinator(const NoteEditorUiPersistenceCoordinator&) = delete;
    NoteEditorUiPersistenceCoordinator& operator=(const NoteEditorUiPersistenceCoordinator&) =
        delete;

    void setNoteIdForPersistence(std::optional<QString> noteId) { m_noteIdForPersistence = std::move(noteId); }
    void setTitleSnapshot(QString title) { m_titleSnapshot = std::move(title); }

    void initLifecycleBinding(Qt::ApplicationState state);
    // Active is resumed; Hidden and Suspended are paused or hidden.
    void handleAppLifecycleState(Qt::ApplicationState state);
    QCoro::Task<void> persistLastEditorSession();
    // Started in the background.
    void persistEditorUiStateForCurrentNote(const QString& reason);
    QCoro::Task<void> persistUiState(QString reason);
    QCoro::Task<void> persistUiStateForNote(QString noteId, QString reason, QString titleSnapshot,
                                            std::optional<notes::EditorUiState> editorState = {});
    [[nodiscard]] QCoro::Task<void> flushRecentOpenedNotes() const;
    void resetLastScrollOffset();

    QCoro::Task<bool> restoreUiState(std::optional<notes::EditorUiState> hint, QString noteId,
                                     QString reason);
    // On every scroll change: holds a restore in progress, or the restored place during the
    // grace period, against a fall back to the top.
    void reapplyPendingScrollRestoreIfNeeded();

    // The view state as it is now (also taken for the leave snapshot).
    [[nodiscard]] notes::EditorUiState buildEditorUiState();
    [[nodiscard]] QString resolveTitleSnapshotForPersistence();

    [[nodiscard]] bool isRestoreInFlight() const { return m_isRestoreInFlight; }
    [[nodiscard]] bool isStartupLifecycleSuppressActive() const
    {
        return m_startupLifecycleSuppressActive;
    }

private:
    [[nodiscard]] NoteEditorViewPort::TopLineAnchor resolveTopLineAnchorForPersistence() const;
    [[nodiscard]] bool isInRestoreGracePeriod() const;
    [[nodiscard]] bool isScrollRestorePending() const;
    [[nodiscard]] bool shouldPersistScrollIdleAfterUserScroll();
    [[nodiscard]] bool shouldSuppressStartupLifecyclePersist() const;
    void beginStartupLifecycleSuppress();
    void clearStartupLifecycleSuppress();
    void persistOnLifecycle(const QString& reason);
    [[nodiscard]] std::optional<QString> currentNoteIdForPersistence() const;
    QCoro::Task<std::optional<notes::EditorUiState>>
    resolveEditorUiStateForRestore(std::optional<notes::EditorUiState> hint, QString noteId,
                                   QString reason);
    [[nodiscard]] std::optional<notes::EditorUiState> readEditorUiStateFromHolder(const QString& id) const;
    QCoro::Task<bool> restoreScrollPosition(quint64 generation, QString noteId, int line,
                                            double pixelOffset);
    void restoreAttempt();
    void finishRestoreLoop();
    [[nodiscard]] bool isScrollRestoreSatisfied(int line, double pixelOffset) const;
    bool applyScrollOffset(double target);
    void commitRestoredAnchor(int line, double pixelOffset);
    void clearPendingScrollRestore();
    // Ends the restore in progress, if any; when it resumes it finds itself superseded.
    void abandonScrollRestore();

    Services m_services;
    std::optional<QString> m_noteIdForPersistence;
    QString m_titleSnapshot;
    std::optional<QString> m_pendingRestoreNoteId;
    std::optional<int> m_pendingRestoreLine;
    double m_pendingRestorePixelOffset = 0;
    std::optional<qint64> m_restoreGraceUntil;
    std::optional<int> m_restoredTopLine;
    double m_restoredTopLinePixelOffset = 0;
    bool m_isRestoreInFlight = false;
    Qt::ApplicationState m_lastLifecycleState = Qt::ApplicationActive;
    bool m_persistedOnInactive = false;
    bool m_startupLifecycleSuppressActive = false;
    std::unique_ptr<platform::SingleShotTimer> m_startupLifecycleSuppressTimer;
    std::optional<platform::SharedCompletion> m_restoreLoop;
    int m_restorePasses = 0;
    // Counts restores; one that resumes under a newer count touches none of the shared state.
    quint64 m_restoreGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
