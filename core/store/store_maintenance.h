#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace vesko::store {

class SqliteConnection;

// Keeps the work that grows with past saves off the save itself. Once saves pause (or every
// couple of seconds during a long burst) a background thread merges the search index's small
// segments, a few pages at a time under the write lock so a save never waits long, and copies
// the write-ahead log back into the database with a passive checkpoint on its own connection,
// which blocks neither readers nor the writer.
class StoreMaintenance final {
public:
    StoreMaintenance(const std::filesystem::path& file, std::mutex& writeMutex,
                     SqliteConnection& writer, bool durableCommits);
    ~StoreMaintenance();
    StoreMaintenance(const StoreMaintenance&) = delete;
    StoreMaintenance& operator=(const StoreMaintenance&) = delete;

    // A write transaction committed; maintenance follows once saves pause.
    void wrote();

private:
    void run();
    // True when the round's steps ran out before the merging did.
    bool mergeIndex();
    void checkpoint();

    std::mutex& m_writeMutex;
    SqliteConnection& m_writer;
    std::unique_ptr<SqliteConnection> m_checkpointer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_lastWrite;
    std::thread m_thread;
};

} // namespace vesko::store
