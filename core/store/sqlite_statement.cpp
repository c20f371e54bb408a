/*
 * Wraps a prepared SQLite statement from compilation to finalization and turns SQLite result codes
 * into StoreError. Values are bound first, by position or by name, then step() or run() executes
 * the statement and the column readers copy values out of the current row. Before binding again
 * after stepping, call reset(), since SQLite refuses binds on a statement still in progress.
 */
#include "store/sqlite_statement.h"

#include "store/sqlite_failure.h"
#include "store/store_error.h"

#include <sqlite3.h>

namespace vesko::store {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db)
{
    // The length is passed explicitly because a string_view need not end in a null byte.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    // Preparing reads the schema: a damaged file may show first here.
    if (SqliteFailure::isDamage(rc)) {
        throw StoreError(SqliteFailure::describe(db, rc, sqlite3_errmsg(db)));
    }
    // Throwing here skips the destructor, but nothing leaks: SQLite leaves m_stmt null when
    // preparing fails.
    if (rc != SQLITE_OK) {
        throw StoreError("database statement failed to prepare: " +
                         std::string(sqlite3_errmsg(db)));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK) {
        throw StoreError("database error: " + std::string(sqlite3_errmsg(m_db)));
    }
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // away before step().
    check(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& value)
{
    return value ? bind(index, std::string_view(*value)) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const std::vector<unsigned char>& value)
{
    check(sqlite3_bind_blob64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT));
    return *this;
}

int SqliteStatement::parameterIndex(const char* name) const
{
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    // SQLite numbers parameters from 1 and answers 0 for an unknown name. The name includes its
    // prefix: in "VALUES (:id, :title)", ":title" gives 2.
    if (index == 0) {
        throw StoreError(std::string("database statement has no parameter ") + name);
    }
    return index;
}

SqliteStatement& SqliteStatement::bind(const char* name, std::int64_t value)
{
    return bind(parameterIndex(name), value);
}

SqliteStatement& SqliteStatement::bind(const char* name, std::string_view value)
{
    return bind(parameterIndex(name), value);
}

SqliteStatement& SqliteStatement::bind(const char* name, const std::optional<std::string>& value)
{
    return bind(parameterIndex(name), value);
}

SqliteStatement& SqliteStatement::bindNull(const char* name)
{
    return bindNull(parameterIndex(name));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The message is taken before the reset, which may replace the connection's error text. The
    // reset ends the failed execution but keeps the bindings.
    const std::string message = sqlite3_errmsg(m_db);
    const std::string text = SqliteFailure::describe(m_db, rc, message);
    sqlite3_reset(m_stmt);
    throw StoreError(text);
}

void SqliteStatement::run()
{
    // Any rows are stepped over and dropped; with two rows, step() answers true, true, then false.
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the old values; clearing them makes a parameter left unbound next
    // time NULL.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string SqliteStatement::text(int column) const
{
    // Fetch the text before its size: the fetch may convert the value, and the byte count must
    // describe the converted form. Using that count also keeps embedded null bytes.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (data == nullptr) {
        return {};
    }
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::optional<std::string> SqliteStatement::optionalText(int column) const
{
    // The type is checked before reading, because a conversion by text() can leave the column type
    // undefined.
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::optional<std::int64_t> SqliteStatement::optionalInt64(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return int64(column);
}

std::vector<unsigned char> SqliteStatement::blob(int column) const
{
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty.
    if (data == nullptr || size <= 0) {
        return {};
    }
    return std::vector<unsigned char>(data, data + size);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace vesko::store
