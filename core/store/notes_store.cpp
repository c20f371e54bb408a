/*
 * Runs the operations of the notes database: listing, searching, creating, editing, trashing and
 * restoring notes, along with their history, spaces, tags, publish sites and full-text index. A
 * lambda runs inside read() or write(), and the repositories do most of the SQL. Reads borrow a
 * pooled read-only connection, while writes share one connection behind m_writeMutex and tell
 * StoreMaintenance after a commit. The constructor opens and migrates the database and may start a
 * thread that fills the index in batches through write(); the destructor stops that thread before
 * it takes the connections down.
 */
#include "store/notes_store.h"

#include "store/history_repository.h"
#include "store/iso_time.h"
#include "store/json_nesting.h"
#include "store/note_repository.h"
#include "store/note_scope.h"
#include "store/publish_site_repository.h"
#include "store/note_text.h"
#include "store/search_functions.h"
#include "store/space_repository.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"
#include "store/store_maintenance.h"
#include "store/store_schema.h"
#include "store/tag_path.h"
#include "store/tag_repository.h"
#include "store/uuid.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

Q_LOGGING_CATEGORY(lcNotesStore, "vesko.core.store.notes")

namespace vesko::store {

namespace {

// Caps the connections kept for reuse, not the reads that run at once: a ninth simultaneous read
// opens a connection of its own, and a connection that comes back when eight are idle is closed.
constexpr std::size_t kMaxIdleReaders = 8;
// The error text in parseSearch() spells this number out, so the two have to change together.
constexpr int kMaxSearchTerms = 16;
// Counted in UTF-8 bytes after trimming, unlike the title and search limits: 67 characters of
// three bytes each make 201 bytes and are refused.
constexpr std::size_t kMaxDeviceNameBytes = 200;
// In UTF-16 code units, as the user counts them. Derived titles are far shorter; a search text
// beyond this is no longer a search, and matching it against every note would take minutes.
constexpr qsizetype kMaxTitleLength = 500;
constexpr qsizetype kMaxSearchLength = 1000;
// The branch a new note starts on. A conflicting save in noteUpdate() gets a fresh UUID as its
// branch instead.
const std::string kMainBranch = "main";

// Front matter is stored exactly as sent, but only when it is a JSON object.
std::string checkedMeta(const std::string& meta)
{
    if (QString::fromStdString(meta).trimmed().isEmpty()) {
        return "{}";
    }
    // Measured on the raw text before parsing, so a value nested too deeply is refused without
    // building its tree.
    if (!JsonNesting::withinLimit(meta)) {
        throw StoreError("meta is nested too deeply (at most " +
                         std::to_string(JsonNesting::kMaxDepth) + " levels)");
    }
    // With exceptions switched off, a syntax error comes back as a discarded value. Arrays,
    // numbers and null do parse but are not objects, so they end in the same error. The parsed
    // copy serves this check alone; the returned text keeps its own spacing and key order.
    const auto parsed = nlohmann::json::parse(meta, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw StoreError("meta must be a JSON object, such as {\"key\": \"value\"}");
    }
    return meta;
}

// A given title, trimmed; a blank one gives way to the text's own.
std::string givenOrDerivedTitle(const std::string& title, const std::string& content)
{
    // Trimming comes before the length check, so blanks around a title of 500 code units do not
    // push it over the limit, and a title of blanks alone counts as not given.
    const QString given = QString::fromStdString(title).trimmed();
    if (given.size() > kMaxTitleLength) {
        throw StoreError("the title is too long (at most " + std::to_string(kMaxTitleLength) +
                         " characters)");
    }
    return given.isEmpty() ? NoteText::deriveTitle(content) : given.toStdString();
}

std::string cleanDeviceName(const std::string& name)
{
    std::string clean = QString::fromStdString(name).trimmed().toStdString();
    if (clean.size() > kMaxDeviceNameBytes) {
        throw StoreError("the device name is too long");
    }
    return clean;
}

std::string cleanNoteId(std::string_view id)
{
    // An empty id gets its own message here. The form of any other id is not checked; the lookup
    // that follows reports an unknown one.
    if (id.empty()) {
        throw StoreError("note not found: the note id is empty");
    }
    return std::string(id);
}

// Each id once, in the order given: a repeated id must not make a batch fail half-way.
std::vector<std::string> uniqueIds(const std::vector<std::string>& ids)
{
    // Searching the result keeps an id at its first place: a, b, a gives a, b. In
    // noteDeletePermanent() the second a would otherwise reach require() after its row was
    // deleted, and the throw would abort the whole batch.
    std::vector<std::string> unique;
    for (const std::string& id : ids) {
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) {
            unique.push_back(id);
        }
    }
    return unique;
}

// The paging position: a decimal offset, or the id of the last note already received.
struct Cursor {
    std::int64_t offset = 0;
    std::optional<std::string> afterId;
};

Cursor parseCursor(const std::optional<std::string>& text)
{
    Cursor cursor;
    if (!text || text->empty()) {
        return cursor;
    }
    // Digits are tested first, so "50" means offset 50. A canonical UUID contains hyphens and
    // therefore cannot be taken for an offset.
    const bool digits = text->find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        const auto [end, ec] =
            std::from_chars(text->data(), text->data() + text->size(), cursor.offset);
        // A number too large for 64 bits, such as 9223372036854775808, leaves the offset at 0.
        // Without this check the caller would silently get the first page again.
        if (ec != std::errc() || end != text->data() + text->size()) {
            throw StoreError("invalid paging position: " + text->substr(0, 40));
        }
        return cursor;
    }
    if (!Uuid::isCanonical(*text)) {
        throw StoreError("the paging position is malformed: it is neither an offset nor a note "
                         "id; start again from the first page");
    }
    // Only the form has been checked so far. Whether the note still exists is decided in
    // noteSearch(), inside the transaction that also reads the page.
    cursor.afterId = *text;
    return cursor;
}

// Splits a search text into terms, each required.
struct SearchTerms {
    std::vector<std::string> terms;
};

SearchTerms parseSearch(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos) {
        throw StoreError("the search text cannot contain a NUL character");
    }
    static const QRegularExpression whitespace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (whole.size() > kMaxSearchLength) {
        throw StoreError("the search text is too long (at most " +
                         std::to_string(kMaxSearchLength) + " characters)");
    }
    // Skipping empty parts means that a blank text gives no terms at all, which noteSearch()
    // treats as a plain listing.
    const QStringList parts = whole.split(whitespace, Qt::SkipEmptyParts);
    SearchTerms search;
    QStringList seen;
    for (const QString& part : parts) {
        // Repeats are dropped before the limit is tested, so they do not use up a place: "Foo foo
        // bar" gives Foo and bar. The spelling met first is the one kept, and it later serves for
        // marking hits.
        if (seen.contains(part, Qt::CaseInsensitive)) {
            continue;
        }
        if (seen.size() == kMaxSearchTerms) {
            throw StoreError("a search can have at most 16 words");
        }
        seen.push_back(part);
        search.terms.push_back(part.toStdString());
    }
    return search;
}

// Whether the index's candidates are few enough to be put in list order before any text is
// read. Sorting costs a lookup per candidate; walking the list to the page's last hit costs a
// cheap index step per note passed, about 50 / (candidates / notes) of them. Up to about the
// square root of the number of notes the sort wins (measured at 1,000,000 notes: a rare
// word's 100 candidates 19 ms sorted, 95 ms walked; a Chinese word's 1,400 candidates 13 ms
// sorted, 9 ms walked).
bool fewCandidates(SqliteConnection& db, const std::string& match)
{
    // The highest sequence number stands in for the number of notes, which spares a full count.
    // Gaps left by deleted notes make it an upper estimate, so the threshold can come out somewhat
    // high; that affects speed, not which notes are found.
    auto last = db.prepare("SELECT coalesce(max(seq), 0) FROM notes");
    const std::int64_t notes = last->step() ? last->int64(0) : 0;
    const auto few = static_cast<std::int64_t>(std::sqrt(static_cast<double>(notes)));
    auto count = db.prepare(
        "SELECT count(*) FROM (SELECT rowid FROM note_fts WHERE note_fts MATCH ?1 LIMIT ?2)");
    // Asking for one more than the threshold is enough to tell the two cases apart and stops the
    // count early. With a highest number of 10,000 the threshold is 100: the inner query ends
    // after 101 rows, and 101 means too many.
    count->bind(1, std::string_view(match)).bind(2, few + 1);
    return count->step() && count->int64(0) <= few;
}

// Notes the index build takes in one transaction (about 1 MB of text): a save waits at most
// that long.
constexpr std::int64_t kIndexBatchNotes = 500;

// Notes from this sequence number up are in the index; 0 when all are.
std::int64_t indexedFrom(SqliteConnection& db)
{
    auto query = db.prepare("SELECT indexed_from FROM search_index_state");
    return query->step() ? query->int64(0) : 0;
}

} // namespace

// A pooled read connection, given back when the lease ends.
class NotesStore::ReaderLease final {
public:
    // Takes the connection returned last, or opens a new one when none is idle. Opening happens
    // after the mutex is released, so a slow open does not hold up other readers.
    explicit ReaderLease(const NotesStore& store) : m_store(store)
    {
        {
            std::lock_guard lock(store.m_readersMutex);
            if (!store.m_idleReaders.empty()) {
                m_connection = std::move(store.m_idleReaders.back());
                store.m_idleReaders.pop_back();
            }
        }
        if (!m_connection) {
            m_connection = std::make_unique<SqliteConnection>(
                store.m_file, SqliteConnection::Access::ReadOnly, store.m_options.durableCommits);
        }
    }
    // When the pool is full the connection stays in the lease and is closed as its members are
    // destroyed, after the lock is gone. The lease refers to the store, so it must not outlive it.
    ~ReaderLease()
    {
        std::lock_guard lock(m_store.m_readersMutex);
        if (m_store.m_idleReaders.size() < kMaxIdleReaders) {
            m_store.m_idleReaders.push_back(std::move(m_connection));
        }
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    SqliteConnection& connection() { return *m_connection; }

private:
    const NotesStore& m_store;
    std::unique_ptr<SqliteConnection> m_connection;
};

// Runs fn in one read transaction, so its queries all see the same state of the database even
// while a save commits. The lease is declared before the transaction and is thus destroyed after
// it: a connection goes back to the pool with its transaction ended, also when fn throws. The
// result is held in a local across the commit, so fn has to return a value.
template <typename Fn> auto NotesStore::read(Fn&& fn) const
{
    ReaderLease lease(*this);
    SqliteTransaction transaction(lease.connection(), SqliteTransaction::Kind::Read);
    auto result = fn(lease.connection());
    transaction.commit();
    return result;
}

// Runs fn alone on the writer connection and commits if it returns; an exception leaves before the
// commit. Locals are destroyed in reverse order, so the transaction ends first, then the mutex is
// released, and only then does Committed call wrote(). Declaring it after the lock would make that
// call while the write mutex is still held.
template <typename Fn> auto NotesStore::write(Fn&& fn)
{
    struct Committed {
        StoreMaintenance* maintenance;
        bool done = false;
        // The flag is set after commit() returns, so neither a throwing fn nor a failed commit is
        // reported as a write.
        ~Committed()
        {
            if (done && maintenance != nullptr) {
                maintenance->wrote();
            }
        }
    } committed{m_maintenance.get()};
    std::lock_guard lock(m_writeMutex);
    SqliteTransaction transaction(*m_writer, SqliteTransaction::Kind::Write);
    // A void result cannot be stored in a variable, hence the two branches. Both must set the flag
    // after the commit.
    if constexpr (std::is_void_v<decltype(fn(*m_writer))>) {
        fn(*m_writer);
        transaction.commit();
        committed.done = true;
    } else {
        auto result = fn(*m_writer);
        transaction.commit();
        committed.done = true;
        return result;
    }
}

std::filesystem::path NotesStore::databaseFile(const std::filesystem::path& root)
{
    return root / "data" / "notes.db";
}

NotesStore::NotesStore(const std::filesystem::path& documentsRoot, NotesStoreOptions options)
    : m_root(documentsRoot), m_file(databaseFile(documentsRoot)), m_options(std::move(options))
{
    // A clock passed in the options replaces the system one for the dates this store sets itself,
    // since they go through now().
    if (!m_options.clock) {
        m_options.clock = &IsoTime::nowMs;
    }
    // A search page counts as full when it holds exactly the page size, so with 0 an empty page
    // would pass for a full one.
    if (m_options.notePageSize == 0 || m_options.tagPageSize == 0) {
        throw StoreError("page sizes must be positive");
    }
    std::error_code error;
    if (m_root.empty() || !std::filesystem::is_directory(m_root, error)) {
        throw StoreError("the documents folder does not exist: " + m_root.string());
    }
    const auto dataDir = m_file.parent_path();
    std::filesystem::create_directories(dataDir, error);
    if (error) {
        throw StoreError("cannot create " + dataDir.string() + ": " + error.message());
    }
    // Notes are private: only the user may enter the data folder.
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    // The order of the next steps matters: the journal mode and log settings are in place before
    // the migration writes anything, and StoreMaintenance gets the writer and its mutex once the
    // schema is current.
    m_writer = std::make_unique<SqliteConnection>(m_file, SqliteConnection::Access::ReadWrite,
                                                  m_options.durableCommits);
    m_writer->exec("PRAGMA journal_mode = WAL");
    // Checkpoints run in the background (StoreMaintenance), never inside a save; the log is cut
    // back to this size whenever it starts over, so one large import does not leave it large.
    m_writer->exec("PRAGMA wal_autocheckpoint = 0");
    m_writer->exec("PRAGMA journal_size_limit = 67108864");
    StoreSchema::migrate(*m_writer);
    m_maintenance = std::make_unique<StoreMaintenance>(m_file, m_writeMutex, *m_writer,
                                                       m_options.durableCommits);
    // A new index (after a migration) or a rebuild cut short is filled in the background.
    if (m_options.fillSearchIndex && indexedFrom(*m_writer) != 0) {
        // Set before the thread starts, so a rebuildSearchIndex() call cannot slip in between; it
        // is refused until the filling ends. The thread comes last in the constructor because it
        // uses write(), which needs the writer and the maintenance object.
        m_rebuilding.store(true);
        m_indexFiller = std::thread([this] {
            try {
                fillSearchIndexSteps();
            } catch (const std::exception& failure) {
                // Searches stay exact without it (they walk the rest); the next start goes on.
                qCWarning(lcNotesStore) << "filling the search index failed:" << failure.what();
            }
            // Reached after success and after a caught exception alike, so a failed filling does
            // not block a later rebuild.
            m_rebuilding.store(false);
        });
    }
}

NotesStore::~NotesStore()
{
    // Raised before the join: the filler looks at this flag between batches, so closing waits for
    // the batch in progress at most, not for the whole index.
    m_closing.store(true);
    if (m_indexFiller.joinable()) {
        m_indexFiller.join();
    }
    // Maintenance works with the writer connection and its mutex, so it goes while both still
    // exist. The idle readers are closed next, because a connection still reading the log can keep
    // the checkpoint below from truncating it.
    m_maintenance.reset();
    m_idleReaders.clear();
    if (m_writer) {
        try {
            // Folds the write-ahead log back into the file so a copied data folder is whole.
            m_writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const StoreError&) {
        }
    }
}

std::int64_t NotesStore::now() const
{
    return m_options.clock();
}

NoteListOut NotesStore::noteList(const NoteListQuery& query) const
{
    return noteSearch(query, {});
}

// Texts and cursor are parsed before read(), so bad input is refused without taking a connection.
// Inside, the page comes from one of three routes: a plain walk when the index cannot help, a
// bounded walk for common words, or the index. The needles are set for all three, so the route
// changes the cost and not the result.
NoteListOut NotesStore::noteSearch(const NoteListQuery& query, std::string_view text) const
{
    const NoteScope scope = NoteScope::fromFilter(query.filter);
    const SearchTerms search = parseSearch(text);
    const Cursor cursor = parseCursor(query.cursor);
    std::vector<std::string> tagPaths = query.tags;
    if (query.tag) {
        tagPaths.push_back(*query.tag);
    }
    return read([&](SqliteConnection& db) {
        NoteRepository::PageRequest request;
        for (const std::string& path : tagPaths) {
            if (path.empty()) {
                continue;
            }
            const auto tagId = TagRepository::findByPath(db, path);
            if (!tagId) {
                // A tag path that does not exist can match no note, so the whole answer is an
                // empty page rather than an error.
                return NoteListOut{};
            }
            request.tagIds.push_back(*tagId);
        }
        for (const std::string& term : search.terms) {
            request.needles.push_back(SearchFunctions::foldNeedle(term));
        }
        request.markTerms = search.terms;
        request.offset = cursor.offset;
        // The id is turned into a list position at the time of the call, using the note's present
        // pin and date. A note deleted for good has no position left to continue from, hence the
        // error instead of a guess.
        if (cursor.afterId) {
            const auto after = NoteRepository::find(db, *cursor.afterId);
            if (!after) {
                throw StoreError("the paging position names a note that no longer exists; "
                                 "reload the list");
            }
            request.after = after;
        }
        request.limit = m_options.notePageSize;
        const std::string match = SearchFunctions::indexQuery(search.terms);
        if (match.empty()) {
            // No term the index knows (one character, or two that are not Han): the walk is the
            // search.
            return NoteListOut{NoteRepository::page(db, scope, request), std::nullopt};
        }
        // Common terms fill a page within the first notes of the list, found at memory speed;
        // asking the index first would cost more than the whole walk. When the walk falls
        // short, the rest goes through the index.
        if (m_options.searchWalkNotes > 0) {
            // Take a page size of 50. If the bounded walk finds 50 hits, they are the page. If it
            // finds 12 and the list goes on, the 12 are dropped and the whole page is asked for
            // again through the index, so nothing has to be merged.
            request.walkEnd =
                NoteRepository::walkEnd(db, scope, request.after, m_options.searchWalkNotes);
            auto items = NoteRepository::page(db, scope, request);
            // No end: the walk reached the end of the list, so it saw every candidate.
            if (items.size() == request.limit || !request.walkEnd) {
                return NoteListOut{std::move(items), std::nullopt};
            }
            // Left set, the end would also bound the index query and hide the hits beyond the
            // walk.
            request.walkEnd.reset();
        }
        request.match = match;
        // Read in the same transaction as the page, so this mark and the index contents belong
        // together even while a batch is being filled in.
        request.indexedFrom = indexedFrom(db);
        // While part of the notes is not indexed, the index's count says nothing about them, so
        // the list is walked in order.
        if (request.indexedFrom == 0) {
            request.fewCandidates = fewCandidates(db, match);
        }
        return NoteListOut{NoteRepository::page(db, scope, request), std::nullopt};
    });
}

NoteListOut NotesStore::noteListDeleted(const std::optional<std::string>& cursor) const
{
    NoteListQuery query;
    query.filter = "trash";
    query.cursor = cursor;
    return noteList(query);
}

NoteCreateOut NotesStore::noteCreate(const NoteCreateIn& in)
{
    // One input gives one result, so front() is valid; a refused note throws before it is reached.
    return noteCreateMany({in}).front();
}

std::vector<NoteCreateOut> NotesStore::noteCreateMany(const std::vector<NoteCreateIn>& notes)
{
    // Everything that can be refused is checked before the transaction starts.
    struct Prepared {
        NoteRepository::Row row;
        std::vector<std::string> tags;
        std::string device;
    };
    std::vector<Prepared> prepared;
    prepared.reserve(notes.size());
    for (const NoteCreateIn& in : notes) {
        Prepared note;
        note.row.meta = checkedMeta(in.meta);
        note.tags = TagPath::cleanNoteTags(in.tags);
        note.row.tagsJson = NoteRepository::tagsToJson(note.tags);
        note.device = cleanDeviceName(in.deviceName);
        note.row.content = in.content;
        note.row.title = givenOrDerivedTitle(in.title, in.content);
        // The summary needs the final title, because it leaves out the line that title came from.
        note.row.summary = NoteText::summary(in.content, note.row.title);
        if (in.id) {
            const bool plain = !in.id->empty() && in.id->size() <= 64 &&
                               std::all_of(in.id->begin(), in.id->end(), [](char c) {
                                   return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                                          c == '-' || c == '_';
                               });
            if (!plain) {
                throw StoreError("the note id is not valid");
            }
        }
        // A given id may be up to 64 letters, digits, hyphens and underscores and need not be a
        // UUID. An id that is present but empty is refused above and not replaced by a generated
        // one.
        note.row.id = in.id ? *in.id : Uuid::v4();
        note.row.pinned = in.pinned ? 1 : 0;
        note.row.historyId = Uuid::v4();
        note.row.branch = kMainBranch;
        prepared.push_back(std::move(note));
    }
    return write([&](SqliteConnection& db) {
        std::vector<NoteCreateOut> created;
        created.reserve(prepared.size());
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            NoteRepository::Row& row = prepared[i].row;
            // Generated ids are not looked up. An id used twice in one batch is caught too, since
            // the first note is already inserted in this transaction; the throw then keeps the
            // whole batch from being committed.
            if (notes[i].id && NoteRepository::find(db, row.id)) {
                throw StoreError("a note with this id exists already: " + row.id);
            }
            row.spaceId = SpaceRepository::resolveNoteSpace(db, notes[i].spaceId);
            const std::int64_t at = now();
            // Both dates fall back separately to the same clock reading: a note given an old
            // creation date alone still counts as updated now.
            row.updatedMs = notes[i].updatedMs.value_or(at);
            row.updatedAt = IsoTime::format(row.updatedMs);
            row.createdAt = IsoTime::format(notes[i].createdMs.value_or(at));
            const std::int64_t seq = NoteRepository::insert(db, row);
            TagRepository::setNoteTags(db, seq, prepared[i].tags);
            // Comes after the insert, which yields the sequence number that tags and history refer
            // to. The version has no parent and starts the main branch.
            HistoryRepository::append(db,
                                      {seq, row.historyId, std::nullopt, row.branch,
                                       HistoryRepository::Kind::Create, prepared[i].device,
                                       row.updatedAt, row.updatedMs, row.title, row.tagsJson,
                                       row.meta, row.content},
                                      {}, m_options.historyWindowMs);
            created.push_back({row.id, row.historyId, row.createdAt, row.title, row.summary});
        }
        return created;
    });
}

// Saves the text as a new version and makes it the current one. The checks and derived texts are
// done before the write lock is taken. Inside, key keeps the history id from before the update,
// which is needed to detect a conflict and to link the new version to its predecessor.
NoteUpdateOut NotesStore::noteUpdate(const NoteUpdateIn& in)
{
    const std::string noteId = cleanNoteId(in.noteId);
    NoteRepository::Row row;
    row.meta = checkedMeta(in.meta);
    const std::vector<std::string> tags = TagPath::cleanNoteTags(in.tags);
    row.tagsJson = NoteRepository::tagsToJson(tags);
    const std::string device = cleanDeviceName(in.deviceName);
    row.content = in.content;
    row.title = givenOrDerivedTitle(in.title.value_or(std::string()), in.content);
    row.summary = NoteText::summary(in.content, row.title);
    row.historyId = Uuid::v4();
    return write([&](SqliteConnection& db) {
        const NoteRepository::Key key = NoteRepository::require(db, noteId);
        row.spaceId = SpaceRepository::resolveNoteSpace(db, in.spaceId);
        row.updatedMs = in.updatedMs.value_or(now());
        row.updatedAt = IsoTime::format(row.updatedMs);
        // Without a given date createdAt stays empty, which NoteRepository::update() takes as
        // keeping the old one.
        if (in.createdMs) {
            row.createdAt = IsoTime::format(*in.createdMs);
        }
        HistoryRepository::Draft version{
            key.seq,  row.historyId, key.historyId, key.branch, HistoryRepository::Kind::Edit,
            device,   row.updatedAt, row.updatedMs, row.title,  row.tagsJson,
            row.meta, row.content};
        // Example: the current version is B, made from A, and an editor that opened A saves. A
        // differs from B, so the save becomes a fork with parent A on a new branch, and B remains
        // in the history. Had the editor started from B, it would be an ordinary edit on the same
        // branch.
        if (in.parentHistoryId != key.historyId) {
            // The edit started from an older version than the current one: keep both texts by
            // making this one current on a branch of its own; the other stays in the history.
            version.kind = HistoryRepository::Kind::Fork;
            version.parentId = in.parentHistoryId.empty()
                                   ? std::nullopt
                                   : std::optional<std::string>(in.parentHistoryId);
            version.branch = Uuid::v4();
        }
        // Set after the conflict check, so the note's row and its history entry name the same
        // branch.
        row.branch = version.branch;
        NoteRepository::update(db, key.seq, row);
        TagRepository::setNoteTags(db, key.seq, tags);
        // A brought-along date may lie before the version it follows: no window can fold them.
        const std::int64_t window =
            in.updatedMs ? std::numeric_limits<std::int64_t>::min() : m_options.historyWindowMs;
        HistoryRepository::append(db, std::move(version), key.historyId, window);
        return NoteUpdateOut{row.historyId, row.updatedAt, row.branch, row.title, row.summary};
    });
}

NoteDetail NotesStore::noteDetail(std::string_view noteId) const
{
    const std::string id = cleanNoteId(noteId);
    return read([&](SqliteConnection& db) {
        auto detail = NoteRepository::detail(db, id);
        if (!detail) {
            throw StoreError("note not found: " + id.substr(0, 80));
        }
        return *detail;
    });
}

void NotesStore::noteDelete(const std::vector<std::string>& noteIds)
{
    write([&](SqliteConnection& db) {
        const std::int64_t at = now();
        const std::string atText = IsoTime::format(at);
        for (const std::string& id : uniqueIds(noteIds)) {
            const auto key = NoteRepository::require(db, cleanNoteId(id));
            // A note already in the trash keeps its first deletion date. An unknown id throws, and
            // then none of the batch is moved, since all of it shares one transaction.
            if (key.deletedMs) {
                continue;
            }
            auto trash =
                db.prepare("UPDATE notes SET deleted_at = ?2, deleted_ms = ?3 WHERE seq = ?1");
            trash->bind(1, key.seq).bind(2, atText).bind(3, at);
            trash->run();
        }
    });
}

void NotesStore::noteDeletePermanent(const std::vector<std::string>& noteIds)
{
    write([&](SqliteConnection& db) {
        for (const std::string& id : uniqueIds(noteIds)) {
            const auto key = NoteRepository::require(db, cleanNoteId(id));
            // Deleting for good takes two steps by design of this check: a note outside the trash
            // stops the batch, and the notes dropped earlier in the same call stay as well.
            if (!key.deletedMs) {
                throw StoreError("only notes in the trash can be deleted for good; move the note "
                                 "to the trash first: " +
                                 id);
            }
            // Read while the note still has its row. They are handed to prune() after the delete,
            // when this note no longer counts as a user of those tags.
            const auto tagIds = TagRepository::tagIdsOfNote(db, key.seq);
            auto drop = db.prepare("DELETE FROM notes WHERE seq = ?");
            drop->bind(1, key.seq);
            drop->run();
            TagRepository::prune(db, tagIds);
        }
    });
}

void NotesStore::noteRestoreDelete(const std::vector<std::string>& noteIds)
{
    write([&](SqliteConnection& db) {
        for (const std::string& id : uniqueIds(noteIds)) {
            const auto key = NoteRepository::require(db, cleanNoteId(id));
            // Both columns are cleared together, as noteDelete() sets them together; NoteScope
            // tells trashed notes by deleted_ms alone. For a note that is not in the trash this
            // changes nothing, so no check is needed.
            auto restore =
                db.prepare("UPDATE notes SET deleted_at = NULL, deleted_ms = NULL WHERE seq = ?");
            restore->bind(1, key.seq);
            restore->run();
        }
    });
}

void NotesStore::noteMaskAsPinned(std::string_view noteId, bool pinned)
{
    const std::string id = cleanNoteId(noteId);
    write([&](SqliteConnection& db) {
        const auto key = NoteRepository::require(db, id);
        // Changes the pin alone: the update date stays as it is and no history version is added.
        auto pin = db.prepare("UPDATE notes SET pinned = ?2 WHERE seq = ?1");
        pin->bind(1, key.seq).bind(2, std::int64_t{pinned ? 1 : 0});
        pin->run();
    });
}

NoteCount NotesStore::noteCount() const
{
    return read([](SqliteConnection& db) { return NoteRepository::counts(db); });
}

std::vector<NoteVersion> NotesStore::noteHistory(std::string_view noteId) const
{
    const std::string id = cleanNoteId(noteId);
    return read([&](SqliteConnection& db) {
        // Looking up the note first makes an unknown id an error instead of an empty history. It
        // also yields the current version's id, which the list is given.
        const auto key = NoteRepository::require(db, id);
        return HistoryRepository::list(db, key.seq, key.historyId);
    });
}

std::string NotesStore::noteVersionContent(std::string_view historyId) const
{
    const std::string id(historyId);
    return read([&](SqliteConnection& db) {
        auto content = HistoryRepository::content(db, id);
        // Tests whether the version exists, not whether it has text: a version with empty content
        // is returned as an empty string.
        if (!content) {
            throw StoreError("note version not found: " + id.substr(0, 80));
        }
        return *content;
    });
}

std::uint32_t NotesStore::rebuildSearchIndex()
{
    bool expected = false;
    // Claims the flag in one atomic step, so of two simultaneous calls one goes on and the other
    // throws. The filling started by the constructor uses the same flag.
    if (!m_rebuilding.compare_exchange_strong(expected, true)) {
        throw StoreError("the search index is already being rebuilt");
    }
    struct Done {
        std::atomic<bool>& flag;
        // Clears the flag on each way out, including an exception from either step below.
        ~Done() { flag.store(false); }
    } done{m_rebuilding};
    // Emptied at once; searches walk the notes not indexed again yet, so they stay exact.
    const auto count = write([](SqliteConnection& db) {
        // Emptying the index and moving the mark share a transaction, so no search sees an empty
        // index that is still marked as complete. With a highest note of 1200 the mark becomes
        // 1201, which makes every note a candidate without the index; with no notes it becomes 0,
        // meaning nothing is left to fill.
        db.exec("INSERT INTO note_fts(note_fts) VALUES ('delete-all')");
        db.exec("UPDATE search_index_state SET indexed_from = "
                "(SELECT coalesce(max(note_seq) + 1, 0) FROM note_bodies)");
        auto notes = db.prepare("SELECT count(*) FROM note_bodies");
        return static_cast<std::uint32_t>(notes->step() ? notes->int64(0) : 0);
    });
    // Runs on the caller's thread, so the call returns once the filling is done or the store is
    // closing. The returned count is the one taken when the index was emptied.
    fillSearchIndexSteps();
    return count;
}

void NotesStore::fillSearchIndexSteps()
{
    // Newest notes first: the first pages of a search come from them. Each step is its own
    // transaction, so saves go on between steps; a step left undone when the store closes is
    // taken up when it opens again.
    while (!m_closing.load()) {
        const bool more = write([](SqliteConnection& db) {
            // Read afresh in each transaction, so the stored mark alone says where to go on, also
            // after a restart.
            const std::int64_t from = indexedFrom(db);
            if (from == 0) {
                return false;
            }
            auto next = db.prepare("SELECT note_seq FROM note_bodies WHERE note_seq < ?1 "
                                   "ORDER BY note_seq DESC LIMIT 1 OFFSET ?2");
            // Take notes 1 to 1200 and a mark of 1201. The row 500 places down is 700, so this
            // step covers 701 to 1200 and the mark becomes 701. The next covers 201 to 700. Then
            // fewer than 501 notes remain, no row comes back, and 1 to 200 are taken with a mark
            // of 0. Counting rows, not numbers, keeps batches full across gaps.
            next->bind(1, from).bind(2, kIndexBatchNotes);
            // The step's lowest note stays out when more follow: it starts the next step.
            const std::int64_t to = next->step() ? next->int64(0) + 1 : 0;
            auto fill = db.prepare(
                "INSERT INTO note_fts(rowid, title, content) SELECT note_seq, title, content "
                "FROM note_bodies WHERE note_seq >= ?1 AND note_seq < ?2");
            fill->bind(1, to).bind(2, from);
            fill->run();
            // Belongs in the same transaction as the insert: if one were committed without the
            // other, notes would be indexed twice or be taken as indexed when they are not.
            auto mark = db.prepare("UPDATE search_index_state SET indexed_from = ?1");
            mark->bind(1, to);
            mark->run();
            return to != 0;
        });
        if (!more) {
            return;
        }
    }
}

std::vector<SpaceItem> NotesStore::spaceList() const
{
    return read([](SqliteConnection& db) { return SpaceRepository::list(db); });
}

std::string NotesStore::spaceCreate(std::string_view name)
{
    return write([&](SqliteConnection& db) {
        // The clock is read inside the lambda, after the write lock is held, so time spent waiting
        // for another save is not part of the date.
        return SpaceRepository::create(db, name, IsoTime::format(now()));
    });
}

void NotesStore::spaceUpdate(std::string_view id, std::string_view name)
{
    write([&](SqliteConnection& db) {
        SpaceRepository::rename(db, id, name, IsoTime::format(now()));
    });
}

void NotesStore::spaceDelete(std::string_view id)
{
    write([&](SqliteConnection& db) { SpaceRepository::remove(db, id); });
}

void NotesStore::spaceUpdateOrder(std::string_view movedId,
                                  const std::optional<std::string>& prevId,
                                  const std::optional<std::string>& nextId)
{
    write([&](SqliteConnection& db) { SpaceRepository::reorder(db, movedId, prevId, nextId); });
}

std::vector<TagListItem>
NotesStore::tagListWithNoteCount(const std::optional<std::string>& parentId,
                                 const std::optional<std::string>& spaceId, bool isDeleted) const
{
    // Passing "trash" as the space id gives the deleted notes of all spaces even when isDeleted is
    // false.
    const NoteScope scope = NoteScope::fromTagScope(spaceId, isDeleted);
    return read([&](SqliteConnection& db) { return TagRepository::level(db, parentId, scope); });
}

TagFlatListOut NotesStore::tagFlatListWithNoteCount(const std::optional<std::string>& spaceId,
                                                    bool isDeleted, std::uint32_t page) const
{
    const NoteScope scope = NoteScope::fromTagScope(spaceId, isDeleted);
    return read([&](SqliteConnection& db) {
        return TagRepository::flatPage(db, scope, page, m_options.tagPageSize);
    });
}

std::vector<PublishSite> NotesStore::publishSiteList() const
{
    return read([](SqliteConnection& db) { return PublishSiteRepository::list(db); });
}

PublishSite NotesStore::publishSiteGet(std::int64_t id) const
{
    return read([&](SqliteConnection& db) { return PublishSiteRepository::get(db, id); });
}

PublishSite NotesStore::publishSiteCreate(const PublishSiteIn& in)
{
    // Sites are given the time in milliseconds, whereas the space calls above pass it as formatted
    // text.
    return write([&](SqliteConnection& db) { return PublishSiteRepository::create(db, in, now()); });
}

PublishSite NotesStore::publishSiteUpdate(std::int64_t id, const PublishSiteIn& in)
{
    return write(
        [&](SqliteConnection& db) { return PublishSiteRepository::update(db, id, in, now()); });
}

void NotesStore::publishSiteDelete(std::int64_t id)
{
    write([&](SqliteConnection& db) { PublishSiteRepository::remove(db, id); });
}

std::vector<PublishNote> NotesStore::publishNotes(const std::string& spaceId) const
{
    return read([&](SqliteConnection& db) { return PublishSiteRepository::notesOfSpace(db, spaceId); });
}

std::optional<PublishNote> NotesStore::publishNote(const std::string& spaceId,
                                                   const std::string& noteId) const
{
    return read([&](SqliteConnection& db) {
        // None is passed on to the caller as an ordinary answer, unlike noteDetail(), which throws
        // for a note it cannot find.
        return PublishSiteRepository::noteOfSpace(db, spaceId, noteId);
    });
}

} // namespace vesko::store
