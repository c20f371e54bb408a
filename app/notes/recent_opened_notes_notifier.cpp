/*
 * Publishes the recently opened notes by passing what the repository answers to setState. Each
 * operation is a coroutine that suspends on file work and may resume after the notifier is gone.
 * The QPointer taken before the await is therefore tested before any member is touched again.
 */
#include "notes/recent_opened_notes_notifier.h"

#include "platform/deferred.h"
#include "platform/logging.h"

#include <QPointer>

MIRT_LOGGING_CATEGORY(lcRecentNotesHolder, "mirt.notes.recent")

namespace mirt::notes {

namespace {

// Must be called inside a catch handler, since the text comes from std::current_exception().
void logError(const QString& prefix)
{
    qCCritical(lcRecentNotesHolder).noquote()
        << prefix + platform::Logging::describe(std::current_exception());
}

} // namespace

RecentOpenedNotesNotifier::RecentOpenedNotesNotifier(RecentNotesEnvironment environment)
    : m_repository(std::move(environment))
{
    platform::defer(this, [this] { (void)loadFromStorage(); });
}

QCoro::Task<void> RecentOpenedNotesNotifier::loadFromStorage()
{
    QPointer self(this);
    RecentOpenedNoteList notes;
    try {
        notes = co_await m_repository.load();
    } catch (...) {
        logError({});
    }
    // Stands after the try, so a failed load still sets a list: the empty one that notes was made
    // with.
    if (self) {
        setState(std::move(notes));
    }
}

QCoro::Task<void> RecentOpenedNotesNotifier::refresh()
{
    co_await loadFromStorage();
}

QCoro::Task<void> RecentOpenedNotesNotifier::recordOpened(QString noteId, QString titleSnapshot)
{
    QPointer self(this);
    try {
        // noteId is copied while the title is moved, because the catch below still needs the id
        // for its log line.
        RecentOpenedNoteList notes =
            co_await m_repository.recordOpened(noteId, std::move(titleSnapshot));
        if (self) {
            setState(std::move(notes));
        }
    } catch (...) {
        logError(QStringLiteral("recordOpened 失败: ") + noteId + QLatin1Char(' '));
    }
}

QCoro::Task<void> RecentOpenedNotesNotifier::removeAll(QStringList noteIds)
{
    QPointer self(this);
    try {
        RecentOpenedNoteList notes = co_await m_repository.removeAll(noteIds);
        if (self) {
            setState(std::move(notes));
        }
    } catch (...) {
        logError(QStringLiteral("removeAll 失败: ") + noteIds.join(QStringLiteral(", ")) +
                 QLatin1Char(' '));
    }
}

QCoro::Task<void> RecentOpenedNotesNotifier::clear()
{
    QPointer self(this);
    try {
        co_await m_repository.clear();
        if (self) {
            // The repository's clear answers no list, so the empty one is set here.
            setState({});
        }
    } catch (...) {
        logError({});
    }
}

} // namespace mirt::notes
