/*
 * Stores undelivered payloads as rows of one SQLite table and hands them back in id order. Every
 * operation first passes through ensureOpen(), which opens the connection and creates the schema
 * when needed, and refuses to work after close(). SQLite errors are turned into
 * PersistedQueueError by fail(). Row times come from the injected clock, which also sets the
 * cutoff for expiry.
 */
#include "analytics/persisted_queue.h"

#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>

namespace mirt::analytics {

namespace {

// Finalizes a prepared statement on every way out of a scope, exceptions included.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace

// A maximum of zero or less becomes 1, so insert() never computes a negative number of rows to
// keep.
PersistedQueue::PersistedQueue(QString databasePath, const platform::Clock& clock, int maxSize)
    : m_path(std::move(databasePath)), m_clock(clock), m_maxSize(maxSize > 0 ? maxSize : 1)
{}

PersistedQueue::~PersistedQueue()
{
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
    }
}

// Reads the connection's latest error, so it has to run before another SQLite call replaces that
// message.
void PersistedQueue::fail(const char* what) const
{
    const char* reason = m_db != nullptr ? sqlite3_errmsg(m_db) : "no database";
    throw PersistedQueueError(std::string(what) + ": " + reason);
}

void PersistedQueue::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(sql);
    }
}

void PersistedQueue::ensureOpen()
{
    if (m_closed) {
        throw PersistedQueueError("PersistedQueue used after close");
    }
    if (m_db != nullptr) {
        return;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        throw PersistedQueueError("cannot create the folder of " + m_path.toStdString());
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(m_path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when opening fails. It is kept before the check so
    // that fail() can read its message and the outer catch can close it.
    m_db = db;
    try {
        if (opened != SQLITE_OK) {
            fail("open");
        }
        // Waits up to 1000 ms for a lock held by another connection before an operation fails as
        // busy.
        sqlite3_busy_timeout(m_db, 1000);
        Statement version;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK) {
            fail("read version");
        }
        version.reset(raw);
        const int current =
            sqlite3_step(version.get()) == SQLITE_ROW ? sqlite3_column_int(version.get(), 0) : 0;
        version.reset();
        // A new database file has user_version 0, which is below 1, so the schema is created.
        // Table, index and version are committed together: after a failure none of them remains
        // and the next opening can start over.
        if (current < kSchemaVersion) {
            exec("BEGIN IMMEDIATE");
            try {
                exec("CREATE TABLE queued_events(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "payload TEXT NOT NULL, created_at INTEGER NOT NULL)");
                exec("CREATE INDEX idx_created_at ON queued_events(created_at)");
                exec("PRAGMA user_version = 1");
                exec("COMMIT");
            } catch (...) {
                // Calls SQLite directly instead of exec(), because a failing rollback must not
                // replace the error being rethrown.
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

void PersistedQueue::insert(const QString& payload)
{
    ensureOpen();
    // IMMEDIATE takes the write lock before counting, so no other connection can add or remove
    // rows between the count, the trim and the insert.
    exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM queued_events", -1, &raw, nullptr) !=
            SQLITE_OK) {
            fail("count");
        }
        Statement count(raw);
        const qint64 rows =
            sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
        count.reset();
        // Leaves room for the new row. With a maximum of 500 and 500 rows stored, keep is 499 and
        // the one oldest row goes; with 503 rows, four go.
        const qint64 keep = m_maxSize - 1;
        if (rows > keep) {
            if (sqlite3_prepare_v2(m_db,
                                   "DELETE FROM queued_events WHERE id IN (SELECT id FROM "
                                   "queued_events ORDER BY id ASC LIMIT ?)",
                                   -1, &raw, nullptr) != SQLITE_OK) {
                fail("trim");
            }
            Statement trim(raw);
            sqlite3_bind_int64(trim.get(), 1, rows - keep);
            if (sqlite3_step(trim.get()) != SQLITE_DONE) {
                fail("trim");
            }
        }
        if (sqlite3_prepare_v2(m_db, "INSERT INTO queued_events(payload, created_at) VALUES(?, ?)",
                               -1, &raw, nullptr) != SQLITE_OK) {
            fail("insert");
        }
        Statement insert(raw);
        const QByteArray text = payload.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(insert.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 2, m_clock.currentMSecsSinceEpoch());
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            fail("insert");
        }
        insert.reset();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QList<QueuedEvent> PersistedQueue::getAll()
{
    ensureOpen();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT id, payload, created_at FROM queued_events ORDER BY id ASC", -1,
                           &raw, nullptr) != SQLITE_OK) {
        fail("read");
    }
    Statement rows(raw);
    QList<QueuedEvent> events;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        QueuedEvent event;
        // SQLite can hold a value of another type than the column declares, so each one is checked
        // before it is read. An id that is not an integer stays unset.
        if (sqlite3_column_type(rows.get(), 0) == SQLITE_INTEGER) {
            event.id = sqlite3_column_int64(rows.get(), 0);
        }
        if (sqlite3_column_type(rows.get(), 1) == SQLITE_TEXT) {
            event.payload =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1)),
                                  sqlite3_column_bytes(rows.get(), 1));
        }
        // The current time is the fallback for a value that is neither an integer nor numeric
        // text, so such a row is handed out as just queued. The text " 1700 " is read as 1700.
        event.createdAtMs = m_clock.currentMSecsSinceEpoch();
        if (sqlite3_column_type(rows.get(), 2) == SQLITE_INTEGER) {
            event.createdAtMs = sqlite3_column_int64(rows.get(), 2);
        } else if (sqlite3_column_type(rows.get(), 2) == SQLITE_TEXT) {
            bool ok = false;
            const qint64 parsed =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 2)))
                    .trimmed()
                    .toLongLong(&ok);
            if (ok) {
                event.createdAtMs = parsed;
            }
        }
        events.append(std::move(event));
    }
    // The loop ends at any result other than a row. Only SQLITE_DONE means the end was reached;
    // anything else raises instead of returning a shortened list.
    if (step != SQLITE_DONE) {
        fail("read");
    }
    return events;
}

int PersistedQueue::length()
{
    ensureOpen();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM queued_events", -1, &raw, nullptr) !=
        SQLITE_OK) {
        fail("count");
    }
    Statement count(raw);
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
}

// An id without a row is no error: the DELETE then simply matches nothing.
void PersistedQueue::remove(qint64 id)
{
    ensureOpen();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM queued_events WHERE id = ?", -1, &raw, nullptr) !=
        SQLITE_OK) {
        fail("delete");
    }
    Statement statement(raw);
    sqlite3_bind_int64(statement.get(), 1, id);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail("delete");
    }
}

int PersistedQueue::deleteExpired(std::chrono::milliseconds maxAge)
{
    ensureOpen();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM queued_events WHERE created_at < ?", -1, &raw,
                           nullptr) != SQLITE_OK) {
        fail("expire");
    }
    Statement statement(raw);
    // The comparison is strict: at time 10000 with a maxAge of 4000 the cutoff is 6000, so a row
    // from 5999 goes and one from 6000 stays.
    sqlite3_bind_int64(statement.get(), 1, m_clock.currentMSecsSinceEpoch() - maxAge.count());
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail("expire");
    }
    return sqlite3_changes(m_db);
}

void PersistedQueue::close()
{
    if (m_closed) {
        return;
    }
    // Set even when the database was never opened, so a later operation raises instead of opening
    // it.
    m_closed = true;
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

} // namespace mirt::analytics
