/*
 * Maps notes between their SQLite rows and the store's records. A note is split over two tables,
 * notes for its listed fields and note_bodies for the searchable title and text, joined by the
 * integer seq. Callers know notes by text id; find() turns that into a Key, whose seq update()
 * takes and whose ordering values page() and walkEnd() use as positions in a list. The methods
 * work on the connection they are given and keep no state of their own.
 */
#include "store/note_repository.h"

#include "store/note_scope.h"
#include "store/note_text.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <nlohmann/json.hpp>

namespace vesko::store {

// An empty list becomes "[]". dump() throws on text that is not valid UTF-8.
std::string NoteRepository::tagsToJson(const std::vector<std::string>& tags)
{
    return nlohmann::json(tags).dump();
}

// Tolerant on purpose of the reading side: unparsable text or a non-array gives no tags, and
// non-string elements are skipped, so ["a",3,"b"] gives a and b.
std::vector<std::string> NoteRepository::tagsFromJson(const std::string& json)
{
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    std::vector<std::string> tags;
    if (parsed.is_array()) {
        for (const auto& tag : parsed) {
            if (tag.is_string()) {
                tags.push_back(tag.get<std::string>());
            }
        }
    }
    return tags;
}

// Trashed notes are found as well; a set deletedMs in the Key tells them apart.
std::optional<NoteRepository::Key> NoteRepository::find(SqliteConnection& db, const std::string& id)
{
    auto query = db.prepare(
        "SELECT seq, pinned, updated_ms, deleted_ms, history_id, branch FROM notes WHERE id = ?");
    query->bind(1, id);
    if (!query->step()) {
        return std::nullopt;
    }
    return Key{query->int64(0),         query->int64(1), query->int64(2),
               query->optionalInt64(3), query->text(4),  query->text(5)};
}

NoteRepository::Key NoteRepository::require(SqliteConnection& db, const std::string& id)
{
    auto key = find(db, id);
    if (!key) {
        // The id is cut to 80 bytes so that an overlong one cannot swell the message.
        throw StoreError("note not found: " + id.substr(0, 80));
    }
    return *key;
}

std::int64_t NoteRepository::insert(SqliteConnection& db, const Row& row)
{
    {
        // The numbers tie values to parameters, not their position: pinned is ?12 although it
        // stands seventh in the list.
        auto note = db.prepare(
            "INSERT INTO notes (id, title, summary, space_id, tags, meta, pinned, created_at, "
            "updated_at, updated_ms, history_id, branch) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?12, ?7, ?8, ?9, ?10, ?11)");
        note->bind(1, row.id)
            .bind(2, row.title)
            .bind(3, row.summary)
            .bind(4, row.spaceId)
            .bind(5, row.tagsJson)
            .bind(6, row.meta)
            .bind(7, row.createdAt)
            .bind(8, row.updatedAt)
            .bind(9, row.updatedMs)
            .bind(10, row.historyId)
            .bind(11, row.branch)
            .bind(12, row.pinned);
        note->run();
    }
    // Read before the body insert, which would replace the connection's last row id with its own.
    const std::int64_t seq = db.lastInsertRowId();
    auto body = db.prepare("INSERT INTO note_bodies (note_seq, title, content) VALUES (?, ?, ?)");
    body->bind(1, seq).bind(2, row.title).bind(3, row.content);
    body->run();
    return seq;
}

// Leaves pinned alone, as it is not among the columns set. An empty createdAt becomes NULL through
// NULLIF, and COALESCE then keeps the stored date. A seq with no row changes nothing.
void NoteRepository::update(SqliteConnection& db, std::int64_t seq, const Row& row)
{
    {
        auto note = db.prepare(
            "UPDATE notes SET title = ?2, summary = ?3, space_id = ?4, tags = ?5, meta = ?6, "
            "updated_at = ?7, updated_ms = ?8, history_id = ?9, branch = ?10, "
            "created_at = COALESCE(NULLIF(?11, ''), created_at) WHERE seq = ?1");
        note->bind(1, seq)
            .bind(2, row.title)
            .bind(3, row.summary)
            .bind(4, row.spaceId)
            .bind(5, row.tagsJson)
            .bind(6, row.meta)
            .bind(7, row.updatedAt)
            .bind(8, row.updatedMs)
            .bind(9, row.historyId)
            .bind(10, row.branch)
            .bind(11, row.createdAt);
        note->run();
    }
    // Only a changed title or text is written: an unchanged one would be indexed again.
    auto body = db.prepare("UPDATE note_bodies SET title = ?2, content = ?3 WHERE note_seq = ?1 "
                           "AND (title IS NOT ?2 OR content IS NOT ?3)");
    body->bind(1, seq).bind(2, row.title).bind(3, row.content);
    body->run();
}

// Builds one list page, with or without a search. Three request fields act separately: match picks
// candidates from the full-text index, needles confirm them against the real text, and markTerms
// asks for a summary around the hits. The conditions are collected first, then placed in one of
// two query shapes, and the values are bound last by name.
std::vector<NoteItem> NoteRepository::page(SqliteConnection& db, const NoteScope& scope,
                                           const PageRequest& request)
{
    const bool searching = !request.markTerms.empty();
    const bool trash = scope.deleted();
    // The seq at the end makes the order total, so notes with equal times keep a fixed place
    // between pages.
    const std::string order = trash ? " ORDER BY n.deleted_ms DESC, n.seq DESC"
                                    : " ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC";
    std::string where = scope.condition("n");
    // Continues strictly after the last note seen, comparing the order's columns as one tuple.
    // After (0, 5000, 12) comes (0, 5000, 11), while (0, 5000, 12) itself and every pinned note
    // are left out.
    if (request.after) {
        where += trash ? " AND (n.deleted_ms, n.seq) < (:k1, :k3)"
                       : " AND (n.pinned, n.updated_ms, n.seq) < (:k1, :k2, :k3)";
    }
    // Every value below is bound; the SQL text is assembled only from fixed pieces.
    std::string sql = "SELECT n.id, n.title, n.summary, n.created_at, n.updated_at, n.deleted_at, "
                      "n.space_id, s.name, n.pinned, n.tags";
    sql += searching ? ", b.content" : "";
    if (request.walkEnd) {
        // A range of the order's own index: read in order, stopping at the page's last match.
        where += trash ? " AND (n.deleted_ms, n.seq) >= (:w1, :w3)"
                       : " AND (n.pinned, n.updated_ms, n.seq) >= (:w1, :w2, :w3)";
    }
    // One EXISTS for each tag joined by AND: a note must carry all the requested tags, not just
    // one.
    for (std::size_t i = 0; i < request.tagIds.size(); ++i) {
        where += " AND EXISTS (SELECT 1 FROM note_tag_links l WHERE l.tag_id = :tag" +
                 std::to_string(i) + " AND l.note_seq = n.seq)";
    }
    std::string confirm;
    // Each needle may be in the title or the body, but all must be found: "red" in the title and
    // "fox" in the text is a match. vesko_contains is not built into SQLite and must be registered
    // on this connection.
    for (std::size_t i = 0; i < request.needles.size(); ++i) {
        const std::string name = ":needle" + std::to_string(i);
        confirm += std::string(confirm.empty() ? "" : " AND ") + "(vesko_contains(b.title, " +
                   name + ") OR vesko_contains(b.content, " + name + "))";
    }
    const char* const candidates =
        "n.seq IN (SELECT rowid FROM note_fts WHERE note_fts MATCH :match)";
    // Starting from the index is right only when it covers every note. With indexedFrom above 0,
    // notes below that seq would be lost in this shape.
    const bool fewCandidates =
        !request.match.empty() && request.indexedFrom == 0 && request.fewCandidates;
    if (fewCandidates) {
        // The candidates put in list order first, from the notes table alone; then their texts
        // are read in that order only until the page is full. The subquery's LIMIT keeps it a
        // subquery (one with a LIMIT is not merged into an outer query with a WHERE), and the
        // CROSS JOINs keep it the outer loop, so rows come out in its order.
        sql += " FROM (SELECT n.seq AS seq FROM notes n WHERE " + where + " AND " + candidates +
               order +
               " LIMIT -1) c CROSS JOIN notes n ON n.seq = c.seq"
               " CROSS JOIN note_bodies b ON b.note_seq = c.seq"
               " LEFT JOIN spaces s ON s.id = n.space_id WHERE " +
               confirm;
    } else {
        sql += " FROM notes n LEFT JOIN spaces s ON s.id = n.space_id";
        // The bodies table is joined only when its text is read or tested; a plain list does
        // without it.
        if (searching || !request.needles.empty()) {
            sql += " JOIN note_bodies b ON b.note_seq = n.seq";
        }
        sql += " WHERE " + where;
        // With indexedFrom at 500, note 120 skips the index test and relies on the needles alone,
        // while note 700 must also match the index.
        if (!request.match.empty()) {
            // Many candidates: the list is walked in order (the unary + keeps the candidates
            // from driving the query), each note tested against them, until the page is full.
            sql += request.indexedFrom > 0
                       ? std::string(" AND (n.seq < :indexedFrom OR ") + candidates + ")"
                       : std::string(" AND +") + candidates;
        }
        sql += confirm.empty() ? "" : " AND " + confirm;
        sql += order;
    }
    sql += " LIMIT :limit OFFSET :offset";

    auto query = db.prepare(sql);
    // The scope binds the parameters that its own condition() put into the text.
    scope.bind(*query);
    for (std::size_t i = 0; i < request.tagIds.size(); ++i) {
        query->bind((":tag" + std::to_string(i)).c_str(), request.tagIds[i]);
    }
    if (!request.match.empty()) {
        query->bind(":match", std::string_view(request.match));
        if (request.indexedFrom > 0) {
            query->bind(":indexedFrom", request.indexedFrom);
        }
    }
    for (std::size_t i = 0; i < request.needles.size(); ++i) {
        query->bind((":needle" + std::to_string(i)).c_str(), std::string_view(request.needles[i]));
    }
    // The bindings follow the same branches as the SQL above: the trash order has no pinned
    // column, so :k2 and :w2 do not exist there. A change to one side needs the other.
    if (request.after) {
        if (trash) {
            query->bind(":k1", request.after->deletedMs.value_or(0));
        } else {
            query->bind(":k1", request.after->pinned);
            query->bind(":k2", request.after->updatedMs);
        }
        query->bind(":k3", request.after->seq);
    }
    if (request.walkEnd) {
        if (trash) {
            query->bind(":w1", request.walkEnd->deletedMs.value_or(0));
        } else {
            query->bind(":w1", request.walkEnd->pinned);
            query->bind(":w2", request.walkEnd->updatedMs);
        }
        query->bind(":w3", request.walkEnd->seq);
    }
    query->bind(":limit", static_cast<std::int64_t>(request.limit));
    query->bind(":offset", request.offset);

    std::vector<NoteItem> items;
    while (query->step()) {
        NoteItem item;
        item.id = query->text(0);
        item.title = query->text(1);
        item.summary = query->text(2);
        item.createdAt = query->text(3);
        item.updatedAt = query->text(4);
        item.deletedAt = query->optionalText(5);
        item.spaceId = query->optionalText(6);
        item.spaceName = query->optionalText(7);
        // Callers get 0 or 1 whatever positive number is stored, while the order uses the stored
        // number.
        item.pinned = static_cast<std::int16_t>(query->int64(8) > 0 ? 1 : 0);
        item.tags = tagsFromJson(query->text(9));
        // Column 10 is selected only when searching, so it may be read only here. The stored
        // summary gives way to one made from the note's text and the marked terms.
        if (searching) {
            item.summary = NoteText::searchSummary(query->text(10), item.title, request.markTerms);
            item.snippet = item.summary;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Finds the note that lies `count` places into the list, counted from the start or from just after
// `after`. page() accepts such a key as its inclusive lower bound, which limits how far one search
// walks. The order and the trash rule must stay the same as in page(), or the key would mark a
// different place.
std::optional<NoteRepository::Key> NoteRepository::walkEnd(SqliteConnection& db,
                                                           const NoteScope& scope,
                                                           const std::optional<Key>& after,
                                                           std::int64_t count)
{
    const bool trash = scope.deleted();
    std::string sql =
        "SELECT n.seq, n.pinned, n.updated_ms, n.deleted_ms FROM notes n WHERE " +
        scope.condition("n");
    if (after) {
        sql += trash ? " AND (n.deleted_ms, n.seq) < (:k1, :k3)"
                     : " AND (n.pinned, n.updated_ms, n.seq) < (:k1, :k2, :k3)";
    }
    sql += trash ? " ORDER BY n.deleted_ms DESC, n.seq DESC"
                 : " ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC";
    sql += " LIMIT 1 OFFSET :skip";
    auto query = db.prepare(sql);
    scope.bind(*query);
    if (after) {
        if (trash) {
            query->bind(":k1", after->deletedMs.value_or(0));
        } else {
            query->bind(":k1", after->pinned);
            query->bind(":k2", after->updatedMs);
        }
        query->bind(":k3", after->seq);
    }
    // Skipping count - 1 rows lands on the last note of the stretch: a count of 500 skips 499 and
    // returns the 500th. With fewer notes left there is no row, and the empty result means no
    // bound is needed.
    query->bind(":skip", count - 1);
    if (!query->step()) {
        return std::nullopt;
    }
    Key key;
    key.seq = query->int64(0);
    key.pinned = query->int64(1);
    key.updatedMs = query->int64(2);
    key.deletedMs = query->optionalInt64(3);
    return key;
}

// Trashed notes are returned too, with deletedAt for the caller to judge. The LEFT JOIN keeps
// notes that belong to no space, whose space name is then absent.
std::optional<NoteDetail> NoteRepository::detail(SqliteConnection& db, const std::string& id)
{
    auto query = db.prepare(
        "SELECT n.title, b.content, n.created_at, n.updated_at, n.deleted_at, n.space_id, s.name, "
        "n.tags, n.history_id, n.branch, n.meta FROM notes n "
        "JOIN note_bodies b ON b.note_seq = n.seq LEFT JOIN spaces s ON s.id = n.space_id "
        "WHERE n.id = ?");
    query->bind(1, id);
    if (!query->step()) {
        return std::nullopt;
    }
    NoteDetail detail;
    detail.title = query->text(0);
    detail.content = query->text(1);
    detail.createdAt = query->text(2);
    detail.updatedAt = query->text(3);
    detail.deletedAt = query->optionalText(4);
    detail.spaceId = query->optionalText(5);
    detail.spaceName = query->optionalText(6);
    detail.tags = tagsFromJson(query->text(7));
    detail.historyId = query->text(8);
    detail.branch = query->text(9);
    detail.meta = query->text(10);
    return detail;
}

// Trashed notes are not counted. The first entry, under an empty id, is for notes without a space;
// the spaces follow by position, with the id settling ties.
NoteCount NoteRepository::counts(SqliteConnection& db)
{
    NoteCount count;
    {
        auto inbox =
            db.prepare("SELECT count(*) FROM notes WHERE deleted_ms IS NULL AND space_id IS NULL");
        count.counts.emplace_back("", inbox->step() ? inbox->int64(0) : 0);
    }
    // Counting in a subquery keeps a space without notes in the result, with 0.
    auto spaces =
        db.prepare("SELECT s.id, (SELECT count(*) FROM notes n WHERE n.space_id = s.id AND "
                   "n.deleted_ms IS NULL) FROM spaces s ORDER BY s.position, s.id");
    while (spaces->step()) {
        count.counts.emplace_back(spaces->text(0), spaces->int64(1));
    }
    return count;
}

} // namespace vesko::store
