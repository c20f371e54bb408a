/*
 * Saves where the user is in a note (top line, caret, keyboard) and brings the view back there
 * later. Saving takes a snapshot from the view, writes it through the repository and publishes the
 * resulting list to the recent notes notifier. Restoring finds a record, then scrolls in repeated
 * passes driven by layout changes until the line settles, and only then places caret and focus.
 * The pending place, the restored place and its grace period are shared by both directions, so
 * that a half-finished restore does not overwrite the saved place. Coroutines check the alive flag
 * and a generation number after waiting.
 */
#include "editor/note_editor_ui_persistence_coordinator.h"

#include "editor/note_editor_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/logging.h"

#include <algorithm>
#include <cmath>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcUiPersistence, "mirt.editor.view_state")

using notes::EditorUiState;

namespace {

// Offsets up to this many pixels count as the top of the note, and a scroll that lands this close
// to its target counts as arrived.
constexpr double kTopTolerance = 2.0;
// Drift within the restored line that is still not taken for the user's own scrolling.
constexpr double kSameLineTolerance = 10.0;

// Stores one record and publishes the answered list; runs on copies only, so the coordinator
// that started it may be gone by the time the store answers.
QCoro::Task<void> storeViewStateRecord(notes::RecentOpenedNotesRepository repository,
                                       std::function<notes::RecentOpenedNotesNotifier*()> holder,
                                       std::shared_ptr<bool> alive,
                                       std::function<bool()> isMounted, QString noteId,
                                       QString titleSnapshot, EditorUiState record)
{
    notes::RecentOpenedNoteList list =
        co_await repository.updateEditorState(record, noteId, titleSnapshot);
    // Leaving here only skips publishing the list; the store has already answered by this point.
    if (!*alive || !isMounted()) {
        co_return;
    }
    try {
        if (notes::RecentOpenedNotesNotifier* recent = holder ? holder() : nullptr) {
            recent->replaceList(std::move(list));
        }
    } catch (...) {
        // The holder went with its container; the file has the record.
    }
}

} // namespace

NoteEditorUiPersistenceCoordinator::NoteEditorUiPersistenceCoordinator(
    Services services, std::optional<QString> noteId, QString titleSnapshot)
    : m_services(std::move(services)), m_noteIdForPersistence(std::move(noteId)),
      m_titleSnapshot(std::move(titleSnapshot))
{}

// The flag is cleared before the loop is finished, because finishing lets a waiting restore
// resume. It then sees the flag and returns without touching members that are going away. The
// layout callback is removed as well, since it holds this object's pointer.
NoteEditorUiPersistenceCoordinator::~NoteEditorUiPersistenceCoordinator()
{
    *m_alive = false;
    if (m_restoreLoop) {
        m_services.view.setLayoutChangedCallback({});
        m_restoreLoop->finish();
    }
}

// ---- capture

NoteEditorViewPort::TopLineAnchor
NoteEditorUiPersistenceCoordinator::resolveTopLineAnchorForPersistence() const
{
    // A view with a scroll position is asked for its live first line. Without a position, or
    // without a visible line, the anchor the view remembered earlier is used instead.
    const NoteEditorViewPort& view = m_services.view;
    if (view.scrollPixels()) {
        const std::optional<int> line = view.firstVisibleLineIndex();
        const double offset = view.firstVisibleLinePixelOffset().value_or(0);
        // A view still at the top while a restore works is not recorded as being there.
        if (line.value_or(0) < 1 && offset <= kTopTolerance && m_restoredTopLine.value_or(0) > 0 &&
            (isScrollRestorePending() || isInRestoreGracePeriod())) {
            return {m_restoredTopLine, m_restoredTopLinePixelOffset};
        }
        if (line) {
            return {line, offset};
        }
    }
    return view.rememberedTopLineAnchor();
}

// Not const, because the anchor it resolves is also stored back in the view as the remembered one.
EditorUiState NoteEditorUiPersistenceCoordinator::buildEditorUiState()
{
    NoteEditorViewPort& view = m_services.view;
    const NoteEditorViewPort::TopLineAnchor anchor = resolveTopLineAnchorForPersistence();
    view.setRememberedTopLineAnchor(anchor);
    const auto [base, extent] = view.selection();
    // The extent is the moving end of the selection, so a selection from 3 to 9 records caret 9. A
    // negative end means there is no caret to record.
    const std::optional<qint64> caret =
        base < 0 || extent < 0 ? std::nullopt : std::optional<qint64>(extent);
    EditorUiState record;
    record.topLineIndex = anchor.line;
    record.topLinePixelOffset = anchor.pixelOffset;
    // Keyboard visibility is recorded only with focus. Without focus it stays unset, which a
    // restore reads as not visible.
    if (view.hasFocus()) {
        record.cursorOffset = caret.value_or(0);
        record.isKeyboardVisible = view.isSoftKeyboardVisible();
    } else {
        record.cursorOffset = caret;
    }
    return record;
}

// A non-blank title from a mounted editor also refreshes the stored snapshot. A blank title, or an
// editor no longer mounted, falls back to the last one kept.
QString NoteEditorUiPersistenceCoordinator::resolveTitleSnapshotForPersistence()
{
    if (m_services.view.isMounted()) {
        const QString title = m_services.editor.state().title.trimmed();
        if (!title.isEmpty()) {
            m_titleSnapshot = title;
            return title;
        }
        return m_titleSnapshot.trimmed();
    }
    return m_titleSnapshot.trimmed();
}

// A blank id counts as no id, so callers need only one test.
std::optional<QString> NoteEditorUiPersistenceCoordinator::currentNoteIdForPersistence() const
{
    const QString id = m_noteIdForPersistence.value_or(QString()).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

// ---- saving

QCoro::Task<void> NoteEditorUiPersistenceCoordinator::persistUiStateForNote(
    QString noteId, QString reason, QString titleSnapshot, std::optional<EditorUiState> editorState)
{
    const QString id = noteId.trimmed();
    if (id.isEmpty()) {
        co_return;
    }
    qCDebug(lcUiPersistence).noquote() << "[persist] reason=" + reason + " noteId=" + id;
    // Everything is taken now; the store runs on these copies.
    const EditorUiState record = editorState ? *editorState : buildEditorUiState();
    // The view is held as a plain pointer, so the mounted check below must test the alive flag
    // first; the pointer is not followed once this coordinator is gone.
    NoteEditorViewPort* view = &m_services.view;
    const std::shared_ptr<bool> alive = m_alive;
    co_await storeViewStateRecord(
        m_services.repository, m_services.recentNotes, alive,
        [view, alive] { return *alive && view->isMounted(); }, id, titleSnapshot, record);
}

// Writes under the id the view is bound to, not under the id kept for persistence.
QCoro::Task<void> NoteEditorUiPersistenceCoordinator::persistUiState(QString reason)
{
    const QString id = m_services.view.boundNoteId().trimmed();
    if (id.isEmpty()) {
        co_return;
    }
    // Leaving in the middle of a restore would record a place on the way to the saved one, so the
    // older record is kept.
    if (m_isRestoreInFlight &&
        (reason == QLatin1String("deactivate") || reason == QLatin1String("dispose"))) {
        co_return;
    }
    // This scroll most likely comes from the restore itself, not from the user.
    if (isScrollRestorePending() && reason == QLatin1String("scroll_idle")) {
        co_return;
    }
    co_await persistUiStateForNote(id, reason, resolveTitleSnapshotForPersistence());
}

// The stored id only decides whether anything is saved; persistUiState takes the bound id from the
// view. The extra filters apply to idle scrolling, which can be an echo of a restore. Other
// reasons go straight through.
void NoteEditorUiPersistenceCoordinator::persistEditorUiStateForCurrentNote(const QString& reason)
{
    if (!currentNoteIdForPersistence()) {
        return;
    }
    if (reason == QLatin1String("scroll_idle")) {
        if (isScrollRestorePending()) {
            return;
        }
        if (isInRestoreGracePeriod() && !shouldPersistScrollIdleAfterUserScroll()) {
            return;
        }
    }
    (void)persistUiState(reason);
}

bool NoteEditorUiPersistenceCoordinator::shouldPersistScrollIdleAfterUserScroll()
{
    const NoteEditorViewPort& view = m_services.view;
    const std::optional<int> line = view.firstVisibleLineIndex();
    if (!view.scrollPixels() || !m_restoredTopLine || !line) {
        return false;
    }
    if (*line == *m_restoredTopLine &&
        std::abs(view.firstVisibleLinePixelOffset().value_or(0) - m_restoredTopLinePixelOffset) <=
            kSameLineTolerance) {
        return false;
    }
    // The user has moved on, so the grace period ends. Later idle scrolls are saved without this
    // test, and the old place no longer stands in for the live one.
    m_restoreGraceUntil.reset();
    m_restoredTopLine.reset();
    return true;
}

// The end is exclusive: at the exact millisecond stored, the period is over.
bool NoteEditorUiPersistenceCoordinator::isInRestoreGracePeriod() const
{
    return m_restoreGraceUntil && m_services.clock.currentMSecsSinceEpoch() < *m_restoreGraceUntil;
}

bool NoteEditorUiPersistenceCoordinator::isScrollRestorePending() const
{
    return m_pendingRestoreNoteId && m_pendingRestoreLine;
}

// Starts no save of its own; it only waits on the repository's pending work.
QCoro::Task<void> NoteEditorUiPersistenceCoordinator::flushRecentOpenedNotes() const
{
    co_await notes::RecentOpenedNotesRepository::waitForPendingIo();
}

// Forgets the remembered, restored and pending places together, since any one left behind could
// bring the old position back. A restore still waiting is not finished here: its next pass finds
// no pending line and ends.
void NoteEditorUiPersistenceCoordinator::resetLastScrollOffset()
{
    m_services.view.setLastScrollOffset(0);
    m_services.view.setRememberedTopLineAnchor({0, 0.0});
    m_restoredTopLine.reset();
    m_restoredTopLinePixelOffset = 0;
    m_restoreGraceUntil.reset();
    clearPendingScrollRestore();
}

// ---- life cycle

void NoteEditorUiPersistenceCoordinator::initLifecycleBinding(Qt::ApplicationState state)
{
    // Sets the starting point for later transitions without saving anything.
    m_lastLifecycleState = state;
    m_persistedOnInactive = false;
}

// Going from active to inactive to hidden saves once, at the inactive step, because the flag
// blocks the hidden branch. Going straight from active to hidden skips that step and saves in the
// hidden branch. Becoming active again clears the flag for the next round.
void NoteEditorUiPersistenceCoordinator::handleAppLifecycleState(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_lastLifecycleState;
    if (state == Qt::ApplicationActive) {
        m_persistedOnInactive = false;
    } else if (state == Qt::ApplicationInactive && previous == Qt::ApplicationActive) {
        persistOnLifecycle(QStringLiteral("lifecycle_inactive"));
        m_persistedOnInactive = true;
    } else if ((state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) &&
               !m_persistedOnInactive) {
        persistOnLifecycle(QStringLiteral("lifecycle_paused_hidden"));
    }
    m_lastLifecycleState = state;
}

void NoteEditorUiPersistenceCoordinator::persistOnLifecycle(const QString& reason)
{
    // Suppression holds back the note save and the view state, but the last editor session below
    // is written regardless.
    if (!shouldSuppressStartupLifecyclePersist()) {
        if (m_services.editor.state().saveStatus == SaveStatus::unsaved) {
            (void)m_services.editor.saveNow();
        }
        persistEditorUiStateForCurrentNote(reason);
    }
    (void)persistLastEditorSession();
}

// The opened note's id wins while the view is mounted, then the id kept here. With neither, the
// stored session is cleared, so the next launch has no note to resume from it.
QCoro::Task<void> NoteEditorUiPersistenceCoordinator::persistLastEditorSession()
{
    std::optional<QString> id;
    if (m_services.view.isMounted() && m_services.openedNoteId) {
        try {
            const std::optional<QString> opened = m_services.openedNoteId();
            if (opened && !opened->trimmed().isEmpty()) {
                id = opened->trimmed();
            }
        } catch (...) {
            // Read after the container went: counts as not set.
        }
    }
    if (!id) {
        id = currentNoteIdForPersistence();
    }
    // Copied: the session write may outlive this coordinator.
    const LastEditorSessionManager sessions = m_services.lastSession;
    if (!id) {
        co_await sessions.clear();
        co_return;
    }
    // Set before the wait below, while this object is certain to exist. Later calls can then use
    // the id even without a mounted view.
    m_noteIdForPersistence = id;
    co_await sessions.setLastEditor(*id);
}

// Suppression ends with whichever comes first: this timer, or a restore that finishes or finds the
// user already at work.
void NoteEditorUiPersistenceCoordinator::beginStartupLifecycleSuppress()
{
    m_startupLifecycleSuppressActive = true;
    m_startupLifecycleSuppressTimer = m_services.clock.startSingleShot(
        kStartupLifecycleSuppress, [this] { clearStartupLifecycleSuppress(); });
}

void NoteEditorUiPersistenceCoordinator::clearStartupLifecycleSuppress()
{
    m_startupLifecycleSuppressActive = false;
    m_startupLifecycleSuppressTimer.reset();
}

bool NoteEditorUiPersistenceCoordinator::shouldSuppressStartupLifecyclePersist() const
{
    if (!m_startupLifecycleSuppressActive) {
        return false;
    }
    if (m_restoredTopLine.value_or(0) >= 1) {
        return false;
    }
    if (isScrollRestorePending()) {
        return true;
    }
    const NoteEditorViewPort::TopLineAnchor remembered = m_services.view.rememberedTopLineAnchor();
    if (remembered.line.value_or(0) >= 1) {
        return false;
    }
    return remembered.pixelOffset <= kTopTolerance;
}

// ---- restore

QCoro::Task<bool> NoteEditorUiPersistenceCoordinator::restoreUiState(
    std::optional<EditorUiState> hint, QString noteId, QString reason)
{
    // Answers true when the restore ran through or the user had taken over, and false when there
    // was nothing to restore, the scroll failed or a newer restore replaced this one. The flag is
    // copied because this object may be gone after any wait.
    const std::shared_ptr<bool> alive = m_alive;
    const QString id = noteId.trimmed();
    if (id.isEmpty() || !m_services.view.isMounted()) {
        co_return false;
    }
    // The view may have moved to another note since the request; its caret and scroll must not
    // take this note's values.
    const QString bound = m_services.view.boundNoteId().trimmed();
    if (bound.isEmpty() || bound != id) {
        qCDebug(lcUiPersistence).noquote()
            << "[restore] skip reason=" + reason + " target=" + id + " bound=" + bound;
        co_return false;
    }
    // This restore takes over: one still waiting ends now and, when it resumes, leaves this
    // one's state alone.
    abandonScrollRestore();
    // Read after the call above, which raises the number. If an older restore holds 4 and this one
    // reads 5, the older one sees the mismatch when it resumes and stops.
    const quint64 generation = m_restoreGeneration;
    // Starts before the record is loaded, so a lifecycle change during the load cannot save the
    // top of the note as its place.
    if (reason == QLatin1String("app_restore")) {
        beginStartupLifecycleSuppress();
    }
    qCDebug(lcUiPersistence).noquote() << "[restore] start reason=" + reason + " noteId=" + id;
    // A user who clicks into the note while its saved place loads keeps their caret and focus.
    const bool focusedAtStart = m_services.view.hasFocus();
    const std::optional<EditorUiState> record =
        co_await resolveEditorUiStateForRestore(std::move(hint), id, reason);
    // The alive flag has to be tested first, because the generation is a member of this object.
    if (!*alive || generation != m_restoreGeneration) {
        co_return false;
    }
    // With a hardware keyboard always at hand, the note a launch resumes is where typing goes.
    const bool launchTakesKeyboard =
        reason == QLatin1String("app_restore") && !m_services.view.typesOnSoftKeyboard();
    if (!record) {
        qCDebug(lcUiPersistence).noquote() << "[restore] no savedUiState noteId=" + id;
        if (launchTakesKeyboard && !m_services.view.hasFocus())
            m_services.view.requestFocus();
        co_return false;
    }
    // The user clicked or typed into the note before its place arrived: the saved place would
    // move the caret and the view under their typing and take the keyboard away.
    if (m_services.view.userActedSinceLoad()) {
        clearStartupLifecycleSuppress();
        qCDebug(lcUiPersistence).noquote()
            << "[restore] skip (the user acted first: caret, view and focus kept) noteId=" + id;
        co_return true;
    }
    qCDebug(lcUiPersistence).noquote()
        << QStringLiteral("[restore] loaded savedUiState noteId=%1 topLine=%2 residual=%3 "
                          "cursor=%4 keyboard=%5")
               .arg(id,
                    record->topLineIndex ? QString::number(*record->topLineIndex)
                                         : QStringLiteral("null"),
                    QString::number(record->topLinePixelOffset, 'f', 1),
                    record->cursorOffset ? QString::number(*record->cursorOffset)
                                         : QStringLiteral("null"),
                    record->isKeyboardVisible
                        ? (*record->isKeyboardVisible ? QStringLiteral("true")
                                                      : QStringLiteral("false"))
                        : QStringLiteral("null"));
    // A record without a top line skips scrolling and still restores the caret.
    bool scrolled = true;
    if (record->topLineIndex) {
        scrolled = co_await restoreScrollPosition(
            generation, id, static_cast<int>(*record->topLineIndex), record->topLinePixelOffset);
    }
    if (!*alive || generation != m_restoreGeneration || !m_services.view.isMounted()) {
        co_return false;
    }
    // If a place below the top was not reached, the caret and focus are left alone as well, so
    // they do not pull the view somewhere else.
    if (record->topLineIndex &&
        (*record->topLineIndex > 0 || record->topLinePixelOffset > kTopTolerance) && !scrolled) {
        co_return false;
    }
    // Focus counts as the user's doing only if it arrived during the restore; focus held from the
    // start proves nothing by itself.
    const bool userTookFocus =
        (!focusedAtStart && m_services.view.hasFocus()) || m_services.view.userActedSinceLoad();
    if (record->cursorOffset && !userTookFocus) {
        // The text may be shorter than when the caret was saved: offset 500 in a text of length
        // 320 becomes 320.
        const qint64 clamped =
            std::clamp<qint64>(*record->cursorOffset, 0, m_services.view.textLength());
        m_services.view.setCollapsedSelection(static_cast<int>(clamped));
    }
    clearStartupLifecycleSuppress();
    if (userTookFocus) {
        qCDebug(lcUiPersistence).noquote()
            << "[restore] done (the user is typing: caret and focus kept) noteId=" + id;
        co_return true;
    }
    // Focus is taken only on launch, either because a hardware keyboard is at hand or because the
    // on-screen one was showing when the place was saved. An unset value counts as not showing.
    if (launchTakesKeyboard ||
        (reason == QLatin1String("app_restore") && record->isKeyboardVisible.value_or(false))) {
        m_services.view.requestFocus();
        m_services.view.showSoftKeyboard(true);
        qCDebug(lcUiPersistence).noquote() << "[restore] done noteId=" + id;
        co_return true;
    }
    // Only an on-screen keyboard is put away with the focus; a hardware keyboard stays where
    // the user or the host put it.
    if (m_services.view.typesOnSoftKeyboard()) {
        // Read before unfocus, which would otherwise hide whether there was a keyboard to put
        // away.
        const bool hadFocus = m_services.view.hasFocus();
        m_services.view.unfocus();
        if (hadFocus) {
            m_services.view.showSoftKeyboard(false);
        }
    }
    qCDebug(lcUiPersistence).noquote()
        << "[restore] done (keyboard not restored) noteId=" + id + " reason=" + reason;
    co_return true;
}

// Looks in the notifier's in-memory list. No mounted view, no notifier, no matching note, a note
// without a state and an exception all give the same empty answer, which sends the caller on to
// the store.
std::optional<EditorUiState>
NoteEditorUiPersistenceCoordinator::readEditorUiStateFromHolder(const QString& id) const
{
    if (!m_services.view.isMounted() || !m_services.recentNotes) {
        return std::nullopt;
    }
    try {
        const notes::RecentOpenedNotesNotifier* recent = m_services.recentNotes();
        if (!recent) {
            return std::nullopt;
        }
        for (const notes::RecentOpenedNote& note : recent->state()) {
            if (note.noteId == id) {
                return note.editorState;
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<std::optional<EditorUiState>>
NoteEditorUiPersistenceCoordinator::resolveEditorUiStateForRestore(
    std::optional<EditorUiState> hint, QString noteId, QString reason)
{
    // A hint wins without any lookup. Otherwise each round tries the in-memory list and then the
    // store.
    if (hint) {
        co_return hint;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const notes::RecentOpenedNotesRepository repository = m_services.repository;
    // The second round happens only for a launch restore, after the notifier has been refreshed;
    // other reasons stop after one.
    for (int round = 0; round < 2; ++round) {
        if (std::optional<EditorUiState> held = readEditorUiStateFromHolder(noteId)) {
            co_return held;
        }
        try {
            // Waiting first lets a write still under way reach the store before it is read.
            co_await notes::RecentOpenedNotesRepository::waitForPendingIo();
            const notes::RecentOpenedNoteList stored = co_await repository.load();
            for (const notes::RecentOpenedNote& note : stored) {
                if (note.noteId == noteId) {
                    if (note.editorState) {
                        co_return note.editorState;
                    }
                    break;
                }
            }
        } catch (...) {
            // A failed load is logged and treated like a missing record, so a launch restore still
            // gets its second round.
            platform::Logging::logFailure(lcUiPersistence(),
                                          "[restore] load from storage failed noteId=" + noteId,
                                          std::current_exception());
        }
        if (!*alive || round == 1 || reason != QLatin1String("app_restore") ||
            !m_services.view.isMounted() || !m_services.recentNotes) {
            break;
        }
        notes::RecentOpenedNotesNotifier* recent = m_services.recentNotes();
        if (!recent) {
            break;
        }
        co_await recent->refresh();
        // The next round reads members again, so it must not start once this object is gone.
        if (!*alive) {
            break;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> NoteEditorUiPersistenceCoordinator::restoreScrollPosition(quint64 generation,
                                                                            QString noteId,
                                                                            int line,
                                                                            double pixelOffset)
{
    if (line <= 0 && pixelOffset <= kTopTolerance) {
        clearPendingScrollRestore();
        co_return true;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_isRestoreInFlight = true;
    m_pendingRestoreNoteId = noteId;
    m_pendingRestoreLine = line;
    m_pendingRestorePixelOffset = pixelOffset;
    m_services.view.clearFirstLayoutReady();
    // The local copy shares its state with the member. It is the one awaited, so the wait still
    // ends properly after a newer restore has replaced the member or this object is gone.
    const platform::SharedCompletion loop;
    m_restoreLoop = loop;
    m_restorePasses = 0;
    m_services.view.setLayoutChangedCallback([this] { restoreAttempt(); });
    // The first attempt runs at once, since a view that is already laid out may report no further
    // change.
    restoreAttempt();
    co_await loop.waitIgnoringFailure();
    // A newer restore owns the pending place and the in-flight flag now.
    if (!*alive || generation != m_restoreGeneration) {
        co_return false;
    }
    const bool satisfied = isScrollRestoreSatisfied(line, pixelOffset);
    m_isRestoreInFlight = false;
    clearPendingScrollRestore();
    // Either proof is enough: the view is at the target now, or a pass committed this line and a
    // later layout shifted the pixels slightly.
    co_return satisfied || m_restoredTopLine == line;
}

// One pass of the restore, run once at the start and again on each layout change. A pass that had
// to scroll does not commit; it waits for the next layout, because line positions can change once
// new lines are laid out. Only a pass that finds the view already in place records the anchor.
void NoteEditorUiPersistenceCoordinator::restoreAttempt()
{
    if (!m_restoreLoop || m_restoreLoop->isFinished()) {
        return;
    }
    // The place was dropped (the scroll offset was reset): the restore ends instead of waiting
    // for ever.
    if (!m_pendingRestoreLine) {
        finishRestoreLoop();
        return;
    }
    ++m_restorePasses;
    NoteEditorViewPort& view = m_services.view;
    const int line = *m_pendingRestoreLine;
    const double pixelOffset = m_pendingRestorePixelOffset;
    // The last permitted pass ends the loop without committing, so a place that never settles
    // cannot keep the restore waiting.
    const bool giveUp = m_restorePasses >= kMaxRestorePasses;
    if (!view.isMounted() || view.boundNoteId().trimmed() != m_pendingRestoreNoteId ||
        !view.scrollPixels()) {
        finishRestoreLoop();
        return;
    }
    const std::optional<double> target = view.pixelOffsetForLine(line, pixelOffset);
    // No target means the line has no known position yet, so the next layout change tries again.
    if (!target) {
        if (giveUp) {
            finishRestoreLoop();
        }
        return;
    }
    // True means the view just jumped, and the new position still has to be checked by another
    // pass.
    if (applyScrollOffset(*target)) {
        if (giveUp) {
            finishRestoreLoop();
        }
        return;
    }
    // A line within the last screen can never come to the top: the view stops at its end.
    const bool heldAtEnd = *target > view.maxScrollExtent() + 0.5;
    const std::optional<int> first = view.firstVisibleLineIndex();
    // Example: with a target of 5000 and a scroll range ending at 4600, the view stops at 4600 and
    // shows an earlier line first. That is accepted, while a wrong first line anywhere else needs
    // another pass.
    if (first && *first != line && !heldAtEnd) {
        if (giveUp) {
            finishRestoreLoop();
        }
        return;
    }
    // Committed before finishing, because the waiting restore reads the restored line as soon as
    // it resumes.
    commitRestoredAnchor(line, pixelOffset);
    finishRestoreLoop();
}

// The callback goes first, so no layout change starts another pass for a loop that has ended. With
// no loop set, only the callback is cleared.
void NoteEditorUiPersistenceCoordinator::finishRestoreLoop()
{
    m_services.view.setLayoutChangedCallback({});
    if (m_restoreLoop) {
        m_restoreLoop->finish();
    }
}

bool NoteEditorUiPersistenceCoordinator::isScrollRestoreSatisfied(int line,
                                                                  double pixelOffset) const
{
    const NoteEditorViewPort& view = m_services.view;
    const std::optional<double> pixels = view.scrollPixels();
    const std::optional<double> target = view.pixelOffsetForLine(line, pixelOffset);
    if (!pixels || !target) {
        return false;
    }
    // Compared with the reachable position: a target of 5000 in a range of 4600 is satisfied at
    // 4599, which is 1 pixel off.
    const double clamped = std::clamp(*target, 0.0, std::max(0.0, view.maxScrollExtent()));
    return std::abs(*pixels - clamped) <= kTopTolerance;
}

// Answers true only if it made the view jump. No scroll position, or one within half a pixel of
// the target, answers false, which restoreAttempt takes as settled.
bool NoteEditorUiPersistenceCoordinator::applyScrollOffset(double target)
{
    NoteEditorViewPort& view = m_services.view;
    const std::optional<double> pixels = view.scrollPixels();
    if (!pixels) {
        return false;
    }
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires.
    const double clamped = std::clamp(target, 0.0, std::max(0.0, view.maxScrollExtent()));
    bool moved = false;
    if (std::abs(*pixels - clamped) > 0.5) {
        view.jumpTo(clamped);
        moved = true;
    }
    view.setLastScrollOffset(clamped);
    return moved;
}

// Opens the grace period, in which this place is defended against a view that falls back to the
// top. Clearing the pending place also ends the pending state, so saves follow the grace rules
// from here on.
void NoteEditorUiPersistenceCoordinator::commitRestoredAnchor(int line, double pixelOffset)
{
    if (line <= 0 && pixelOffset <= kTopTolerance) {
        return;
    }
    m_restoredTopLine = line;
    m_restoredTopLinePixelOffset = pixelOffset;
    m_services.view.setRememberedTopLineAnchor({line, pixelOffset});
    m_restoreGraceUntil = m_services.clock.currentMSecsSinceEpoch() + kRestoreGrace.count();
    clearPendingScrollRestore();
}

void NoteEditorUiPersistenceCoordinator::abandonScrollRestore()
{
    // Raised before the loop is finished, so that a restore resumed by it already sees that it has
    // been replaced.
    ++m_restoreGeneration;
    finishRestoreLoop();
    m_isRestoreInFlight = false;
    clearPendingScrollRestore();
}

void NoteEditorUiPersistenceCoordinator::clearPendingScrollRestore()
{
    // The in-flight flag is not touched here; the restore that set it, or abandonScrollRestore,
    // clears it.
    m_pendingRestoreNoteId.reset();
    m_pendingRestoreLine.reset();
    m_pendingRestorePixelOffset = 0;
}

// Puts the view back when something moved it during or shortly after a restore. While one is in
// flight, the pending place is the only one considered.
void NoteEditorUiPersistenceCoordinator::reapplyPendingScrollRestoreIfNeeded()
{
    NoteEditorViewPort& view = m_services.view;
    const std::optional<double> pixels = view.scrollPixels();
    if (!pixels) {
        return;
    }
    if (m_isRestoreInFlight && isScrollRestorePending()) {
        if (view.boundNoteId().trimmed() == m_pendingRestoreNoteId) {
            const std::optional<double> target =
                view.pixelOffsetForLine(*m_pendingRestoreLine, m_pendingRestorePixelOffset);
            if (target && std::abs(*target - *pixels) > kTopTolerance) {
                // The target here is not limited to the scroll range, so a line near the end can
                // pass the test repeatedly; applyScrollOffset limits it and does not jump if the
                // view is already at its end.
                applyScrollOffset(*target);
            }
        }
        return;
    }
    if (isInRestoreGracePeriod() && m_restoredTopLine.value_or(0) > 0) {
        const std::optional<double> target =
            view.pixelOffsetForLine(*m_restoredTopLine, m_restoredTopLinePixelOffset);
        // During the grace period only a view thrown back to the very top is corrected. With a
        // target of 2400, a view at 0 jumps back, while one at 300 is left alone because the user
        // may have scrolled there.
        if (target && std::abs(*target - *pixels) >= kTopTolerance && *pixels < 1) {
            applyScrollOffset(*target);
        }
    }
}

} // namespace mirt::editor
