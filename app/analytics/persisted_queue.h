#pragma once

#include "analytics/queued_event.h"

#include <QList>
#include <QString>
#include <chrono>
#include <stdexcept>

struct sqlite3;

namespace mirt::platform {
class Clock;
}

namespace mirt::analytics {

// Raised when the queue's database cannot be opened, read or written.
class PersistedQueueError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Events that could not be delivered, in a small SQLite database, oldest first. Bounded: a
// new row beyond the maximum pushes out the oldest. The database opens at the first
// operation (a failed opening is tried again at the next) and stays open until close().
// Interface thread only; each operation is one short local statement.
class PersistedQueue final {
public:
    static constexpr const char* kFileName = "umami_queue.db";
    static constexpr int kSchemaVersion = 1;

    PersistedQueue(QString databasePath, const platform::Clock& clock,
                   int maxSize = kDefaultMaxSize);
    ~PersistedQueue();
    PersistedQueue(const PersistedQueue&) = delete;
    PersistedQueue& operator=(const PersistedQueue&) = delete;

    [[nodiscard]] const QString& databasePath() const { return m_path; }

    void insert(const QString& payload);
    // Every row, ascending id.
    [[nodiscard]] QList<QueuedEvent> getAll();
    [[nodiscard]] int length();
    void remove(qint64 id);
    // Removes the rows queued longer ago than maxAge; answers how many.
    int deleteExpired(std::chrono::milliseconds maxAge);
    // Once; later operations raise.
    void close();

private:
    static constexpr int kDefaultMaxSize = 500;

    void ensureOpen();
    void exec(const char* sql);
    [[noreturn]] void fail(const char* what) const;

    QString m_path;
    const platform::Clock& m_clock;
    int m_maxSize;
    sqlite3* m_db = nullptr;
    bool m_closed = false;
};

} // namespace mirt::analytics
