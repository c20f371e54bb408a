#include "store/store_schema.h"

#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <iterator>
#include <string>

namespace vesko::store {

namespace {

// "MIRT" marks the file as ours, so a foreign database is never migrated.
constexpr int kApplicationId = 0x4D495254;

// Version 1: spaces, notes, their texts, tags and the version history.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE spaces (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    position INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX spaces_by_position ON spaces(position, id);

CREATE TABLE notes (
    seq INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    space_id TEXT REFERENCES spaces(id) ON DELETE SET NULL,
    tags TEXT NOT NULL DEFAULT '[]',
    meta TEXT NOT NULL DEFAULT '{}',
    pinned INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    updated_ms INTEGER NOT NULL,
    deleted_at TEXT,
    deleted_ms INTEGER,
    history_id TEXT NOT NULL,
    branch TEXT NOT NULL
);
CREATE INDEX notes_live_order ON notes(pinned DESC, updated_ms DESC, seq DESC)
    WHERE deleted_ms IS NULL;
CREATE INDEX notes_space_order ON notes(space_id, pinned DESC, updated_ms DESC, seq DESC)
    WHERE deleted_ms IS NULL;
CREATE INDEX notes_trash_order ON notes(deleted_ms DESC, seq DESC)
    WHERE deleted_ms IS NOT NULL;
CREATE INDEX notes_by_space ON notes(space_id);

CREATE TABLE note_bodies (
    note_seq INTEGER PRIMARY KEY REFERENCES notes(seq) ON DELETE CASCADE,
    title TEXT NOT NULL,
    content TEXT NOT NULL
);

CREATE TABLE tags (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    parent_id INTEGER,
    name TEXT NOT NULL
);
CREATE INDEX tags_by_parent ON tags(parent_id, path);

CREATE TABLE note_tag_links (
    tag_id INTEGER NOT NULL REFERENCES tags(id),
    note_seq INTEGER NOT NULL REFERENCES notes(seq) ON DELETE CASCADE,
    direct INTEGER NOT NULL,
    PRIMARY KEY (tag_id, note_seq)
) WITHOUT ROWID;
CREATE INDEX note_tag_links_by_note ON note_tag_links(note_seq);

CREATE TABLE note_versions (
    id TEXT PRIMARY KEY NOT NULL,
    note_seq INTEGER NOT NULL REFERENCES notes(seq) ON DELETE CASCADE,
    parent_id TEXT,
    branch TEXT NOT NULL,
    kind INTEGER NOT NULL,
    device TEXT NOT NULL,
    created_at TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    window_ms INTEGER NOT NULL,
    title TEXT NOT NULL,
    tags TEXT NOT NULL,
    meta TEXT NOT NULL,
    content_size INTEGER NOT NULL,
    content BLOB NOT NULL
);
CREATE INDEX note_versions_by_note ON note_versions(note_seq, created_ms);
)sql";

// Version 2: the full-text index over titles and texts. Trigrams find words in any script,
// Chinese included, without a word splitter; the index reads the texts from note_bodies.
constexpr const char* kVersion2 = R"sql(
CREATE VIRTUAL TABLE note_fts USING fts5(
    title, content, content='note_bodies', content_rowid='note_seq', tokenize='trigram');
CREATE TRIGGER note_bodies_ai AFTER INSERT ON note_bodies BEGIN
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
CREATE TRIGGER note_bodies_ad AFTER DELETE ON note_bodies BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
END;
CREATE TRIGGER note_bodies_au AFTER UPDATE ON note_bodies BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
INSERT INTO note_fts(note_fts) VALUES ('rebuild');
)sql";

// Version 3: the index's vocabulary with the number of notes per trigram, which tells a search
// whether a term is common enough to find its first page faster by walking the list in order.
constexpr const char* kVersion3 = R"sql(
CREATE VIRTUAL TABLE note_fts_vocab USING fts5vocab(note_fts, 'row');
)sql";

// Version 4: the index keeps which notes hold each trigram but not where (detail=none), about
// a fifth of the size; searches confirm every candidate with a substring test anyway. A note
// saved with the same title and text is not indexed again. The vocabulary goes: reading a
// trigram's note count walked its whole list, which cost more than the search it planned.
// Segments are merged in the background (automerge off), never on a save.
constexpr const char* kVersion4 = R"sql(
DROP TABLE note_fts_vocab;
DROP TRIGGER note_bodies_ai;
DROP TRIGGER note_bodies_ad;
DROP TRIGGER note_bodies_au;
DROP TABLE note_fts;
CREATE VIRTUAL TABLE note_fts USING fts5(
    title, content, content='note_bodies', content_rowid='note_seq', tokenize='trigram',
    detail='none');
INSERT INTO note_fts(note_fts, rank) VALUES ('automerge', 0);
INSERT INTO note_fts(note_fts, rank) VALUES ('crisismerge', 64);
CREATE TRIGGER note_bodies_ai AFTER INSERT ON note_bodies BEGIN
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
CREATE TRIGGER note_bodies_ad AFTER DELETE ON note_bodies BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
END;
CREATE TRIGGER note_bodies_au AFTER UPDATE OF title, content ON note_bodies
    WHEN old.title IS NOT new.title OR old.content IS NOT new.content BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
INSERT INTO note_fts(note_fts) VALUES ('rebuild');
INSERT INTO note_fts(note_fts) VALUES ('optimize');
)sql";

// Version 5: publish sites. AUTOINCREMENT so that a deleted site's id is never handed out
// again (its exported output and preview addresses stay unambiguous).
constexpr const char* kVersion5 = R"sql(
CREATE TABLE publish_sites (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    space_id TEXT NOT NULL,
    theme TEXT NOT NULL,
    content_tag_root TEXT,
    config_json TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
)sql";

// Version 6: the index keeps grams between white space (terms never hold any), bigrams of Han
// characters instead of trigrams, folded as the substring test folds, and no column sizes
// (nothing ranks). Rebuilding a large library takes minutes, so the new index starts empty and
// is filled in the background from the newest note down (NotesStore); notes from
// search_index_state.indexed_from up are indexed, older ones are searched by walking them, and
// the triggers touch only indexed notes. 0: every note is indexed.
constexpr const char* kVersion6 = R"sql(
DROP TRIGGER note_bodies_ai;
DROP TRIGGER note_bodies_ad;
DROP TRIGGER note_bodies_au;
DROP TABLE note_fts;
CREATE VIRTUAL TABLE note_fts USING fts5(
    title, content, content='note_bodies', content_rowid='note_seq', tokenize='vesko_grams',
    detail='none', columnsize=0);
INSERT INTO note_fts(note_fts, rank) VALUES ('automerge', 0);
INSERT INTO note_fts(note_fts, rank) VALUES ('crisismerge', 64);
CREATE TABLE search_index_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    indexed_from INTEGER NOT NULL
);
INSERT INTO search_index_state (id, indexed_from)
    SELECT 1, coalesce(max(note_seq) + 1, 0) FROM note_bodies;
CREATE TRIGGER note_bodies_ai AFTER INSERT ON note_bodies
    WHEN new.note_seq >= (SELECT indexed_from FROM search_index_state) BEGIN
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
CREATE TRIGGER note_bodies_ad AFTER DELETE ON note_bodies
    WHEN old.note_seq >= (SELECT indexed_from FROM search_index_state) BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
END;
CREATE TRIGGER note_bodies_au AFTER UPDATE OF title, content ON note_bodies
    WHEN (old.title IS NOT new.title OR old.content IS NOT new.content)
        AND new.note_seq >= (SELECT indexed_from FROM search_index_state) BEGIN
    INSERT INTO note_fts(note_fts, rowid, title, content)
        VALUES ('delete', old.note_seq, old.title, old.content);
    INSERT INTO note_fts(rowid, title, content) VALUES (new.note_seq, new.title, new.content);
END;
)sql";

constexpr const char* kMigrations[] = {kVersion1, kVersion2, kVersion3,
                                       kVersion4, kVersion5, kVersion6};

int pragmaInt(SqliteConnection& connection, const std::string& sql)
{
    auto statement = connection.prepare(sql);
    return statement->step() ? static_cast<int>(statement->int64(0)) : 0;
}

} // namespace

int StoreSchema::version(SqliteConnection& connection)
{
    return pragmaInt(connection, "PRAGMA user_version");
}

void StoreSchema::migrate(SqliteConnection& connection, int targetVersion)
{
    static_assert(std::size(kMigrations) == kCurrentVersion);
    // Each step reads the file's state under the write lock: another process opening the same
    // fresh file may be migrating it at this moment, and what it has committed decides.
    for (;;) {
        SqliteTransaction transaction(connection, SqliteTransaction::Kind::Write);
        const int current = version(connection);
        if (current > kCurrentVersion) {
            throw StoreError("the notes database was written by a newer version of the "
                             "application (schema " +
                             std::to_string(current) + "); please update the application");
        }
        const int applicationId = pragmaInt(connection, "PRAGMA application_id");
        if (applicationId != 0 && applicationId != kApplicationId) {
            throw StoreError("the file is not a notes database of this application");
        }
        if (current == 0 &&
            pragmaInt(connection,
                      "SELECT count(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'") > 0) {
            throw StoreError("the file is not a notes database of this application");
        }
        if (current >= targetVersion) {
            transaction.commit();
            return;
        }
        const int next = current + 1;
        connection.exec(kMigrations[next - 1]);
        // The version number is ours, never outside input.
        connection.exec("PRAGMA user_version = " + std::to_string(next));
        connection.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
        transaction.commit();
    }
}

} // namespace vesko::store
