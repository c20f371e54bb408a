/*
 * Stores note versions as packed rows and reads them back by note or by id. append() either adds a
 * row or replaces the current one, and the caller names the current version by its id. After a
 * replacement the old id no longer exists, so the draft's id is the one to pass on as current.
 */
#include "store/history_repository.h"

#include "store/sqlite_connection.h"
#include "store/version_codec.h"

namespace vesko::store {

void HistoryRepository::append(SqliteConnection& db, Draft draft,
                               const std::string& currentHistoryId, std::int64_t windowMs)
{
    std::int64_t windowStart = draft.createdMs;
    // Create and Fork versions skip the folding test, and a current row of those kinds is not
    // replaced either.
    if (draft.kind == Kind::Edit) {
        auto current = db.prepare(
            "SELECT parent_id, branch, kind, device, window_ms FROM note_versions WHERE id = ?");
        current->bind(1, currentHistoryId);
        // The age is measured from window_ms, the first save of the window, not from the latest
        // save. With a window of 600000 ms opened at 0, a save at 599999 folds and one at 600000
        // starts a new row.
        if (current->step() && current->int64(2) == static_cast<std::int64_t>(Kind::Edit) &&
            current->text(1) == draft.branch && current->text(3) == draft.deviceName &&
            draft.createdMs - current->int64(4) < windowMs) {
            // The replacement takes over the old row's parent, since the row it would otherwise
            // point to is deleted next. It also inherits the window start; without that each save
            // would restart the window and steady editing would never leave a second version.
            draft.parentId = current->optionalText(0);
            windowStart = current->int64(4);
            auto drop = db.prepare("DELETE FROM note_versions WHERE id = ?");
            drop->bind(1, currentHistoryId);
            drop->run();
        }
    }
    auto insert = db.prepare(
        "INSERT INTO note_versions (id, note_seq, parent_id, branch, kind, device, created_at, "
        "created_ms, window_ms, title, tags, meta, content_size, content) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    insert->bind(1, draft.historyId)
        .bind(2, draft.noteSeq)
        .bind(3, draft.parentId)
        .bind(4, draft.branch)
        .bind(5, static_cast<std::int64_t>(draft.kind))
        .bind(6, draft.deviceName)
        .bind(7, draft.createdAt)
        .bind(8, draft.createdMs)
        .bind(9, windowStart)
        .bind(10, draft.title)
        .bind(11, draft.tagsJson)
        .bind(12, draft.meta)
        .bind(13, static_cast<std::int64_t>(draft.content.size()))
        .bindBlob(14, VersionCodec::pack(draft.content));
    insert->run();
}

std::vector<NoteVersion> HistoryRepository::list(SqliteConnection& db, std::int64_t noteSeq,
                                                 const std::string& currentHistoryId)
{
    // Leaves the packed content unread. The rowid settles versions saved in the same millisecond
    // by insertion order.
    auto query = db.prepare("SELECT id, parent_id, branch, device, created_at, content_size "
                            "FROM note_versions WHERE note_seq = ? ORDER BY created_ms, rowid");
    query->bind(1, noteSeq);
    std::vector<NoteVersion> versions;
    while (query->step()) {
        NoteVersion version;
        version.historyId = query->text(0);
        version.parentHistoryId = query->optionalText(1);
        version.branch = query->text(2);
        version.deviceName = query->text(3);
        version.createdAt = query->text(4);
        version.contentSize = query->int64(5);
        version.isCurrent = version.historyId == currentHistoryId;
        versions.push_back(std::move(version));
    }
    return versions;
}

std::optional<std::string> HistoryRepository::content(SqliteConnection& db,
                                                      const std::string& historyId)
{
    auto query = db.prepare("SELECT content, content_size FROM note_versions WHERE id = ?");
    query->bind(1, historyId);
    if (!query->step()) {
        return std::nullopt;
    }
    // content_size holds the length before packing, which unpack() is given along with the blob.
    return VersionCodec::unpack(query->blob(0), static_cast<std::size_t>(query->int64(1)));
}

} // namespace vesko::store
