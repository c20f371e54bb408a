#include "store/sqlite_connection.h"

#include "store/search_functions.h"
#include "store/sqlite_failure.h"
#include "store/store_error.h"

#include <sqlite3.h>

namespace vesko::store {

SqliteConnection::SqliteConnection(const std::filesystem::path& file, Access access,
                                   bool durableCommits)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (access == Access::ReadWrite ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        const std::string text =
            SqliteFailure::isDamage(rc)
                ? SqliteFailure::describe(m_db, rc, message)
                : "cannot open the notes database " + file.string() + ": " + message;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(text);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Writers wait for each other briefly instead of failing at once; readers never wait in WAL.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        exec("PRAGMA foreign_keys = ON");
        exec("PRAGMA temp_store = MEMORY");
        // Reading pages through a memory map spares a system call per page when a search
        // walks note texts; the cache keeps the list's indexes warm.
        exec("PRAGMA mmap_size = 268435456");
        exec("PRAGMA cache_size = -16384");
        exec(durableCommits ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        if (access == Access::ReadOnly) {
            exec("PRAGMA query_only = ON");
        }
        // The search index names its tokenizer: without it the index cannot even be opened.
        SearchFunctions::install(m_db);
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection()
{
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::exec(const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        // COMMIT is where a write-ahead log meets the disk: a full one fails here.
        throw StoreError(SqliteFailure::describe(m_db, rc, message));
    }
}

StatementLease SqliteConnection::prepare(const std::string& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        it = m_cache.emplace(sql, std::make_unique<SqliteStatement>(m_db, sql)).first;
    }
    return StatementLease(*it->second);
}

std::int64_t SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Kind kind)
    : m_connection(connection)
{
    // A write transaction takes the write lock up front, so it never fails half-way on a
    // lock upgrade; a read transaction gives one consistent snapshot for several queries.
    m_connection.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open) {
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteTransaction::commit()
{
    m_connection.exec("COMMIT");
    m_open = false;
}

} // namespace vesko::store
