/*
 * Reads and changes the JSON file of recently opened notes, one job at a time on the shared I/O
 * chain. A change loads the current root's list, edits it in memory, writes it back together with
 * the other roots' entries and answers the new list. The file helpers take no lock: running inside
 * a chain job is what keeps one load, edit and save from mixing with another. Each job works on
 * its own copy of the environment and arguments, so it does not reach back into the repository
 * object.
 */
#include "notes/recent_opened_notes_repository.h"

#include "notes/recent_notes_io_chain.h"
#include "notes/recent_opened_notes_file.h"
#include "platform/atomic_file.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcRecentNotes, "mirt.notes.recent")

namespace mirt::notes {

namespace {

// Everything below runs on the chain's worker thread.

void logError(const QString& prefix, const std::exception_ptr& error)
{
    qCCritical(lcRecentNotes).noquote() << prefix + platform::Logging::describe(error);
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return file.readAll();
}

// Replaces the file's content all at once: a crash or a full disk leaves the old text or the
// new one.
void writeWhole(const QString& path, const QByteArray& text)
{
    // writeFileAtomically reports failure as a text and success as an empty one; the text becomes
    // an exception here so that callers have a single failure path.
    if (const QString error = platform::writeFileAtomically(path, text); !error.isEmpty()) {
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 error.toStdString());
    }
}

// The list file; a missing one is first filled from the older location when that exists.
QString resolveStorageFile(const RecentNotesEnvironment& environment)
{
    const QString file = environment.storageFile();
    // Once the list file exists, the older location is not looked at again, so its content cannot
    // replace newer entries.
    if (QFileInfo::exists(file)) {
        return file;
    }
    try {
        const QString legacy = environment.legacyFile();
        if (QFileInfo::exists(legacy)) {
            writeWhole(file, readWhole(legacy));
        }
    } catch (...) {
        // A failed copy is only logged. The path is still returned, and if the file is still
        // missing the load then gives an empty list.
        logError({}, std::current_exception());
    }
    return file;
}

// The list of the current documents root; the file also keeps other roots' entries.
RecentOpenedNotesFile::RootedList loadRootedUnlocked(const RecentNotesEnvironment& environment)
{
    // Unlike loadUnlocked, this lets a read failure through, and saveUnlocked depends on that.
    const QString file = resolveStorageFile(environment);
    if (!QFileInfo::exists(file)) {
        return {};
    }
    return RecentOpenedNotesFile::decodeForRoot(readWhole(file), environment.documentsRootKey());
}

RecentOpenedNoteList loadUnlocked(const RecentNotesEnvironment& environment)
{
    // For callers that want a list in any case: a failure is logged and reads as an empty list.
    try {
        return loadRootedUnlocked(environment).own;
    } catch (...) {
        logError({}, std::current_exception());
        return {};
    }
}

void saveUnlocked(const RecentNotesEnvironment& environment, const RecentOpenedNoteList& notes)
{
    try {
        const QString file = resolveStorageFile(environment);
        // The file is read again for the other roots' entries, which the caller's list does not
        // hold. If that read throws, nothing is written, so an unreadable file is not replaced by
        // a list that lacks them.
        const RecentOpenedNotesFile::RootedList current = loadRootedUnlocked(environment);
        writeWhole(file, RecentOpenedNotesFile::encodeForRoot(
                             notes, environment.documentsRootKey(), current.others));
    } catch (...) {
        logError({}, std::current_exception());
        // Thrown on after logging, so that the operation answers what the file holds and not the
        // list it failed to store.
        throw;
    }
}

RecentOpenedNoteList prependAndDedup(const RecentOpenedNote& entry,
                                     const RecentOpenedNoteList& notes)
{
    // The new entry goes first and every older entry with its id is dropped: B put before A, B, C
    // gives B, A, C.
    RecentOpenedNoteList result{entry};
    for (const RecentOpenedNote& note : notes) {
        if (note.noteId != entry.noteId) {
            result.append(note);
        }
    }
    // With 100 other notes listed the result has 101 entries and the last one falls off. The check
    // matters because resize would fill a shorter list with default entries.
    if (result.size() > RecentOpenedNotesRepository::kMaxEntries) {
        result.resize(RecentOpenedNotesRepository::kMaxEntries);
    }
    return result;
}

} // namespace

RecentOpenedNotesRepository::RecentOpenedNotesRepository(RecentNotesEnvironment environment)
    : m_environment(std::move(environment))
{}

QCoro::Task<RecentOpenedNoteList> RecentOpenedNotesRepository::load() const
{
    co_return co_await RecentNotesIoChain::run(
        [environment = m_environment] { return loadUnlocked(environment); });
}

QCoro::Task<RecentOpenedNoteList>
RecentOpenedNotesRepository::recordOpened(QString noteId, QString titleSnapshot) const
{
    if (noteId.trimmed().isEmpty()) {
        co_return co_await load();
    }
    // Taken before the job is queued, so the entry carries the time of the call and not the time
    // the chain got round to it.
    const qint64 openedAtMs = m_environment.now();
    co_return co_await RecentNotesIoChain::run([environment = m_environment, noteId,
                                                titleSnapshot, openedAtMs] {
        try {
            const RecentOpenedNoteList notes = loadUnlocked(environment);
            // The old entry is looked up first because prependAndDedup drops it, and its view
            // state would go with it. A note that was not listed starts with none.
            const auto previous =
                std::find_if(notes.begin(), notes.end(),
                             [&](const RecentOpenedNote& note) { return note.noteId == noteId; });
            const RecentOpenedNote entry{
                noteId, titleSnapshot, openedAtMs,
                previous == notes.end() ? std::nullopt : previous->editorState};
            RecentOpenedNoteList next = prependAndDedup(entry, notes);
            saveUnlocked(environment, next);
            return next;
        } catch (...) {
            logError(QStringLiteral("记录最近打开笔记失败: ") + noteId + QLatin1Char(' '),
                     std::current_exception());
            // Reads the file afresh, so the caller gets the stored list without the change that
            // failed.
            return loadUnlocked(environment);
        }
    });
}

QCoro::Task<RecentOpenedNoteList>
RecentOpenedNotesRepository::updateEditorState(EditorUiState editorState, QString noteId,
                                               QString titleSnapshot) const
{
    const QString id = noteId.trimmed();
    if (id.isEmpty()) {
        co_return co_await load();
    }
    co_return co_await RecentNotesIoChain::run([environment = m_environment, editorState, id,
                                                titleSnapshot] {
        try {
            RecentOpenedNoteList notes = loadUnlocked(environment);
            const bool listed = std::any_of(notes.begin(), notes.end(), [&](const auto& note) {
                return note.noteId == id;
            });
            if (!listed) {
                // The result is built as a separate list, so notes can be both the argument and
                // the target.
                notes = prependAndDedup({id, titleSnapshot, environment.now(), editorState},
                                        notes);
            } else {
                // Entries are changed in place: saving the view state does not move a note to the
                // front or alter its opening time. There is no break, so duplicates of the id are
                // updated too.
                for (RecentOpenedNote& note : notes) {
                    if (note.noteId == id) {
                        note.editorState = editorState;
                        note.titleSnapshot = titleSnapshot.trimmed();
                    }
                }
            }
            saveUnlocked(environment, notes);
            return notes;
        } catch (...) {
            logError(QStringLiteral("更新 editorState 失败: ") + id + QLatin1Char(' '),
                     std::current_exception());
            return loadUnlocked(environment);
        }
    });
}

QCoro::Task<RecentOpenedNoteList> RecentOpenedNotesRepository::removeAll(QStringList noteIds) const
{
    // Ids are trimmed and blank ones skipped: " a ", "" and "b" leave "a" and "b". If none is
    // left, the file is only read, not rewritten.
    QStringList ids;
    for (const QString& noteId : noteIds) {
        if (const QString id = noteId.trimmed(); !id.isEmpty()) {
            ids << id;
        }
    }
    if (ids.isEmpty()) {
        co_return co_await load();
    }
    co_return co_await RecentNotesIoChain::run([environment = m_environment, ids] {
        try {
            RecentOpenedNoteList notes = loadUnlocked(environment);
            notes.removeIf([&](const RecentOpenedNote& note) { return ids.contains(note.noteId); });
            saveUnlocked(environment, notes);
            return notes;
        } catch (...) {
            logError(QStringLiteral("移除最近打开笔记失败: {") + ids.join(QStringLiteral(", ")) +
                         QStringLiteral("} "),
                     std::current_exception());
            return loadUnlocked(environment);
        }
    });
}

QCoro::Task<void> RecentOpenedNotesRepository::clear() const
{
    co_await RecentNotesIoChain::run([environment = m_environment] {
        try {
            // Empties only the current root's list; saveUnlocked carries the other roots' entries
            // over.
            saveUnlocked(environment, {});
        } catch (...) {
            // The failure ends here, so the caller's await completes normally either way.
            logError({}, std::current_exception());
        }
        return true;
    });
}

QCoro::Task<void> RecentOpenedNotesRepository::waitForPendingIo()
{
    co_await RecentNotesIoChain::waitForPendingIo();
}

} // namespace mirt::notes
