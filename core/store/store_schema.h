#pragma once

namespace vesko::store {

class SqliteConnection;

// The notes database's schema and the migrations that bring an older file up to date.
// PRAGMA user_version holds the schema version; each migration runs in its own transaction.
class StoreSchema final {
public:
    static constexpr int kCurrentVersion = 6;

    // Migrates the file up to `targetVersion` (tests build older files this way).
    // Refuses a file from a newer application or one that is not a notes database.
    static void migrate(SqliteConnection& connection, int targetVersion = kCurrentVersion);
    [[nodiscard]] static int version(SqliteConnection& connection);
};

} // namespace vesko::store
