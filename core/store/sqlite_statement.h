/*
 * Declares an owning handle for one compiled SQLite statement. The bind functions return the
 * statement itself so calls can be chained, and the named forms look up the position and pass it
 * to the positional ones. Results are read by column from the row that step() last reached.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Forward declarations keep sqlite3.h out of every file that includes this header.
struct sqlite3;
struct sqlite3_stmt;

namespace vesko::store {

// One prepared statement. Values are only ever bound as parameters, never spliced into SQL.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    // A copy would finalize the same statement twice.
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::string_view value);
    // Without this overload a string literal would convert equally well to several parameter types
    // and the call would be ambiguous. The pointer must not be null.
    SqliteStatement& bind(int index, const char* value)
    {
        return bind(index, std::string_view(value));
    }
    SqliteStatement& bind(int index, const std::string& value)
    {
        return bind(index, std::string_view(value));
    }
    SqliteStatement& bind(int index, const std::optional<std::string>& value);
    SqliteStatement& bindNull(int index);
    SqliteStatement& bindBlob(int index, const std::vector<unsigned char>& value);
    SqliteStatement& bind(const char* name, std::int64_t value);
    SqliteStatement& bind(const char* name, std::string_view value);
    SqliteStatement& bind(const char* name, const std::optional<std::string>& value);
    SqliteStatement& bindNull(const char* name);

    // Advances to the next row; false when the statement is done.
    [[nodiscard]] bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    // Columns count from 0, unlike parameters. NULL reads as 0 here and as empty text in text();
    // the optional readers keep it apart.
    [[nodiscard]] std::int64_t int64(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::optional<std::string> optionalText(int column) const;
    [[nodiscard]] std::optional<std::int64_t> optionalInt64(int column) const;
    [[nodiscard]] std::vector<unsigned char> blob(int column) const;
    [[nodiscard]] bool isNull(int column) const;

private:
    [[nodiscard]] int parameterIndex(const char* name) const;
    void check(int rc) const;

    // Borrowed, never closed here; it must outlive the statement, which asks it for error
    // messages.
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace vesko::store
