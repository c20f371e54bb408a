/*
 * Keeps publish sites as rows of publish_sites and reads the notes that a site's space holds. Form
 * values reach the table through clean(), which create() and update() call before binding
 * anything; both then answer with get(), so the caller receives the row as stored. The note
 * queries share one SELECT and differ in the condition appended to it. Nothing here begins or
 * commits a transaction, so a throw after a write relies on the caller to roll back.
 */
#include "store/publish_site_repository.h"

#include "store/json_nesting.h"
#include "store/note_repository.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace vesko::store {

namespace {

// siteFromRow() reads these by position, so a column added or moved here must change its indexes
// too.
constexpr const char* kSiteColumns =
    "id, title, space_id, theme, content_tag_root, config_json, created_ms, updated_ms";

PublishSite siteFromRow(SqliteStatement& row)
{
    PublishSite site;
    // The narrowing keeps the value because create() refuses ids above INT32_MAX.
    site.id = static_cast<std::int32_t>(row.int64(0));
    site.title = row.text(1);
    site.spaceId = row.text(2);
    site.theme = row.text(3);
    site.contentTagRoot = row.optionalText(4);
    site.configJson = row.text(5);
    site.createdMs = row.int64(6);
    site.updatedMs = row.int64(7);
    return site;
}

// Text of nothing but whitespace gives an empty string; the early return matters because substr()
// throws when started at npos. For "  ab " first is 2 and last is 3, so the length is 3 - 2 + 1 =
// 2.
std::string trimmedSiteText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool isInboxSpace(const std::string& spaceId)
{
    return spaceId.empty() || spaceId == "inbox";
}

PublishNote noteFromRow(SqliteStatement& row)
{
    PublishNote note;
    note.id = row.text(0);
    note.title = row.text(1);
    note.content = row.text(2);
    note.tags = NoteRepository::tagsFromJson(row.text(3));
    note.updatedMs = row.int64(4);
    note.historyId = row.text(5);
    return note;
}

// Ends in "AND ", so a caller must append a condition. The inner join drops a note without a body
// row, and noteFromRow() depends on the column order.
constexpr const char* kNoteSelect =
    "SELECT n.id, n.title, b.content, n.tags, n.updated_ms, n.history_id FROM notes n "
    "JOIN note_bodies b ON b.note_seq = n.seq WHERE n.deleted_ms IS NULL AND ";

} // namespace

PublishSiteIn PublishSiteRepository::clean(const PublishSiteIn& in)
{
    PublishSiteIn out;
    out.title = trimmedSiteText(in.title);
    if (out.title.empty()) {
        throw StoreError("a publish site needs a title");
    }
    out.spaceId = in.spaceId;
    if (out.spaceId == "trash" || out.spaceId == "all") {
        throw StoreError("a publish site publishes one space, not \"" + out.spaceId + "\"");
    }
    out.theme = trimmedSiteText(in.theme);
    out.contentTagRoot = in.contentTagRoot;
    // Empty text is not valid JSON, so a form without a configuration is stored as an empty
    // object.
    out.configJson = in.configJson.empty() ? std::string("{}") : in.configJson;
    if (out.configJson.size() > kMaxConfigBytes) {
        throw StoreError("the site configuration is too large");
    }
    // Must come before the parse, so that deeply nested text is turned away before a tree is built
    // from it.
    if (!JsonNesting::withinLimit(out.configJson)) {
        throw StoreError("the site configuration is nested too deeply");
    }
    // With exceptions off, a syntax error yields a discarded value, so broken text and valid
    // non-objects such as [1] end in the same StoreError.
    const auto parsed = nlohmann::json::parse(out.configJson, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw StoreError("the site configuration must be a JSON object");
    }
    // Stores the parsed form, not the text received: { "b": 1, "a": 2 } becomes {"a":2,"b":1}.
    out.configJson = parsed.dump();
    return out;
}

std::vector<PublishSite> PublishSiteRepository::list(SqliteConnection& db)
{
    auto query = db.prepare(std::string("SELECT ") + kSiteColumns + " FROM publish_sites ORDER BY id");
    std::vector<PublishSite> sites;
    while (query->step()) {
        sites.push_back(siteFromRow(*query));
    }
    return sites;
}

PublishSite PublishSiteRepository::get(SqliteConnection& db, std::int64_t id)
{
    auto query =
        db.prepare(std::string("SELECT ") + kSiteColumns + " FROM publish_sites WHERE id = ?1");
    query->bind(1, id);
    if (!query->step()) {
        throw StoreError("publish site not found: " + std::to_string(id));
    }
    return siteFromRow(*query);
}

PublishSite PublishSiteRepository::create(SqliteConnection& db, const PublishSiteIn& in,
                                          std::int64_t nowMs)
{
    const PublishSiteIn site = clean(in);
    // ?6 fills both time columns, so a new site starts with equal created and updated times.
    db.prepare("INSERT INTO publish_sites (title, space_id, theme, content_tag_root, config_json, "
               "created_ms, updated_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
        ->bind(1, site.title)
        .bind(2, site.spaceId)
        .bind(3, site.theme)
        .bind(4, site.contentTagRoot)
        .bind(5, site.configJson)
        .bind(6, nowMs)
        .run();
    const std::int64_t id = db.lastInsertRowId();
    // The id is known only after the insert, so the row already exists when this throws and goes
    // away only if the caller rolls back.
    if (id > INT32_MAX) {
        throw StoreError("no more publish site ids are available");
    }
    return get(db, id);
}

// Looking the site up first means an unknown id is reported before any fault in the form.
// created_ms is not in the UPDATE and keeps its value.
PublishSite PublishSiteRepository::update(SqliteConnection& db, std::int64_t id,
                                          const PublishSiteIn& in, std::int64_t nowMs)
{
    (void)get(db, id);
    const PublishSiteIn site = clean(in);
    db.prepare("UPDATE publish_sites SET title = ?2, space_id = ?3, theme = ?4, "
               "content_tag_root = ?5, config_json = ?6, updated_ms = ?7 WHERE id = ?1")
        ->bind(1, id)
        .bind(2, site.title)
        .bind(3, site.spaceId)
        .bind(4, site.theme)
        .bind(5, site.contentTagRoot)
        .bind(6, site.configJson)
        .bind(7, nowMs)
        .run();
    return get(db, id);
}

// A DELETE matching no row succeeds silently; the lookup turns an unknown id into an error.
void PublishSiteRepository::remove(SqliteConnection& db, std::int64_t id)
{
    (void)get(db, id);
    db.prepare("DELETE FROM publish_sites WHERE id = ?1")->bind(1, id).run();
}

std::vector<PublishNote> PublishSiteRepository::notesOfSpace(SqliteConnection& db,
                                                             const std::string& spaceId)
{
    const bool inbox = isInboxSpace(spaceId);
    // Inbox notes have a NULL space_id, which "= ?1" never matches, hence the separate condition.
    // That text has no ?1, so the bind below is skipped for it.
    auto query = db.prepare(std::string(kNoteSelect) +
                            (inbox ? "n.space_id IS NULL" : "n.space_id = ?1") +
                            " ORDER BY n.seq");
    if (!inbox) {
        query->bind(1, spaceId);
    }
    std::vector<PublishNote> notes;
    while (query->step()) {
        notes.push_back(noteFromRow(*query));
    }
    return notes;
}

std::optional<PublishNote> PublishSiteRepository::noteOfSpace(SqliteConnection& db,
                                                              const std::string& spaceId,
                                                              const std::string& noteId)
{
    const bool inbox = isInboxSpace(spaceId);
    // The explicit numbers keep the note id at ?2 in both forms; SQLite accepts index 2 even when
    // ?1 is absent from the text.
    auto query = db.prepare(std::string(kNoteSelect) + "n.id = ?2 AND " +
                            (inbox ? "n.space_id IS NULL" : "n.space_id = ?1"));
    if (!inbox) {
        query->bind(1, spaceId);
    }
    query->bind(2, noteId);
    if (!query->step()) {
        return std::nullopt;
    }
    return noteFromRow(*query);
}

} // namespace vesko::store
