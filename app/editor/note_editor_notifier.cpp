/*
 * Holds the state of the note being edited and moves it between the screen, the core library and a
 * recovery file. Edits pass through applyEdit, which compares them with the last saved baseline;
 * timers then call saveNow, which queues saves and updates or creates the note. Loading a note or
 * starting a blank one first flushes unsaved text, then raises m_generation, so late answers for
 * the earlier session are recognised and dropped. Coroutines watch m_alive, because the notifier
 * can be destroyed while they wait. Edits left from the last run sit in m_pendingRecovery until
 * they are put back or moved aside.
 */
#include "editor/note_editor_notifier.h"

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib.h"
#include "editor/json_tree_serializer.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_rules.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/logging.h"
#include "vesko/wire/errors.h"

#include <QSysInfo>
#include <algorithm>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcNoteEditor, "mirt.editor.note")

using core_bridge::NoteDetail;
namespace rules = NoteEditorRules;

namespace {

QString nullable(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("null"));
}

QStringList toStringList(const core_bridge::CoreList<QString>& list)
{
    return QStringList(list->begin(), list->end());
}

} // namespace

NoteEditorNotifier::NoteEditorNotifier(Services services) : m_services(std::move(services)) {}

NoteEditorNotifier::~NoteEditorNotifier() = default;

// The provider is asked again at each call; without one, the shared coreApi() is used.
core_bridge::CoreLibApi& NoteEditorNotifier::api() const
{
    return m_services.api ? m_services.api() : core_bridge::coreApi();
}

// Dirty means different from the last saved values, not merely touched: with a baseline of "abc",
// typing "abcd" is dirty and deleting the "d" makes the note clean again. The space is not
// compared, so updateSpace has to mark its change itself.
bool NoteEditorNotifier::isDirtyVsBaseline(const QString& content,
                                           const nlohmann::ordered_json& meta,
                                           const QStringList& tags, const QString& title) const
{
    return title != m_baselineTitle || content != m_baselineContent ||
           rules::hasTagsChanged(tags, m_baselineTags) ||
           rules::hasMetaChanged(meta, m_baselineMeta);
}

void NoteEditorNotifier::resetBaseline(const QString& content, const nlohmann::ordered_json& meta,
                                       const QStringList& tags, const QString& title)
{
    m_baselineContent = content;
    m_baselineMeta = meta;
    m_baselineTags = tags;
    m_baselineTitle = title;
}

// ---- edits

void NoteEditorNotifier::applyEdit(NoteEditorState next)
{
    // The status follows from the comparison alone, so an edit made during a save replaces the
    // saving status too. Callers start the save timer themselves, since text and front matter use
    // different ones.
    const bool dirty = isDirtyVsBaseline(next.content, next.meta, next.tags, next.title);
    next.saveStatus = dirty ? SaveStatus::unsaved : SaveStatus::saved;
    next.error.reset();
    setState(std::move(next));
    if (dirty) {
        scheduleRecoveryWrite();
    }
}

// Throttled rather than debounced: steady typing still reaches the file twice a second.
void NoteEditorNotifier::scheduleRecoveryWrite()
{
    if (!m_services.recoveryFile || (m_recoveryTimer && m_recoveryTimer->isActive())) {
        return;
    }
    // The callback reads the state when it fires, so edits made after the timer started reach the
    // file as well. If everything has been saved by then, nothing is written, or the next launch
    // would offer edits that are already stored.
    m_recoveryTimer = m_services.clock.startSingleShot(kRecoveryWriteDelay, [this] {
        if (state().saveStatus != SaveStatus::saved) {
            writeRecovery();
        }
    });
}

void NoteEditorNotifier::writeRecovery()
{
    if (m_services.recoveryFile) {
        writeRecoveryFile();
    }
}

// Writes the present state under m_currentNoteId, or under no id for a note not created yet. The
// write stands on the left of the || so that it runs even when m_recoveryWritten is already true;
// the other way round, later edits would not reach the file.
void NoteEditorNotifier::writeRecoveryFile()
{
    // Edits found at launch that were not put back move aside rather than block these.
    if (m_pendingRecovery) {
        keepPendingRecoveryAside();
    }
    // A failed write leaves an older file in place, still to be removed once saved.
    m_recoveryWritten = m_services.recoveryFile->write(
                            EditorRecoveryRecord{.noteId = m_currentNoteId,
                                                 .content = state().content,
                                                 .tags = state().tags,
                                                 .meta = state().meta,
                                                 .draftSpaceId = state().draftSpaceId}) ||
                        m_recoveryWritten;
}

void NoteEditorNotifier::updateContent(const QString& text)
{
    // While a note loads the state still shows the previous one; an edit now would be saved
    // under the id of the note that is loading.
    if (state().isLoading || text == state().content) {
        return;
    }
    NoteEditorState next = state();
    next.content = text;
    applyEdit(std::move(next));
    // An edit that leads back to the baseline needs no save. A timer still running from before
    // does no harm: saveNow finds nothing unsaved and sends nothing.
    if (state().saveStatus == SaveStatus::unsaved) {
        scheduleSave();
    }
}

void NoteEditorNotifier::updateTags(QStringList tags)
{
    if (state().isLoading || !rules::hasTagsChanged(tags, state().tags)) {
        return;
    }
    NoteEditorState next = state();
    next.tags = std::move(tags);
    applyEdit(std::move(next));
    if (state().saveStatus == SaveStatus::unsaved) {
        scheduleSave();
    }
}

void NoteEditorNotifier::updateMeta(nlohmann::ordered_json meta)
{
    // Anything but an object, such as null or an array, counts as empty front matter, so the state
    // keeps holding an object.
    if (!meta.is_object()) {
        meta = nlohmann::ordered_json::object();
    }
    if (state().isLoading || !rules::hasMetaChanged(meta, state().meta)) {
        return;
    }
    NoteEditorState next = state();
    next.meta = std::move(meta);
    applyEdit(std::move(next));
    if (state().saveStatus == SaveStatus::unsaved) {
        scheduleMetaSave();
    }
}

void NoteEditorNotifier::scheduleSave()
{
    scheduleSaveAfter(kSaveDelay);
}

void NoteEditorNotifier::scheduleSaveAfter(std::chrono::milliseconds delay)
{
    // The timer belongs to the session it was started in; if another note has been opened when it
    // fires, it does nothing.
    const quint64 generation = m_generation;
    // Assigning a new timer drops the old one, so each call starts the wait afresh and a save
    // comes after a pause in typing. It also means that an edit after a failed save replaces the
    // longer retry wait with the normal one.
    m_saveTimer = m_services.clock.startSingleShot(delay, [this, generation] {
        if (generation == m_generation) {
            (void)saveNow();
        }
    });
}

void NoteEditorNotifier::scheduleMetaSave()
{
    // Front matter has its own timer, so continued typing, which restarts m_saveTimer, does not
    // put this save off. Both timers end in saveNow.
    const quint64 generation = m_generation;
    m_metaSaveTimer = m_services.clock.startSingleShot(kMetaSaveDelay, [this, generation] {
        if (generation == m_generation) {
            (void)saveNow();
        }
    });
}

void NoteEditorNotifier::cancelSaveTimer()
{
    m_saveTimer.reset();
}

QString NoteEditorNotifier::deviceName()
{
    // The name is looked up once and then kept. A blank one is replaced by the fallback, so the
    // core does not receive an empty device name.
    if (!m_deviceName) {
        QString name = m_services.deviceName ? m_services.deviceName() : QSysInfo::machineHostName();
        m_deviceName = name.trimmed().isEmpty() ? kFallbackDeviceName.toString() : name.trimmed();
    }
    return *m_deviceName;
}

// ---- saving

QCoro::Task<void> NoteEditorNotifier::saveNow(bool updateOpenedNoteIdAfterCreate)
{
    const std::weak_ptr<bool> alive = m_alive;
    cancelSaveTimer();
    // With nothing unsaved, the caller still waits for a running save, so when this returns that
    // save has ended. Its failure is not passed on here; it has been reported by the save itself.
    if (state().saveStatus != SaveStatus::unsaved) {
        if (m_inFlightSave) {
            co_await m_inFlightSave->waitIgnoringFailure();
        }
        co_return;
    }
    // Saves form a queue: this call remembers the one before it and puts its own completion in its
    // place. While A runs, B waits for A and C waits for B. Without this, two updates could go out
    // with the same parent history id.
    const std::optional<platform::SharedCompletion> previous = m_inFlightSave;
    const platform::SharedCompletion mine;
    m_inFlightSave = mine;
    std::exception_ptr failure;
    try {
        if (previous) {
            co_await previous->waitIgnoringFailure();
        }
        if (!alive.expired()) {
            co_await performSave(updateOpenedNoteIdAfterCreate);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    platform::SharedCompletion done = mine;
    // Finished before the test of alive, so that those waiting for this save wake up even when the
    // notifier is gone.
    done.finish(failure);
    if (alive.expired()) {
        co_return;
    }
    // A later call may have put its own completion here; clearing that would let the next save
    // start beside it.
    if (m_inFlightSave && m_inFlightSave->sameAs(mine)) {
        m_inFlightSave.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> NoteEditorNotifier::performSave(bool updateOpenedNoteIdAfterCreate)
{
    const std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    // Asked again because this call may have waited in the queue, and the save before it may
    // already have stored everything.
    if (state().saveStatus != SaveStatus::unsaved || state().isLoading) {
        co_return;
    }
    // Neither an id nor a detail means the note has not been created yet, so the first save
    // creates it. An id without a detail, or the reverse, sends nothing.
    if (!m_currentNoteId && !state().noteDetail) {
        const std::optional<QString> created =
            co_await createNoteInternal(updateOpenedNoteIdAfterCreate);
        if (alive.expired()) {
            co_return;
        }
        if (created && m_generation == generation) {
            m_currentNoteId = created;
        }
        co_return;
    }
    if (!m_currentNoteId || !state().noteDetail) {
        co_return;
    }
    const QString id = *m_currentNoteId;
    {
        NoteEditorState next = state();
        next.saveStatus = SaveStatus::saving;
        next.error.reset();
        setState(std::move(next));
    }
    try {
        const QString device = deviceName();
        const NoteDetail detail = *state().noteDetail;
        if (m_generation != generation || m_currentNoteId != id) {
            qCDebug(lcNoteEditor).noquote()
                << "[NOTE] _performSave ABORT: note switched during save. saveTarget=" + id +
                       " current=" + nullable(m_currentNoteId) +
                       QStringLiteral(" epoch=%1 currentEpoch=%2").arg(generation).arg(m_generation);
            co_return;
        }
        qCDebug(lcNoteEditor).noquote()
            << "[NOTE] _performSave noteId=" + id + " historyId=\"" + detail.historyId +
                   "\" branch=" + nullable(detail.branch) + " spaceId=" + nullable(detail.spaceId);
        // An update has to name the history entry it builds on, so none is sent without one. The
        // edits stay unsaved with an error shown, and no retry is started from here.
        if (detail.historyId.isEmpty()) {
            qCDebug(lcNoteEditor).noquote()
                << "[NOTE] _performSave ABORT: historyId is empty! This note has no history "
                   "chain. noteId=" + id;
            if (m_generation == generation) {
                NoteEditorState next = state();
                next.saveStatus = SaveStatus::unsaved;
                next.saveError = kEmptyHistoryError.toString();
                setState(std::move(next));
            }
            co_return;
        }
        // What is sent is copied first, because typing may go on during the request. The same
        // copies become the baseline afterwards.
        const QString sentContent = state().content;
        const QStringList sentTags = state().tags;
        const nlohmann::ordered_json sentMeta = state().meta;
        const QString metaText = JsonTreeSerializer::encodeMetaMap(sentMeta);

        // The history id forms a chain: if the detail holds "h1", it is sent as the parent, the
        // answer brings "h2", and that is stored in the detail for the next save to send.
        const core_bridge::NoteUpdateOut answer = co_await api().noteUpdate(
            core_bridge::NoteUpdateArgs{.noteId = id,
                                        .content = sentContent,
                                        .spaceId = detail.spaceId,
                                        .tags = sentTags,
                                        .meta = metaText,
                                        .deviceName = device,
                                        .parentHistoryId = detail.historyId,
                                        .branch = detail.branch});
        if (alive.expired()) {
            co_return;
        }
        // The core has already taken the update; what is dropped is the change to the local state,
        // which belongs to another session by now.
        if (m_generation != generation || m_currentNoteId != id) {
            qCDebug(lcNoteEditor).noquote()
                << "[NOTE] _performSave DISCARD: note switched during noteUpdate. saveTarget=" +
                       id + " current=" + nullable(m_currentNoteId) +
                       QStringLiteral(" epoch=%1 currentEpoch=%2").arg(generation).arg(m_generation);
            co_return;
        }
        NoteDetail saved = detail;
        saved.title = answer.title;
        saved.updatedAt = answer.updatedAt;
        saved.historyId = answer.historyId;
        // An answer without a branch leaves the note on the one it had.
        saved.branch = answer.branch ? answer.branch : detail.branch;
        saved.content = sentContent;
        saved.tags = core_bridge::CoreList<QString>(std::vector<QString>(sentTags.begin(), sentTags.end()));
        saved.meta = metaText;
        {
            NoteEditorState next = state();
            next.noteDetail = std::move(saved);
            // The title is taken from the core's answer, while content, tags and front matter in
            // the state are left alone, since they may hold newer edits.
            next.title = answer.title;
            next.error.reset();
            setState(std::move(next));
        }
        if (m_services.patchNoteList) {
            m_services.patchNoteList(notes::EditorNoteSave{.noteId = id,
                                                           .title = answer.title,
                                                           .summary = answer.summary,
                                                           .spaceId = detail.spaceId,
                                                           .spaceName = detail.spaceName,
                                                           .tags = sentTags,
                                                           .createdAt = detail.createdAt,
                                                           .updatedAt = answer.updatedAt});
        }
        // The comparison is with the tags the note had before this save, so a change of text alone
        // does not announce new tags.
        if (rules::hasTagsChanged(sentTags, toStringList(detail.tags)) && m_services.tagsChanged) {
            m_services.tagsChanged(detail.spaceId);
        }
        // The baseline is what was sent, not what is on screen. If "ab" was sent and the screen
        // shows "abc" by now, noteSaveSucceeded finds the note dirty and schedules another save.
        // The order matters: it compares against the baseline set here.
        resetBaseline(sentContent, sentMeta, sentTags, answer.title);
        noteSaveSucceeded();
    } catch (...) {
        if (!alive.expired()) {
            reportSaveFailure(generation, std::current_exception());
        }
    }
}

QCoro::Task<std::optional<QString>>
NoteEditorNotifier::createNoteInternal(bool updateOpenedNoteIdAfterCreate)
{
    const NoteEditorState& current = state();
    // A note with nothing at all in it is not created; one with only tags or front matter is.
    if (current.title.isEmpty() && current.content.isEmpty() && current.tags.isEmpty() &&
        (current.meta.empty() || !current.meta.is_object())) {
        co_return std::nullopt;
    }
    // This reference points into the live state, so the values needed after the setState below are
    // copied out beforehand. A note without a title gets one from its content.
    const QString title =
        current.title.isEmpty() ? rules::extractTitleFromContent(current.content) : current.title;
    const std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    const QString sentContent = current.content;
    const QStringList sentTags = current.tags;
    const nlohmann::ordered_json sentMeta = current.meta;
    const QString metaText = JsonTreeSerializer::encodeMetaMap(sentMeta);
    {
        NoteEditorState next = state();
        next.saveStatus = SaveStatus::saving;
        next.error.reset();
        setState(std::move(next));
    }
    try {
        const QString device = deviceName();
        // A space chosen for the draft wins; otherwise the space the note list is filtered by is
        // used.
        std::optional<QString> space = state().draftSpaceId;
        if (!space) {
            space = rules::spaceIdForNewNoteFromFilter(
                m_services.filterSpaceId ? m_services.filterSpaceId() : std::nullopt);
        }
        space = rules::normalizeStoredSpaceId(space);
        const core_bridge::NoteCreateOut answer =
            co_await api().noteCreate(core_bridge::NoteCreateArgs{.title = title,
                                                                  .content = sentContent,
                                                                  .spaceId = space,
                                                                  .tags = sentTags,
                                                                  .meta = metaText,
                                                                  .deviceName = device});
        if (alive.expired()) {
            co_return std::nullopt;
        }
        // The note exists whatever the user did meanwhile, so the list learns of it anyway.
        if (m_services.patchNoteList) {
            m_services.patchNoteList(notes::EditorNoteSave{.noteId = answer.noteId,
                                                           .title = answer.title,
                                                           .summary = answer.summary,
                                                           .spaceId = space,
                                                           .spaceName = std::nullopt,
                                                           .tags = sentTags,
                                                           .createdAt = answer.time,
                                                           .updatedAt = answer.time});
        }
        // A new note had no tags before, so having one at all is a change.
        if (!sentTags.isEmpty() && m_services.tagsChanged) {
            m_services.tagsChanged(space);
        }
        // The user has moved on to another session. Returning none keeps performSave from binding
        // the editor to this note.
        if (m_generation != generation) {
            qCDebug(lcNoteEditor).noquote()
                << QStringLiteral("[NOTE] _createNoteInternal STALE gen=%1 currentGen=%2 — discarding")
                       .arg(generation)
                       .arg(m_generation);
            co_return std::nullopt;
        }
        // Bound before the steps below, because the recovery file written further down takes its
        // note id from m_currentNoteId.
        m_currentNoteId = answer.noteId;
        m_shownNoteId = answer.noteId;
        NoteDetail detail;
        detail.title = answer.title;
        detail.content = sentContent;
        detail.createdAt = answer.time;
        detail.updatedAt = answer.time;
        detail.spaceId = space;
        detail.tags = core_bridge::CoreList<QString>(std::vector<QString>(sentTags.begin(), sentTags.end()));
        detail.historyId = answer.historyId;
        detail.meta = metaText;
        resetBaseline(sentContent, sentMeta, sentTags, answer.title);
        {
            NoteEditorState next = state();
            next.noteDetail = std::move(detail);
            next.title = answer.title;
            next.error.reset();
            setState(std::move(next));
        }
        noteSaveSucceeded();
        // Typing went on while the note was created: the recovery file still names no note,
        // which the next launch could not put back into the note it opens.
        if (m_recoveryWritten && m_services.recoveryFile) {
            // m_recoveryWritten is still set here when noteSaveSucceeded found newer edits;
            // otherwise it has removed the file. The write happens at once, so the waiting one is
            // dropped.
            m_recoveryTimer.reset();
            writeRecoveryFile();
        }
        // The flush before a switch passes false: the user is on the way to another note, and this
        // one must not be announced as the opened note.
        if (updateOpenedNoteIdAfterCreate) {
            setOpenedNoteId(answer.noteId);
        }
        co_return answer.noteId;
    } catch (...) {
        if (!alive.expired()) {
            reportSaveFailure(generation, std::current_exception());
        }
        co_return std::nullopt;
    }
}

// Shared end of an update and a create. The baseline must already hold what was sent, as the
// comparison here decides whether the note is clean or needs another save. The recovery file goes
// only when nothing newer is waiting.
void NoteEditorNotifier::noteSaveSucceeded()
{
    m_consecutiveSaveFailures = 0;
    m_saveFailureMessage.reset();
    NoteEditorState next = state();
    next.saveError.reset();
    next.error.reset();
    const bool dirty = isDirtyVsBaseline(next.content, next.meta, next.tags, next.title);
    next.saveStatus = dirty ? SaveStatus::unsaved : SaveStatus::saved;
    setState(std::move(next));
    if (dirty) {
        scheduleSave();
    } else if (m_recoveryWritten && m_services.recoveryFile) {
        m_services.recoveryFile->remove();
        m_recoveryWritten = false;
    }
}

void NoteEditorNotifier::reportSaveFailure(quint64 generation, const std::exception_ptr& error)
{
    const QString text = platform::Logging::describe(error);
    platform::Logging::logFailure(lcNoteEditor(), QStringLiteral("Saving the note failed:"), error);
    // A failure from an earlier session is logged but leaves the present note's status and retry
    // count alone.
    if (m_generation != generation) {
        return;
    }
    m_saveFailureMessage = text;
    try {
        // Rethrown to find out the type: a CoreError supplies its own message, and for other
        // errors the described text set above stays.
        std::rethrow_exception(error);
    } catch (const vesko::wire::CoreError& coreError) {
        m_saveFailureMessage = coreError.message();
    } catch (...) {
    }
    NoteEditorState next = state();
    next.saveStatus = SaveStatus::unsaved;
    next.saveError = text;
    next.error.reset();
    setState(std::move(next));
    m_services.analytics.trackFailure(QStringLiteral("note_save_fail"), {}, error, text);
    // Retried on its own, each time later, so a core that stays down is not asked per second.
    ++m_consecutiveSaveFailures;
    // The wait doubles with each failure in a row and stops growing after the fifth: failures 1 to
    // 6 give 1, 2, 4, 8, 16 and 16 times kSaveDelay, cut off at kMaxSaveRetryDelay. A successful
    // save sets the count back to zero.
    const int doublings = std::min(m_consecutiveSaveFailures - 1, 4);
    scheduleSaveAfter(std::min(kSaveDelay * (1 << doublings), kMaxSaveRetryDelay));
}

// ---- loading

QCoro::Task<bool> NoteEditorNotifier::loadNote(QString noteId)
{
    const std::weak_ptr<bool> alive = m_alive;
    if (const auto it = m_loadsInFlight.constFind(noteId); it != m_loadsInFlight.constEnd()) {
        // A second request for a note that is already loading joins the first and takes its
        // result. The entry is copied because the first caller removes it from the map while this
        // one waits.
        const LoadInFlight shared = it.value();
        co_await shared.done.wait();
        co_return *shared.result;
    }
    LoadInFlight mine{platform::SharedCompletion(), std::make_shared<bool>(false)};
    m_loadsInFlight.insert(noteId, mine);
    std::exception_ptr failure;
    try {
        *mine.result = co_await loadNoteImpl(noteId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Finished before the test of alive, so joined callers are released even if the notifier has
    // gone.
    mine.done.finish(failure);
    if (alive.expired()) {
        co_return false;
    }
    if (const auto it = m_loadsInFlight.constFind(noteId);
        it != m_loadsInFlight.constEnd() && it->done.sameAs(mine.done)) {
        m_loadsInFlight.remove(noteId);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return *mine.result;
}

QCoro::Task<bool> NoteEditorNotifier::reloadCurrentNote()
{
    // Needs a note that is fully shown. Passing true below skips the shortcut for a note already
    // on screen, which would otherwise return without asking the core.
    if (!m_currentNoteId || !state().noteDetail || state().isLoading)
        co_return false;
    co_return co_await loadNoteImpl(*m_currentNoteId, true);
}

QCoro::Task<bool> NoteEditorNotifier::loadNoteImpl(QString noteId, bool reread)
{
    const std::weak_ptr<bool> alive = m_alive;
    // Shown under a failed load's error, the note is loaded again so the error goes.
    if (!reread && m_currentNoteId == noteId && state().noteDetail && !state().isLoading &&
        !state().error) {
        const NoteDetail& detail = *state().noteDetail;
        qCDebug(lcNoteEditor).noquote()
            << "[NOTE] loadNote SKIP noteId=" + noteId + " historyId=" + detail.historyId +
                   " branch=" + nullable(detail.branch);
        // The note is already on screen, so nothing is read, but opening it again still counts for
        // the recent notes.
        syncRecentOpenedNotesAfterLoad(detail);
        co_return true;
    }
    // The flush has to come before the generation is raised, or the answer to its save would be
    // dropped as stale. If it fails, the switch is given up and the unsaved text stays on screen.
    if (!co_await flushUnsavedBeforeSessionTransition() || alive.expired()) {
        co_return false;
    }
    cancelSaveTimer();
    m_metaSaveTimer.reset();
    const quint64 generation = ++m_generation;
    // From here m_currentNoteId names the note being loaded, while m_shownNoteId and the state
    // still mean the previous one. isLoading blocks edits and saves until the two agree again.
    m_currentNoteId = noteId;
    m_services.explicitBlankSession.disable();
    {
        NoteEditorState next = state();
        next.isLoading = true;
        next.saveStatus = SaveStatus::saved;
        next.error.reset();
        next.saveError.reset();
        setState(std::move(next));
    }
    std::optional<NoteDetail> loaded;
    std::exception_ptr error;
    try {
        const QString device = deviceName();
        loaded = co_await api().noteDetailWithDevice(noteId, device);
    } catch (...) {
        // Kept for later because a catch block may not contain co_await, and the handling below
        // has to wait for the session to be cleared.
        error = std::current_exception();
    }
    if (alive.expired()) {
        co_return false;
    }
    // Another load or a blank session began meanwhile; the state is now theirs, so neither the
    // result nor the error is used.
    if (m_generation != generation || m_currentNoteId != noteId) {
        qCDebug(lcNoteEditor).noquote()
            << "[NOTE] loadNote STALE noteId=" + noteId +
                   " currentNoteId=" + nullable(m_currentNoteId) +
                   QStringLiteral(" gen=%1 currentGen=%2 — discarding result")
                       .arg(generation)
                       .arg(m_generation);
        co_return false;
    }
    if (error) {
        platform::Logging::logFailure(lcNoteEditor(), QStringLiteral("加载笔记详情失败: ") + noteId,
                                      error);
        if (rules::noteEditorErrorIsNotFound(error)) {
            co_await m_services.lastSession.clear();
            if (alive.expired()) {
                co_return false;
            }
            // Nor is it offered again among the recent notes.
            if (notes::RecentOpenedNotesNotifier* recent =
                    m_services.recentNotes ? m_services.recentNotes() : nullptr) {
                (void)recent->removeAll({noteId});
            }
        }
        // Left-over edits for this note cannot be put back when it does not load, so they are
        // moved aside rather than left waiting.
        if (m_pendingRecovery && m_pendingRecovery->noteId == noteId) {
            keepPendingRecoveryAside();
        }
        // Checked a second time, since clearing the last session may have waited long enough for
        // another switch.
        if (m_generation != generation) {
            co_return false;
        }
        const QString text = platform::Logging::describe(error);
        // The state still shows the previous note: stay bound to it, so its edits and saves
        // keep going to the right note.
        m_currentNoteId = m_shownNoteId;
        NoteEditorState next = state();
        next.isLoading = false;
        next.error = text;
        setState(std::move(next));
        m_services.analytics.trackFailure(QStringLiteral("note_load_fail"), {}, error, text);
        co_return false;
    }
    const NoteDetail& detail = *loaded;
    qCDebug(lcNoteEditor).noquote()
        << "[NOTE] loadNote OK noteId=" + noteId + " historyId=\"" + detail.historyId +
               "\" branch=" + nullable(detail.branch) + " spaceId=" + nullable(detail.spaceId);
    const nlohmann::ordered_json meta = JsonTreeSerializer::parseMetaMap(detail.meta);
    const QStringList tags = toStringList(detail.tags);
    // Starts from a fresh state rather than a copy, so the loading flag and the previous note's
    // values do not carry over.
    NoteEditorState next;
    next.noteDetail = detail;
    next.title = detail.title;
    next.content = detail.content;
    next.tags = tags;
    next.meta = meta;
    next.draftSpaceId = rules::normalizeStoredSpaceId(detail.spaceId);
    // The baseline is set to the loaded values before the recovery step at the end. Recovered
    // edits are thus compared with the stored note and count as unsaved.
    resetBaseline(detail.content, meta, tags, detail.title);
    m_shownNoteId = noteId;
    setState(std::move(next));
    syncRecentOpenedNotesAfterLoad(detail);
    applyPendingRecoveryFor(noteId);
    co_return true;
}

void NoteEditorNotifier::syncRecentOpenedNotesAfterLoad(const NoteDetail& detail)
{
    const QString id = m_currentNoteId.value_or(QString()).trimmed();
    notes::RecentOpenedNotesNotifier* recent =
        m_services.recentNotes ? m_services.recentNotes() : nullptr;
    if (id.isEmpty() || !recent) {
        return;
    }
    // A note in the trash is taken off the recent list instead of being recorded.
    if (!detail.deletedAt) {
        (void)recent->recordOpened(id, detail.title);
    } else {
        (void)recent->removeAll({id});
    }
}

QCoro::Task<bool> NoteEditorNotifier::flushUnsavedBeforeSessionTransition()
{
    const std::weak_ptr<bool> alive = m_alive;
    // A running save is waited for first. If it failed, it has left the state unsaved, and the
    // step below tries once more.
    if (m_inFlightSave) {
        co_await m_inFlightSave->waitIgnoringFailure();
        if (alive.expired()) {
            co_return false;
        }
    }
    if (state().saveStatus == SaveStatus::unsaved) {
        try {
            co_await saveNow(false);
        } catch (...) {
            platform::Logging::logFailure(lcNoteEditor(),
                                          QStringLiteral("Saving before the switch failed:"),
                                          std::current_exception());
        }
        if (alive.expired()) {
            co_return false;
        }
    }
    // False means edits are still unsaved, and both callers then stay with the present note.
    co_return state().saveStatus != SaveStatus::unsaved;
}

// ---- blank notes and spaces

QCoro::Task<void> NoteEditorNotifier::startBlankNoteSession()
{
    const std::weak_ptr<bool> alive = m_alive;
    // Blank sessions queue up like saves do: each call waits for the one before, so two quick
    // requests do not run through each other.
    const std::optional<platform::SharedCompletion> previous = m_inFlightBlankSession;
    const platform::SharedCompletion mine;
    m_inFlightBlankSession = mine;
    std::exception_ptr failure;
    try {
        if (previous) {
            co_await previous->waitIgnoringFailure();
        }
        if (!alive.expired()) {
            co_await startBlankNoteSessionImpl();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    platform::SharedCompletion done = mine;
    done.finish(failure);
    if (alive.expired()) {
        co_return;
    }
    if (m_inFlightBlankSession && m_inFlightBlankSession->sameAs(mine)) {
        m_inFlightBlankSession.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> NoteEditorNotifier::startBlankNoteSessionImpl()
{
    const std::weak_ptr<bool> alive = m_alive;
    // As with loading, unsaved text goes first; if it cannot be saved, no blank note is started.
    if (!co_await flushUnsavedBeforeSessionTransition() || alive.expired()) {
        co_return;
    }
    ++m_generation;
    cancelSaveTimer();
    m_metaSaveTimer.reset();
    m_currentNoteId.reset();
    m_shownNoteId.reset();
    // An empty baseline matches the fresh state below, so an untouched blank note is clean and is
    // not created in the core.
    resetBaseline({}, nlohmann::ordered_json::object(), {}, {});
    NoteEditorState next;
    next.draftSpaceId = rules::spaceIdForNewNoteFromFilter(
        m_services.filterSpaceId ? m_services.filterSpaceId() : std::nullopt);
    setState(std::move(next));
    setOpenedNoteId(std::nullopt);
    if (notes::SelectedNoteIdsNotifier* selected =
            m_services.selectedNoteIds ? m_services.selectedNoteIds() : nullptr) {
        selected->clear();
    }
    m_services.explicitBlankSession.enable();
    // Comes last, so edits of a note that was never created land on the new blank state. A record
    // that names a note is moved aside here.
    applyPendingRecoveryFor(std::nullopt);
}

QCoro::Task<void> NoteEditorNotifier::updateSpace(std::optional<QString> spaceId,
                                                  std::optional<QString> spaceName)
{
    // The new and the old id are normalised alike before they are compared, so a mere difference
    // in form does not cause a save.
    const std::optional<QString> target = rules::normalizeStoredSpaceId(spaceId);
    if (m_currentNoteId && state().noteDetail) {
        const NoteDetail& detail = *state().noteDetail;
        const std::optional<QString> old = rules::normalizeStoredSpaceId(detail.spaceId);
        if (old == target) {
            co_return;
        }
        qCDebug(lcNoteEditor).noquote()
            << "[NOTE] updateSpace noteId=" + *m_currentNoteId + " historyId=\"" +
                   detail.historyId + "\" oldSpaceId=" + nullable(old) +
                   " newSpaceId=" + nullable(target);
        NoteEditorState next = state();
        next.noteDetail->spaceId = target;
        next.noteDetail->spaceName = spaceName;
        next.noteDetail->meta = JsonTreeSerializer::encodeMetaMap(next.meta);
        next.draftSpaceId = target;
        // Set by hand, because the space is not part of the baseline comparison and saveNow would
        // otherwise return without sending anything. The save runs at once, without the typing
        // delay.
        next.saveStatus = SaveStatus::unsaved;
        next.error.reset();
        setState(std::move(next));
        co_await saveNow();
        co_return;
    }
    // A note not created yet has no place to store the space. It stays in the state, where
    // createNoteInternal picks it up, and choosing it does not create the note.
    const std::optional<QString> old = rules::normalizeStoredSpaceId(state().draftSpaceId);
    if (old != target) {
        qCDebug(lcNoteEditor).noquote() << "[NOTE] updateSpace draft only oldSpaceId=" +
                                               nullable(old) + " newSpaceId=" + nullable(target);
        NoteEditorState next = state();
        next.draftSpaceId = target;
        next.error.reset();
        setState(std::move(next));
    }
}

void NoteEditorNotifier::setOpenedNoteId(std::optional<QString> id)
{
    if (notes::OpenedNoteIdNotifier* opened =
            m_services.openedNoteId ? m_services.openedNoteId() : nullptr) {
        opened->set(std::move(id));
    }
}

// ---- deletion, exit and recovery

void NoteEditorNotifier::discardUnsavedChangesOf(const QString& noteId)
{
    // A blank id, or one that is not the current note, changes nothing, so edits of another note
    // are not thrown away.
    if (noteId.trimmed().isEmpty() || m_currentNoteId != noteId.trimmed()) {
        return;
    }
    cancelSaveTimer();
    m_metaSaveTimer.reset();
    // A save or load still running for it is dropped when it answers.
    ++m_generation;
    // Taking the present values as the baseline makes the note clean without changing the text on
    // screen.
    resetBaseline(state().content, state().meta, state().tags, state().title);
    NoteEditorState next = state();
    next.saveStatus = SaveStatus::saved;
    next.saveError.reset();
    next.error.reset();
    setState(std::move(next));
    // The file goes too, or the next launch would offer the discarded edits again.
    if (m_recoveryWritten && m_services.recoveryFile) {
        m_services.recoveryFile->remove();
        m_recoveryWritten = false;
    }
}

QCoro::Task<void> NoteEditorNotifier::saveForExit()
{
    // A running save counts as pending even under a saved status: an edit back to the old baseline
    // can set that status while the request is still on its way.
    const bool pending = state().saveStatus != SaveStatus::saved || m_inFlightSave.has_value();
    if (pending && m_services.recoveryFile) {
        m_recoveryTimer.reset();
        // Written before any waiting, so the edits are on disk even if the process ends before the
        // core answers.
        writeRecoveryFile();
    }
    const std::weak_ptr<bool> alive = m_alive;
    if (m_inFlightSave) {
        co_await m_inFlightSave->waitIgnoringFailure();
    }
    // A save that was running may have failed or missed later typing, so one more is tried if
    // edits remain.
    if (!alive.expired() && state().saveStatus == SaveStatus::unsaved) {
        co_await saveNow();
    }
    if (alive.expired()) {
        co_return;
    }
    // If the last save failed, the file stays and carries the edits over to the next launch.
    if (state().saveStatus == SaveStatus::saved && m_recoveryWritten && m_services.recoveryFile) {
        m_services.recoveryFile->remove();
        m_recoveryWritten = false;
    }
}

// Takes over edits found at launch. A blank note id counts as none, meaning a note that was never
// created. Unless the blank note on screen can take them right away, they wait for the next load
// or blank session to settle them.
void NoteEditorNotifier::adoptRecovery(EditorRecoveryRecord record, RecoveryNotices notices)
{
    if (record.noteId) {
        record.noteId = record.noteId->trimmed();
        if (record.noteId->isEmpty()) {
            record.noteId.reset();
        }
    }
    m_pendingRecovery = std::move(record);
    m_recoveryNotices = std::move(notices);
    // The file stays until the edits are saved again.
    m_recoveryWritten = true;
    // A note never created has nothing to load: the blank note on screen takes its edits.
    const NoteEditorState& shown = state();
    if (!m_pendingRecovery->noteId && !m_currentNoteId && !shown.noteDetail && !shown.isLoading &&
        shown.content.isEmpty() && m_loadsInFlight.isEmpty()) {
        applyPendingRecoveryFor(std::nullopt);
    }
}

void NoteEditorNotifier::applyPendingRecoveryFor(const std::optional<QString>& noteId)
{
    if (!m_pendingRecovery) {
        return;
    }
    // A record for "n1" is moved aside when "n2" opens, while a record without an id matches a
    // blank session, where noteId is none too.
    if (m_pendingRecovery->noteId != noteId) {
        keepPendingRecoveryAside();
        return;
    }
    const EditorRecoveryRecord record = std::move(*m_pendingRecovery);
    // Cleared before the edit is applied: writeRecoveryFile treats a record still pending as one
    // that was not put back and would move the file aside.
    m_pendingRecovery.reset();
    NoteEditorState next = state();
    // The record holds no title, so the one already in the state stays.
    next.content = record.content;
    next.tags = record.tags;
    next.meta = record.meta.is_object() ? record.meta : nlohmann::ordered_json::object();
    // A loaded note keeps its own space; only a note without an id takes the recorded one.
    if (!noteId) {
        next.draftSpaceId = record.draftSpaceId;
    }
    applyEdit(std::move(next));
    if (state().saveStatus == SaveStatus::unsaved) {
        scheduleSave();
    } else if (m_services.recoveryFile) {
        // The recovered edits equal what is stored already, so the file has nothing left to
        // protect. In the other case it stays until the save succeeds.
        m_services.recoveryFile->remove();
        m_recoveryWritten = false;
    }
    // The notices are moved out and cleared before the call, so a callback that leads back into
    // this class does not find them a second time.
    const std::function<void()> notify = std::move(m_recoveryNotices.restored);
    m_recoveryNotices = {};
    if (notify) {
        notify();
    }
}

void NoteEditorNotifier::keepPendingRecoveryAside()
{
    if (!m_pendingRecovery) {
        return;
    }
    qCWarning(lcNoteEditor).noquote() << "Unsaved edits from last time could not be put back into "
                                         "the note, moved aside: noteId=" +
                                             nullable(m_pendingRecovery->noteId);
    m_pendingRecovery.reset();
    // The result goes to the notice as it is; without a recovery file it is an empty string.
    const QString kept = m_services.recoveryFile ? m_services.recoveryFile->keepAside() : QString();
    // The regular file is no longer counted as written, so a later save does not try to remove it.
    m_recoveryWritten = false;
    const std::function<void(const QString&)> notify = std::move(m_recoveryNotices.keptAside);
    m_recoveryNotices = {};
    if (notify) {
        notify(kept);
    }
}

} // namespace mirt::editor
