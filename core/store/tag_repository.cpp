#include "store/tag_repository.h"

#include "store/note_scope.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"
#include "store/tag_path.h"

#include <algorithm>
#include <charconv>

namespace vesko::store {

namespace {

std::int64_t parseTagId(const std::string& id)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (id.empty() || ec != std::errc() || end != id.data() + id.size() || value <= 0) {
        throw StoreError("invalid tag id: \"" + id + "\"");
    }
    return value;
}

} // namespace

std::int64_t TagRepository::ensureTag(SqliteConnection& db, const std::string& normalPath)
{
    {
        auto find = db.prepare("SELECT id FROM tags WHERE path = ?");
        find->bind(1, normalPath);
        if (find->step()) {
            return find->int64(0);
        }
    }
    std::optional<std::int64_t> parentId;
    const auto ancestors = TagPath::selfAndAncestors(normalPath);
    if (ancestors.size() > 1) {
        parentId = ensureTag(db, ancestors[ancestors.size() - 2]);
    }
    auto insert = db.prepare("INSERT INTO tags (path, parent_id, name) VALUES (?, ?, ?)");
    insert->bind(1, normalPath);
    if (parentId) {
        insert->bind(2, *parentId);
    } else {
        insert->bindNull(2);
    }
    insert->bind(3, TagPath::name(normalPath));
    insert->run();
    return db.lastInsertRowId();
}

std::vector<std::int64_t> TagRepository::tagIdsOfNote(SqliteConnection& db, std::int64_t noteSeq)
{
    auto query = db.prepare("SELECT tag_id FROM note_tag_links WHERE note_seq = ?");
    query->bind(1, noteSeq);
    std::vector<std::int64_t> ids;
    while (query->step()) {
        ids.push_back(query->int64(0));
    }
    return ids;
}

void TagRepository::setNoteTags(SqliteConnection& db, std::int64_t noteSeq,
                                const std::vector<std::string>& tags)
{
    const std::vector<std::int64_t> previous = tagIdsOfNote(db, noteSeq);
    {
        auto clear = db.prepare("DELETE FROM note_tag_links WHERE note_seq = ?");
        clear->bind(1, noteSeq);
        clear->run();
    }
    for (const std::string& tag : tags) {
        const std::string normal = TagPath::normalize(tag);
        for (const std::string& path : TagPath::selfAndAncestors(normal)) {
            const std::int64_t tagId = ensureTag(db, path);
            auto link = db.prepare(
                "INSERT INTO note_tag_links (tag_id, note_seq, direct) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (tag_id, note_seq) DO UPDATE SET direct = max(direct, "
                "excluded.direct)");
            link->bind(1, tagId).bind(2, noteSeq).bind(3, std::int64_t{path == normal ? 1 : 0});
            link->run();
        }
    }
    prune(db, previous);
}

void TagRepository::prune(SqliteConnection& db, const std::vector<std::int64_t>& tagIds)
{
    auto drop = db.prepare("DELETE FROM tags WHERE id = ?1 AND NOT EXISTS "
                           "(SELECT 1 FROM note_tag_links WHERE tag_id = ?1)");
    for (const std::int64_t id : tagIds) {
        drop->bind(1, id);
        drop->run();
        drop->reset();
    }
}

std::optional<std::int64_t> TagRepository::findByPath(SqliteConnection& db, const std::string& path)
{
    auto find = db.prepare("SELECT id FROM tags WHERE path = ?");
    find->bind(1, TagPath::normalize(path));
    if (find->step()) {
        return find->int64(0);
    }
    return std::nullopt;
}

std::vector<TagListItem> TagRepository::level(SqliteConnection& db,
                                              const std::optional<std::string>& parentId,
                                              const NoteScope& scope)
{
    std::optional<std::int64_t> parent;
    if (parentId) {
        parent = parseTagId(*parentId);
        auto known = db.prepare("SELECT 1 FROM tags WHERE id = ?");
        known->bind(1, *parent);
        if (!known->step()) {
            throw StoreError("tag not found: " + *parentId);
        }
    }
    const std::string sql =
        "SELECT t.id, t.path, count(*), EXISTS (SELECT 1 FROM tags c "
        "JOIN note_tag_links cl ON cl.tag_id = c.id JOIN notes cn ON cn.seq = cl.note_seq "
        "WHERE c.parent_id = t.id AND " +
        scope.condition("cn") +
        ") "
        "FROM tags t JOIN note_tag_links l ON l.tag_id = t.id JOIN notes n ON n.seq = l.note_seq "
        "WHERE t.parent_id IS :parent AND " +
        scope.condition("n") +
        " "
        "GROUP BY t.id ORDER BY t.name COLLATE NOCASE, t.path";
    auto query = db.prepare(sql);
    if (parent) {
        query->bind(":parent", *parent);
    } else {
        query->bindNull(":parent");
    }
    scope.bind(*query);
    std::vector<TagListItem> items;
    while (query->step()) {
        items.push_back({std::to_string(query->int64(0)), TagPath::display(query->text(1)),
                         query->int64(3) != 0, query->int64(2)});
    }
    return items;
}

TagFlatListOut TagRepository::flatPage(SqliteConnection& db, const NoteScope& scope,
                                       std::uint32_t page, std::uint32_t pageSize)
{
    if (page == 0) {
        throw StoreError("tag pages are numbered from 1");
    }
    const std::string sql =
        "SELECT t.id, t.parent_id, t.name, t.path, max(l.direct), count(*) "
        "FROM tags t JOIN note_tag_links l ON l.tag_id = t.id JOIN notes n ON n.seq = l.note_seq "
        "WHERE " +
        scope.condition("n") +
        " GROUP BY t.id ORDER BY t.path "
        "LIMIT :limit OFFSET :offset";
    auto query = db.prepare(sql);
    scope.bind(*query);
    query->bind(":limit", static_cast<std::int64_t>(pageSize) + 1);
    query->bind(":offset", static_cast<std::int64_t>(page - 1) * pageSize);
    TagFlatListOut out;
    out.page = page;
    out.extraNumber1 = pageSize;
    while (query->step()) {
        if (out.items.size() == pageSize) {
            out.hasMore = true;
            break;
        }
        const auto parent = query->optionalInt64(1);
        out.items.push_back({std::to_string(query->int64(0)),
                             parent ? std::to_string(*parent) : std::string(), query->text(2),
                             TagPath::display(query->text(3)), query->int64(4) != 0,
                             query->int64(5)});
    }
    out.extraNumber2 = static_cast<std::uint32_t>(out.items.size());
    return out;
}

} // namespace vesko::store
