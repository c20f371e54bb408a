/*
 * Keeps the list of spaces, their names and their order, and decides which space a note may be
 * saved in. Changes to an existing space first pass requireUserSpace, and new names pass cleanName
 * before anything is written. Removing and reordering both end in writeOrder, which renumbers
 * positions from 0. Checks and writes are separate statements, so they hold together only inside
 * the caller's transaction.
 */
#include "store/space_repository.h"

#include "store/note_scope.h"
#include "store/space_name_rule.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"
#include "store/uuid.h"

#include <QString>
#include <algorithm>

namespace vesko::store {

std::vector<SpaceItem> SpaceRepository::list(SqliteConnection& db)
{
    // The id breaks ties, so spaces that share a position still come back in a fixed order.
    auto query = db.prepare("SELECT id, name FROM spaces ORDER BY position, id");
    std::vector<SpaceItem> spaces;
    while (query->step()) {
        spaces.push_back({query->text(0), query->text(1)});
    }
    return spaces;
}

bool SpaceRepository::exists(SqliteConnection& db, std::string_view id)
{
    auto query = db.prepare("SELECT 1 FROM spaces WHERE id = ?");
    query->bind(1, id);
    return query->step();
}

// An empty exceptId, as create passes, compares against the whole list; rename passes the space's
// own id, so "work" can become "Work" without clashing with itself.
std::string SpaceRepository::cleanName(SqliteConnection& db, std::string_view name,
                                       std::string_view exceptId)
{
    const std::string clean = SpaceNameRule::clean(name);
    const QString text = QString::fromStdString(clean);
    // Two spaces of one name could not be told apart in any list.
    for (const SpaceItem& space : list(db)) {
        if (space.id != exceptId &&
            QString::fromStdString(space.name).compare(text, Qt::CaseInsensitive) == 0) {
            throw StoreError("A space named \"" + clean + "\" already exists");
        }
    }
    return clean;
}

void SpaceRepository::requireUserSpace(SqliteConnection& db, std::string_view id)
{
    // The reserved ids are refused before the lookup, so they get their own message and not "space
    // not found".
    if (NoteScope::isAllId(id) || NoteScope::isInboxId(id) || NoteScope::isTrashId(id)) {
        throw StoreError("\"" + std::string(id) + "\" is not a space that can be changed");
    }
    if (!exists(db, id)) {
        throw StoreError("space not found: " + std::string(id));
    }
}

std::string SpaceRepository::create(SqliteConnection& db, std::string_view name,
                                    const std::string& now)
{
    const std::string clean = cleanName(db, name, {});
    const std::string id = Uuid::v4();
    // A new space goes last: positions 0, 1, 2 give 3. In an empty table max() is NULL, and
    // coalesce turns that into 0.
    auto insert =
        db.prepare("INSERT INTO spaces (id, name, position, created_at, updated_at) "
                   "VALUES (?1, ?2, (SELECT coalesce(max(position) + 1, 0) FROM spaces), ?3, ?3)");
    insert->bind(1, id).bind(2, clean).bind(3, now);
    insert->run();
    return id;
}

void SpaceRepository::rename(SqliteConnection& db, std::string_view id, std::string_view name,
                             const std::string& now)
{
    requireUserSpace(db, id);
    const std::string clean = cleanName(db, name, id);
    auto update = db.prepare("UPDATE spaces SET name = ?2, updated_at = ?3 WHERE id = ?1");
    update->bind(1, id).bind(2, clean).bind(3, now);
    update->run();
}

void SpaceRepository::remove(SqliteConnection& db, std::string_view id)
{
    requireUserSpace(db, id);
    // Notes are released before the row is deleted, so none keeps the id of a space that is gone.
    // NULL is how a note in the inbox is stored, as in resolveNoteSpace.
    auto moveNotes = db.prepare("UPDATE notes SET space_id = NULL WHERE space_id = ?");
    moveNotes->bind(1, id);
    moveNotes->run();
    auto drop = db.prepare("DELETE FROM spaces WHERE id = ?");
    drop->bind(1, id);
    drop->run();
    // Closes the gap left behind: removing position 1 from 0, 1, 2 leaves 0, 2, written back as 0,
    // 1.
    std::vector<std::string> ids;
    for (const SpaceItem& space : list(db)) {
        ids.push_back(space.id);
    }
    writeOrder(db, ids);
}

void SpaceRepository::reorder(SqliteConnection& db, std::string_view movedId,
                              const std::optional<std::string>& prevId,
                              const std::optional<std::string>& nextId)
{
    requireUserSpace(db, movedId);
    // Indexes refer to the list without the moved space. Moving a after c in a, b, c, d gives b,
    // c, d; c is at 1, so a goes in at 2: b, c, a, d.
    std::vector<std::string> ids;
    for (const SpaceItem& space : list(db)) {
        if (space.id != movedId) {
            ids.push_back(space.id);
        }
    }
    const auto indexOf = [&](const std::string& id) {
        // Tested first because the moved id is not in ids and would otherwise be reported as not
        // found.
        if (id == movedId) {
            throw StoreError("a space cannot be placed next to itself");
        }
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end()) {
            throw StoreError("space not found: " + id);
        }
        return it - ids.begin();
    };
    std::ptrdiff_t at = 0;
    // When both neighbours are given, prevId decides and nextId is not even looked up.
    if (prevId) {
        at = indexOf(*prevId) + 1;
    } else if (nextId) {
        at = indexOf(*nextId);
    }
    ids.insert(ids.begin() + at, std::string(movedId));
    writeOrder(db, ids);
}

void SpaceRepository::writeOrder(SqliteConnection& db, const std::vector<std::string>& ids)
{
    auto update = db.prepare("UPDATE spaces SET position = ?2 WHERE id = ?1");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        update->bind(1, ids[i]).bind(2, static_cast<std::int64_t>(i));
        update->run();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
        // round resets it for the next id.
        update->reset();
    }
}

std::optional<std::string>
SpaceRepository::resolveNoteSpace(SqliteConnection& db, const std::optional<std::string>& spaceId)
{
    if (!spaceId || NoteScope::isInboxId(*spaceId)) {
        return std::nullopt;
    }
    if (NoteScope::isAllId(*spaceId) || NoteScope::isTrashId(*spaceId)) {
        throw StoreError("a note cannot be saved in \"" + *spaceId +
                         "\"; choose a space or the inbox");
    }
    if (!exists(db, *spaceId)) {
        throw StoreError("space not found: " + *spaceId);
    }
    return spaceId;
}

} // namespace vesko::store
