/*
 * Parks a request in m_pending and starts it when notifyReadinessChanged() finds the conditions
 * met. schedule() keeps a copy of the request and waits on its completion, while cancel() or
 * fulfil() sets the shared result and then finishes it.
 */
#include "editor/note_editor_ui_restore_scheduler.h"

namespace mirt::editor {

NoteEditorUiRestoreScheduler::NoteEditorUiRestoreScheduler(Services services)
    : m_services(std::move(services))
{}

NoteEditorUiRestoreScheduler::~NoteEditorUiRestoreScheduler()
{
    *m_alive = false;
    cancel();
}

QCoro::Task<bool> NoteEditorUiRestoreScheduler::schedule(QString noteId, QString reason)
{
    const QString id = noteId.trimmed();
    if (id.isEmpty()) {
        co_return false;
    }
    cancel();
    Pending pending{id, std::move(reason), platform::SharedCompletion(),
                    std::make_shared<bool>(false)};
    // The copy shares the result pointer, so the answer still reaches this coroutine after
    // m_pending is moved out or dropped.
    const Pending mine = pending;
    m_pending = std::move(pending);
    notifyReadinessChanged();
    co_await mine.done.wait();
    co_return *mine.result;
}

void NoteEditorUiRestoreScheduler::cancel()
{
    if (m_pending) {
        // Emptied before finish(), so code that runs from there finds no stale request.
        Pending dropped = std::move(*m_pending);
        m_pending.reset();
        *dropped.result = false;
        dropped.done.finish();
    }
}

void NoteEditorUiRestoreScheduler::notifyReadinessChanged()
{
    // A request arriving during a running restore stays parked; fulfil() calls here again at its
    // end.
    if (m_isFulfilling || !m_pending || !m_services.isMounted()) {
        return;
    }
    const QString bound = m_services.boundNoteId().trimmed();
    if (bound.isEmpty() || bound != m_pending->noteId ||
        !m_services.isNoteStateReady(m_pending->noteId) || !m_services.isScrollLayoutReady()) {
        return;
    }
    Pending taken = std::move(*m_pending);
    m_pending.reset();
    (void)fulfil(std::move(taken));
}

QCoro::Task<void> NoteEditorUiRestoreScheduler::fulfil(Pending pending)
{
    // Held locally because the scheduler may be destroyed during the await; members are touched
    // again only after checking it.
    const std::shared_ptr<bool> alive = m_alive;
    m_isFulfilling = true;
    std::exception_ptr failure;
    try {
        *pending.result = co_await m_services.restore(pending.noteId, pending.reason);
    } catch (...) {
        failure = std::current_exception();
    }
    pending.done.finish(failure);
    if (!*alive) {
        co_return;
    }
    m_isFulfilling = false;
    notifyReadinessChanged();
}

} // namespace mirt::editor
