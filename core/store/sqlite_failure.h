#pragma once

#include <string>

struct sqlite3;

namespace vesko::store {

// The store's text for a failed SQLite call. A disk that is full or cannot be written says so
// in words a user can act on, whether SQLite saw the failure as "full" or as an I/O error (a
// file size limit, a quota, a failing device); a damaged file is named in the form the
// application recognises (vesko/wire/damaged_database.h); anything else names the database's
// message.
class SqliteFailure final {
public:
    // `message`: SQLite's own text for the failure (sqlite3_errmsg or the exec error).
    [[nodiscard]] static std::string describe(sqlite3* db, int rc, const std::string& message);
    // Whether `rc` says the file itself is damaged or is no database at all.
    [[nodiscard]] static bool isDamage(int rc);
};

} // namespace vesko::store
