#include "store/store_maintenance.h"

#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <QLoggingCategory>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcStoreMaintenance, "vesko.core.store")

namespace vesko::store {

namespace {

// Saves closer together than this count as one burst.
constexpr auto kQuiet = std::chrono::milliseconds(250);
// A burst that never pauses still gets its maintenance this often.
constexpr auto kLongestDelay = std::chrono::seconds(2);
// Pages one merge step may write: a save arriving meanwhile waits about a millisecond.
constexpr int kMergePages = 16;
// Steps per round; a round that did not finish is followed by another.
constexpr int kMergeSteps = 256;
constexpr auto kBetweenSteps = std::chrono::milliseconds(1);
// A rest of the log small enough (about 4 MB) to copy while saves are held back.
constexpr int kHeldBackFrames = 1000;
constexpr int kPassesWhileSaving = 2;
// A log past this (about 64 MB) is restarted once copied.
constexpr int kLargeLogFrames = 16384;

} // namespace

StoreMaintenance::StoreMaintenance(const std::filesystem::path& file, std::mutex& writeMutex,
                                   SqliteConnection& writer, bool durableCommits)
    : m_writeMutex(writeMutex), m_writer(writer),
      m_checkpointer(std::make_unique<SqliteConnection>(
          file, SqliteConnection::Access::ReadWrite, durableCommits))
{
    m_checkpointer->exec("PRAGMA wal_autocheckpoint = 0");
    m_checkpointer->exec("PRAGMA journal_size_limit = 67108864");
    m_thread = std::thread([this] { run(); });
}

StoreMaintenance::~StoreMaintenance()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StoreMaintenance::wrote()
{
    std::lock_guard lock(m_mutex);
    m_lastWrite = std::chrono::steady_clock::now();
    if (!m_pending) {
        m_pending = true;
        m_wake.notify_all();
    }
}

void StoreMaintenance::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending; });
        const auto first = std::chrono::steady_clock::now();
        for (;;) {
            const auto due = std::min(m_lastWrite + kQuiet, first + kLongestDelay);
            if (m_stopping || std::chrono::steady_clock::now() >= due) {
                break;
            }
            m_wake.wait_until(lock, due);
        }
        if (m_stopping) {
            return;
        }
        m_pending = false;
        lock.unlock();
        bool moreToMerge = false;
        try {
            checkpoint();
            moreToMerge = mergeIndex();
        } catch (const std::exception& failure) {
            // The next pause tries again; saves and searches work without it.
            qCWarning(lcStoreMaintenance) << "store maintenance failed:" << failure.what();
        }
        lock.lock();
        if (moreToMerge && !m_pending) {
            // A large import leaves many segments: keep merging while the user is idle.
            m_pending = true;
            m_lastWrite = std::chrono::steady_clock::now();
        }
    }
}

bool StoreMaintenance::mergeIndex()
{
    for (int step = 0; step < kMergeSteps; ++step) {
        {
            std::lock_guard stopping(m_mutex);
            if (m_stopping) {
                return false;
            }
        }
        {
            // A save (or an import) that holds the lock goes first; the next pause resumes.
            std::unique_lock write(m_writeMutex, std::try_to_lock);
            if (!write.owns_lock()) {
                return true;
            }
            const sqlite3_int64 before = sqlite3_total_changes64(m_writer.handle());
            SqliteTransaction transaction(m_writer, SqliteTransaction::Kind::Write);
            m_writer.exec("INSERT INTO note_fts(note_fts, rank) VALUES ('merge', " +
                          std::to_string(kMergePages) + ")");
            transaction.commit();
            // Fewer than two changes: nothing was left to merge.
            if (sqlite3_total_changes64(m_writer.handle()) - before < 2) {
                return false;
            }
        }
        // A save that waits for the lock gets it before the next step.
        std::this_thread::sleep_for(kBetweenSteps);
    }
    return true;
}

void StoreMaintenance::checkpoint()
{
    // The copying happens while saves go on; a second pass copies what the saves added during
    // the first. A last pass with saves held back copies the rest, so the log is wholly copied
    // and the next save starts it over (cut back to the size limit). A log grown large in a
    // long burst (an import) is restarted outright, waiting briefly for readers, since passive
    // passes alone did not bring it back.
    int logFrames = 0;
    for (int pass = 0; pass < kPassesWhileSaving; ++pass) {
        int copiedFrames = 0;
        const int rc = sqlite3_wal_checkpoint_v2(m_checkpointer->handle(), nullptr,
                                                 SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                                 &copiedFrames);
        if (rc != SQLITE_OK) {
            break; // busy while saves run: the pass below, with saves held back, does it
        }
        if (copiedFrames >= logFrames) {
            return;
        }
        if (logFrames - copiedFrames <= kHeldBackFrames) {
            break;
        }
    }
    std::lock_guard write(m_writeMutex);
    (void)sqlite3_wal_checkpoint_v2(
        m_checkpointer->handle(), nullptr,
        logFrames > kLargeLogFrames ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
        nullptr, nullptr);
}

} // namespace vesko::store
