#pragma once

#include "store/sqlite_statement.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace vesko::store {

class SqliteConnection;

// A cached statement lent out for one use; it is reset (and its read lock released) on return.
class StatementLease final {
public:
    explicit StatementLease(SqliteStatement& statement) : m_statement(&statement) {}
    ~StatementLease() { m_statement->reset(); }
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

    SqliteStatement* operator->() const { return m_statement; }
    SqliteStatement& operator*() const { return *m_statement; }

private:
    SqliteStatement* m_statement;
};

// One SQLite connection with its own statement cache. Used by one thread at a time.
class SqliteConnection final {
public:
    enum class Access { ReadWrite, ReadOnly };

    SqliteConnection(const std::filesystem::path& file, Access access, bool durableCommits);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs fixed SQL without parameters (schema and pragmas only).
    void exec(const std::string& sql);
    // A statement from this connection's cache, prepared on first use.
    [[nodiscard]] StatementLease prepare(const std::string& sql);
    [[nodiscard]] std::int64_t lastInsertRowId() const;
    [[nodiscard]] int changes() const;
    [[nodiscard]] sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_cache;
};

// A transaction that rolls back unless committed, so no operation is ever half-written.
class SqliteTransaction final {
public:
    enum class Kind { Read, Write };
    SqliteTransaction(SqliteConnection& connection, Kind kind);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& m_connection;
    bool m_open = true;
};

} // namespace vesko::store
