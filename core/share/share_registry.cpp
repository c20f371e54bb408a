/*
 * Keeps one SQLite row for each shared note, looked up by the note's id. Each find, put or remove
 * opens its own connection through openShares(), which first makes sure the table exists, then
 * runs a single statement and drops the connection on return. The object itself holds only the
 * file's path.
 */
#include "share/share_registry.h"

#include "store/sqlite_connection.h"

#include <memory>
#include <mutex>

namespace vesko::share {

using store::SqliteConnection;

namespace {

constexpr const char* kNoteShareSchema = R"sql(
CREATE TABLE IF NOT EXISTS note_share (
    note_id TEXT PRIMARY KEY NOT NULL,
    service_url TEXT NOT NULL,
    share_id TEXT NOT NULL,
    share_url TEXT NOT NULL,
    manage_key TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
)sql";

// Share work is rare and each call is short: one connection per call.
std::unique_ptr<SqliteConnection> openShares(const std::filesystem::path& file)
{
    auto connection = std::make_unique<SqliteConnection>(file, SqliteConnection::Access::ReadWrite,
                                                         true);
    // One lock for the whole process, held only while the table is created; the statements that
    // follow run outside it.
    static std::mutex schemaMutex;
    const std::lock_guard lock(schemaMutex);
    connection->exec(kNoteShareSchema);
    return connection;
}

} // namespace

ShareRegistry::ShareRegistry(std::filesystem::path databaseFile) : m_file(std::move(databaseFile))
{
}

std::optional<ShareRecord> ShareRegistry::find(const std::string& noteId) const
{
    auto db = openShares(m_file);
    auto statement = db->prepare("SELECT note_id, service_url, share_id, share_url, manage_key, "
                                 "created_at, updated_at FROM note_share WHERE note_id = ?1");
    statement->bind(1, noteId);
    if (!statement->step()) {
        return std::nullopt;
    }
    ShareRecord record;
    // Columns count from 0, unlike bound parameters, which count from 1; the order must match the
    // SELECT list.
    record.noteId = statement->text(0);
    record.serviceUrl = statement->text(1);
    record.shareId = statement->text(2);
    record.shareUrl = statement->text(3);
    record.manageKey = statement->text(4);
    record.createdAt = statement->int64(5);
    record.updatedAt = statement->int64(6);
    return record;
}

// Replaces the note's whole row, created_at and manage_key included, so the caller must pass a
// complete record.
void ShareRegistry::put(const ShareRecord& record)
{
    auto db = openShares(m_file);
    db->prepare("INSERT OR REPLACE INTO note_share (note_id, service_url, share_id, share_url, "
                "manage_key, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        ->bind(1, record.noteId)
        .bind(2, record.serviceUrl)
        .bind(3, record.shareId)
        .bind(4, record.shareUrl)
        .bind(5, record.manageKey)
        .bind(6, record.createdAt)
        .bind(7, record.updatedAt)
        .run();
}

// Forgets the local row only; the share on the service is untouched. A note without a row is no
// error.
void ShareRegistry::remove(const std::string& noteId)
{
    auto db = openShares(m_file);
    db->prepare("DELETE FROM note_share WHERE note_id = ?1")->bind(1, noteId).run();
}

} // namespace vesko::share
