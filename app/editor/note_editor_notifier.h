#pragma once

#include "core_bridge/core_lib_api.h"
#include "editor/editor_recovery_file.h"
#include "editor/note_editor_state.h"
#include "notes/editor_note_save.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/shared_completion.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::analytics {
class AnalyticsService;
}
namespace mirt::notes {
class OpenedNoteIdNotifier;
class RecentOpenedNotesNotifier;
class SelectedNoteIdsNotifier;
} // namespace mirt::notes

namespace mirt::editor {

class LastEditorSessionManager;
class NoteEditorExplicitBlankSessionNotifier;

// The one note being edited and its save cycle through the core. Edits are compared with the
// last loaded or saved values; a change is saved 4 s after the last text or tag edit, 500 ms
// after a front-matter edit, at once on saveNow, and before every hand-over to another note or
// a blank one (which is refused while the note cannot be saved). Saves never overlap: each
// update names the history id the previous one answered. A failed save keeps the edits,
// reports `saveError` and retries, backing off to one minute. While edits are unsaved they are
// also kept in the recovery file, at most half a second behind the typing, so a crash or a
// kill loses no typed text; the file goes once everything is saved. Every asynchronous step is
// tagged with a generation and the bound note id, and dropped when the user moved on.
// One per process; GUI thread only.
class NoteEditorNotifier final : public platform::Notifier<NoteEditorState> {
    Q_OBJECT
public:
    struct Services {
        // Empty: the binding layer's core.
        std::function<core_bridge::CoreLibApi&()> api;
        platform::Clock& clock;
        analytics::AnalyticsService& analytics;
        const LastEditorSessionManager& lastSession;
        NoteEditorExplicitBlankSessionNotifier& explicitBlankSession;
        // Each may answer null once the state container is gone.
        std::function<notes::OpenedNoteIdNotifier*()> openedNoteId;
        std::function<notes::SelectedNoteIdsNotifier*()> selectedNoteIds;
        std::function<notes::RecentOpenedNotesNotifier*()> recentNotes;
        // Patches the note list with a saved or created note.
        std::function<void(const notes::EditorNoteSave&)> patchNoteList;
        // The note filter's space id (none for all notes).
        std::function<std::optional<QString>()> filterSpaceId;
        // After a save that changed tags: a silent tag-tree refresh and the catalogue of the
        // space invalidated. Not awaited.
        std::function<void(const std::optional<QString>& spaceId)> tagsChanged;
        // The computer's name; empty: the host name of the system.
        std::function<QString()> deviceName;
        // Where unsaved edits are kept until saved (and while the window closes); none: nowhere.
        std::optional<EditorRecoveryFile> recoveryFile;
    };

    static constexpr std::chrono::milliseconds kSaveDelay{4000};
    static constexpr std::chrono::milliseconds kMetaSaveDelay{500};
    static constexpr std::chrono::milliseconds kMaxSaveRetryDelay{60000};
    // How far the recovery file may lag behind unsaved typing.
    static constexpr std::chrono::milliseconds kRecoveryWriteDelay{500};
    static constexpr QStringView kFallbackDeviceName = u"mobile-app";
    static constexpr QStringView kEmptyHistoryError = u"historyId is empty, cannot save";

    explicit NoteEditorNotifier(Services services);
    ~NoteEditorNotifier() override;

    // Opens the note; true when it is now the current one (loaded or already current), false
    // when the hand-over was refused, the load failed or its answer came too late. Two calls
    // for one id while it loads share one core call.
    QCoro::Task<bool> loadNote(QString noteId);
    // Reads the open note again from the store after something other than the editor wrote
    // it (an import that overwrote it); false when no note is open or the read failed.
    QCoro::Task<bool> reloadCurrentNote();
    // The whole text of the open note. Refused while a note loads.
    void updateContent(const QString& text);
    // Full tag paths. Refused while a note loads.
    void updateTags(QStringList tags);
    // The front matter, an object. Refused while a note loads.
    void updateMeta(nlohmann::ordered_json meta);
    // Moves the open note (saved at once) or the blank note (used when it is created).
    QCoro::Task<void> updateSpace(std::optional<QString> spaceId,
                                  std::optional<QString> spaceName);
    // Saves now when something is unsaved, else waits for the save in flight.
    QCoro::Task<void> saveNow(bool updateOpenedNoteIdAfterCreate = true);
    // Saves what is unsaved, then shows an empty new note; does nothing while the note stays
    // unsaved.
    QCoro::Task<void> startBlankNoteSession();
    // The user asked for a new note: the open editor takes the focus even when the blank note
    // it shows did not change. The launch's own blank note never asks.
    void requestNewNoteFocus() { emit newNoteFocusRequested(); }
    // Waits for the save in flight and saves what is unsaved; false while still unsaved.
    QCoro::Task<bool> flushUnsavedBeforeSessionTransition();

    // The note is gone for good: its unsaved edits are dropped so a blank note can start.
    void discardUnsavedChangesOf(const QString& noteId);
    // At window exit: keeps the unsaved edits in the recovery file (at once) before anything waits on
    // the core, waits for the save in flight, saves, and removes the file once nothing is
    // left unsaved.
    QCoro::Task<void> saveForExit();
    // What the user is told about edits found at launch.
    struct RecoveryNotices {
        // They are back as unsaved edits.
        std::function<void()> restored;
        // They could not be put back and were moved aside to the given file (empty when even
        // that failed).
        std::function<void(const QString& keptPath)> keptAside;
    };
    // Edits found in the recovery file at launch, put back as unsaved edits when their note is
    // loaded; a never-created note's go into the blank note shown now (or the next one). When
    // another note or blank note comes first, or their note cannot be loaded, they are kept
    // aside instead, so they never stop newer edits from reaching the file.
    void adoptRecovery(EditorRecoveryRecord record, RecoveryNotices notices = {});

    // Where unsaved edits are kept at exit; set once the application-support folder is known.
    void setRecoveryFile(std::optional<EditorRecoveryFile> file) { m_services.recoveryFile = std::move(file); }

    // Why the last save failed, in the core's own words (without the error's class name), for a
    // message to the user; none once a save went through.
    [[nodiscard]] const std::optional<QString>& saveFailureMessage() const { return m_saveFailureMessage; }

    // The note the holder is bound to; none for a blank note not created yet.
    [[nodiscard]] const std::optional<QString>& currentNoteId() const { return m_currentNoteId; }

signals:
    void newNoteFocusRequested();

private:
    struct LoadInFlight {
        platform::SharedCompletion done;
        std::shared_ptr<bool> result;
    };

    [[nodiscard]] core_bridge::CoreLibApi& api() const;
    [[nodiscard]] bool isDirtyVsBaseline(const QString& content, const nlohmann::ordered_json& meta,
                                         const QStringList& tags, const QString& title) const;
    void resetBaseline(const QString& content, const nlohmann::ordered_json& meta,
                       const QStringList& tags, const QString& title);
    void applyEdit(NoteEditorState next);
    void scheduleSave();
    void scheduleSaveAfter(std::chrono::milliseconds delay);
    void scheduleMetaSave();
    void cancelSaveTimer();
    void scheduleRecoveryWrite();
    void writeRecovery();
    [[nodiscard]] QString deviceName();
    QCoro::Task<bool> loadNoteImpl(QString noteId, bool reread = false);
    QCoro::Task<void> performSave(bool updateOpenedNoteIdAfterCreate);
    QCoro::Task<std::optional<QString>> createNoteInternal(bool updateOpenedNoteIdAfterCreate);
    QCoro::Task<void> startBlankNoteSessionImpl();
    void syncRecentOpenedNotesAfterLoad(const core_bridge::NoteDetail& detail);
    void reportSaveFailure(quint64 generation, const std::exception_ptr& error);
    void noteSaveSucceeded();
    void applyPendingRecoveryFor(const std::optional<QString>& noteId);
    void keepPendingRecoveryAside();
    void writeRecoveryFile();
    void setOpenedNoteId(std::optional<QString> id);

    Services m_services;
    std::optional<QString> m_currentNoteId;
    // The note whose fields the state shows; a failed load binds back to it.
    std::optional<QString> m_shownNoteId;
    QString m_baselineTitle;
    QString m_baselineContent;
    QStringList m_baselineTags;
    nlohmann::ordered_json m_baselineMeta = nlohmann::ordered_json::object();
    std::unique_ptr<platform::SingleShotTimer> m_saveTimer;
    std::unique_ptr<platform::SingleShotTimer> m_metaSaveTimer;
    std::unique_ptr<platform::SingleShotTimer> m_recoveryTimer;
    quint64 m_generation = 0;
    std::optional<platform::SharedCompletion> m_inFlightSave;
    std::optional<platform::SharedCompletion> m_inFlightBlankSession;
    QHash<QString, LoadInFlight> m_loadsInFlight;
    std::optional<QString> m_deviceName;
    int m_consecutiveSaveFailures = 0;
    bool m_recoveryWritten = false;
    std::optional<QString> m_saveFailureMessage;
    std::optional<EditorRecoveryRecord> m_pendingRecovery;
    RecoveryNotices m_recoveryNotices;
    // The core may answer after the holder is gone (a window closed mid-save, a test's holder
    // replaced): its coroutines look at this before touching the holder again.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
