// The notes store on a generated library (100,000 notes of about 2 KB, a tenth of them
// Chinese; VESKO_BENCH_NOTES changes the count, VESKO_BENCH_DIR keeps the library in that folder
// and uses it again on the next run). Each store figure has a Raw twin: the same query on the
// same file through a bare SQLite statement, so the pair shows the store's overhead (argument
// checks, cursor lookup, the bounded walk before the index, row mapping, search excerpts, tag
// links, history). Targets at 100,000 notes: a page under 2 ms, a search under 30 ms, a save
// under 2 ms at the median and 5 ms at the 95th percentile (both are printed as counters); at
// 1,000,000 notes an index under 1 GB and a four-character Chinese search under 30 ms.
// BM_Store_Sizes prints the database, log, index and text sizes.

#include "store/notes_store.h"
#include "store/search_functions.h"
#include "store/uuid.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using namespace vesko::store;

const char* const kChinese =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可"
    "主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家"
    "电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还"
    "因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原";

struct Library {
    Library() = default;
    Library(Library&&) = default;
    ~Library()
    {
        store.reset();
        if (!root.empty() && !kept) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
    std::filesystem::path root;
    bool kept = false;
    std::unique_ptr<NotesStore> store;
    std::string afterId;
    std::string updateId;
    std::string updateParent;
    std::string updateContent;
};

std::string englishText(std::mt19937& rng, std::size_t bytes, bool rare)
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        std::mt19937 wordRng(7);
        for (int i = 0; i < 3000; ++i) {
            std::string word;
            const int length = 3 + static_cast<int>(wordRng() % 7);
            for (int k = 0; k < length; ++k) {
                word.push_back(static_cast<char>('a' + wordRng() % 26));
            }
            list.push_back(word);
        }
        return list;
    }();
    // A Zipf-like pick: low indexes are common.
    std::string text = "# Note " + std::to_string(rng()) + "\n\n";
    while (text.size() < bytes) {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        const auto index = static_cast<std::size_t>(std::pow(u, 3.0) * (words.size() - 1));
        text += words[index];
        text += (rng() % 12 == 0) ? ".\n" : " ";
        if (rng() % 40 == 0) {
            text += "project ";
        }
    }
    if (rare) {
        text += " zanzibarite";
    }
    return text;
}

std::string chineseText(std::mt19937& rng, std::size_t bytes, bool two, bool four)
{
    static const std::u32string chars = [] {
        std::u32string out;
        const std::string utf8 = kChinese;
        for (std::size_t i = 0; i + 2 < utf8.size(); i += 3) {
            out.push_back(static_cast<char32_t>(
                ((utf8[i] & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F)));
        }
        return out;
    }();
    std::string text = "# 笔记\n\n";
    const auto put = [&text](char32_t c) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    };
    while (text.size() < bytes) {
        put(chars[rng() % chars.size()]);
        if (rng() % 30 == 0) {
            text += "。\n";
        }
    }
    if (two) {
        text += "蝴蝶";
    }
    if (four) {
        text += "全文检索";
    }
    return text;
}

Library& library()
{
    static Library lib = [] {
        Library made;
        const char* countText = std::getenv("VESKO_BENCH_NOTES");
        const int count = countText != nullptr ? std::atoi(countText) : 100'000;
        // VESKO_BENCH_DIR keeps the library there and uses it again on the next run: a million
        // notes take many minutes to make.
        const char* keep = std::getenv("VESKO_BENCH_DIR");
        made.kept = keep != nullptr && *keep != '\0';
        made.root = made.kept
                        ? std::filesystem::path(keep)
                        : std::filesystem::temp_directory_path() / ("store-bench-" + Uuid::v4());
        const bool madeBefore =
            made.kept && std::filesystem::exists(NotesStore::databaseFile(made.root));
        std::filesystem::create_directories(made.root);
        NotesStoreOptions options;
        options.durableCommits = false;
        made.store = std::make_unique<NotesStore>(made.root, options);
        const std::string space = madeBefore ? std::string() : made.store->spaceCreate("Bench");
        // One long import grows the write-ahead log without bound (the store copies it back
        // once saves pause); copy it back after each batch so a million notes fit on the disk.
        sqlite3* checkpointer = nullptr;
        sqlite3_open_v2(NotesStore::databaseFile(made.root).c_str(), &checkpointer,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(checkpointer, 5000);
        std::mt19937 rng(42);
        std::vector<NoteCreateIn> batch;
        for (int i = 0; !madeBefore && i < count; ++i) {
            NoteCreateIn note;
            const bool chinese = i % 10 == 0;
            note.content = chinese ? chineseText(rng, 2048, i % 50 == 0, i % 700 == 0)
                                   : englishText(rng, 2048, i % 9973 == 0);
            note.tags = {"area/" + std::to_string(i % 20), "kind/" + std::to_string(i % 7)};
            if (i % 3 == 0) {
                note.spaceId = space;
            }
            note.deviceName = "bench";
            batch.push_back(std::move(note));
            if (batch.size() == 2000 || i + 1 == count) {
                (void)made.store->noteCreateMany(batch);
                batch.clear();
                sqlite3_wal_checkpoint_v2(checkpointer, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                          nullptr, nullptr);
            }
        }
        sqlite3_close(checkpointer);
        NoteListQuery query;
        query.filter = "all";
        query.cursor = "1000";
        made.afterId = made.store->noteList(query).items.at(0).id;
        query.cursor.reset();
        made.updateId = made.store->noteList(query).items.at(5).id;
        const NoteDetail detail = made.store->noteDetail(made.updateId);
        made.updateParent = detail.historyId;
        made.updateContent = detail.content;
        return made;
    }();
    return lib;
}

sqlite3* raw();

// An import leaves the index in many small segments, which the store's background maintenance
// merges while the user is idle. Measure the library as it stands once that has caught up: the
// same merges, run to the end, and the log copied back.
void settle()
{
    for (int step = 1;; ++step) {
        const sqlite3_int64 before = sqlite3_total_changes64(raw());
        sqlite3_exec(raw(), "INSERT INTO note_fts(note_fts, rank) VALUES ('merge', 500)", nullptr,
                     nullptr, nullptr);
        if (sqlite3_total_changes64(raw()) - before < 2) {
            break;
        }
        if (step % 50 == 0) {
            sqlite3_exec(raw(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(raw(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// A bare read connection on the same file.
sqlite3* raw()
{
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(NotesStore::databaseFile(library().root).c_str(), &handle,
                        SQLITE_OPEN_READWRITE, nullptr);
        // The same page access and commit mode as the store's connections, so only the store's
        // own work differs.
        sqlite3_exec(handle,
                     "PRAGMA mmap_size = 268435456; PRAGMA cache_size = -16384; "
                     "PRAGMA synchronous = NORMAL",
                     nullptr, nullptr, nullptr);
        // The store's background maintenance holds the write lock now and then.
        sqlite3_busy_timeout(handle, 5000);
        // The index's tokenizer: without it the index cannot be opened.
        SearchFunctions::install(handle);
        return handle;
    }();
    return db;
}

// Steps a statement to the end, reading the columns a list row needs.
void runRaw(sqlite3_stmt* statement, benchmark::State& state)
{
    std::size_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        }
        ++rows;
    }
    sqlite3_reset(statement);
    state.counters["rows"] = static_cast<double>(rows);
}

constexpr const char* kRawPage =
    "SELECT n.id, n.title, n.summary, n.created_at, n.updated_at, n.deleted_at, n.space_id, "
    "s.name, n.pinned, n.tags FROM notes n LEFT JOIN spaces s ON s.id = n.space_id "
    "WHERE n.deleted_ms IS NULL ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC LIMIT 50";

void BM_Store_FirstPage(benchmark::State& state)
{
    library();
    static const bool settled = (settle(), true);
    (void)settled;
    NoteListQuery query;
    query.filter = "all";
    for (auto _ : state) {
        benchmark::DoNotOptimize(library().store->noteList(query));
    }
}

void BM_Raw_FirstPage(benchmark::State& state)
{
    library();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw(), kRawPage, -1, &statement, nullptr);
    for (auto _ : state) {
        runRaw(statement, state);
    }
    sqlite3_finalize(statement);
}

void BM_Store_PageAfterId1000(benchmark::State& state)
{
    NoteListQuery query;
    query.filter = "all";
    query.cursor = library().afterId;
    for (auto _ : state) {
        benchmark::DoNotOptimize(library().store->noteList(query));
    }
}

void BM_Raw_PageAfterId1000(benchmark::State& state)
{
    sqlite3_stmt* key = nullptr;
    sqlite3_prepare_v2(raw(), "SELECT pinned, updated_ms, seq FROM notes WHERE id = ?", -1, &key,
                       nullptr);
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(
        raw(),
        "SELECT n.id, n.title, n.summary, n.created_at, n.updated_at, n.deleted_at, n.space_id, "
        "s.name, n.pinned, n.tags FROM notes n LEFT JOIN spaces s ON s.id = n.space_id "
        "WHERE n.deleted_ms IS NULL AND (n.pinned, n.updated_ms, n.seq) < (?, ?, ?) "
        "ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC LIMIT 50",
        -1, &page, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(key, 1, library().afterId.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(key);
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_int64(page, i + 1, sqlite3_column_int64(key, i));
        }
        sqlite3_reset(key);
        runRaw(page, state);
    }
    sqlite3_finalize(key);
    sqlite3_finalize(page);
}

void storeSearch(benchmark::State& state, const char* text)
{
    library();
    NoteListQuery query;
    query.filter = "all";
    for (auto _ : state) {
        const NoteListOut page = library().store->noteSearch(query, text);
        state.counters["rows"] = static_cast<double>(page.items.size());
    }
}

// How a bare statement finds a search's page: walking the list with instr, or with the index's
// candidates (every gram of the term ANDed, instr confirming) either met while walking the list
// or, when they are few, put in list order before any text is read. Each twin runs the plan the
// store picks for its term at 1,000,000 notes.
enum class RawPlan { Walk, IndexWalk, IndexSorted };

void rawSearch(benchmark::State& state, const char* text, RawPlan plan)
{
    library();
    const std::string columns =
        "SELECT n.id, n.title, n.summary, n.created_at, n.updated_at, n.deleted_at, "
        "n.space_id, s.name, n.pinned, n.tags, b.content";
    const std::string order = " ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC";
    const std::string confirm = "(instr(b.title, ?1) OR instr(b.content, ?1))";
    const std::string candidates = "n.seq IN (SELECT rowid FROM note_fts WHERE note_fts MATCH ?2)";
    const std::string sql =
        plan == RawPlan::IndexSorted
            ? columns + " FROM (SELECT n.seq AS seq FROM notes n WHERE n.deleted_ms IS NULL AND " +
                  candidates + order +
                  " LIMIT -1) c CROSS JOIN notes n ON n.seq = c.seq CROSS JOIN note_bodies b ON "
                  "b.note_seq = c.seq LEFT JOIN spaces s ON s.id = n.space_id WHERE " +
                  confirm + " LIMIT 50"
            : columns +
                  " FROM notes n LEFT JOIN spaces s ON s.id = n.space_id JOIN note_bodies b "
                  "ON b.note_seq = n.seq WHERE n.deleted_ms IS NULL AND " +
                  (plan == RawPlan::IndexWalk ? "+" + candidates + " AND " : std::string()) +
                  confirm + order + " LIMIT 50";
    const std::string match = SearchFunctions::indexQuery({text});
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw(), sql.c_str(), -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, text, -1, SQLITE_STATIC);
        if (plan != RawPlan::Walk) {
            sqlite3_bind_text(statement, 2, match.c_str(), -1, SQLITE_STATIC);
        }
        runRaw(statement, state);
    }
    sqlite3_finalize(statement);
}

void BM_Store_SearchCommonWord(benchmark::State& s)
{
    storeSearch(s, "project");
}
void BM_Raw_SearchCommonWord(benchmark::State& s)
{
    rawSearch(s, "project", RawPlan::Walk);
}
void BM_Store_SearchRareWord(benchmark::State& s)
{
    storeSearch(s, "zanzibarite");
}
void BM_Raw_SearchRareWord(benchmark::State& s)
{
    rawSearch(s, "zanzibarite", RawPlan::IndexSorted);
}
void BM_Store_SearchChinese2(benchmark::State& s)
{
    storeSearch(s, "蝴蝶");
}
void BM_Raw_SearchChinese2(benchmark::State& s)
{
    rawSearch(s, "蝴蝶", RawPlan::IndexWalk);
}
void BM_Store_SearchChinese4(benchmark::State& s)
{
    storeSearch(s, "全文检索");
}
void BM_Raw_SearchChinese4(benchmark::State& s)
{
    rawSearch(s, "全文检索", RawPlan::IndexWalk);
}

// Times each iteration's body and reports the median and the 95th percentile beside the mean.
class SaveTimes final {
public:
    void add(std::chrono::steady_clock::duration took)
    {
        m_us.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    void report(benchmark::State& state)
    {
        if (m_us.empty()) {
            return;
        }
        std::sort(m_us.begin(), m_us.end());
        state.counters["p50_us"] = m_us[m_us.size() / 2];
        state.counters["p95_us"] = m_us[std::min(m_us.size() - 1, m_us.size() * 95 / 100)];
    }

private:
    std::vector<double> m_us;
};

void BM_Store_UpdateWithHistory(benchmark::State& state)
{
    Library& lib = library();
    int i = 0;
    SaveTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        NoteUpdateIn in;
        in.noteId = lib.updateId;
        in.content = lib.updateContent + " edit " + std::to_string(++i);
        in.tags = {"area/1"};
        in.deviceName = "bench";
        in.parentHistoryId = lib.updateParent;
        lib.updateParent = lib.store->noteUpdate(in).historyId;
        times.add(std::chrono::steady_clock::now() - start);
    }
    times.report(state);
}

void BM_Raw_UpdateWithHistory(benchmark::State& state)
{
    Library& lib = library();
    sqlite3_stmt* body = nullptr;
    sqlite3_prepare_v2(raw(),
                       "UPDATE note_bodies SET content = ?1 WHERE note_seq = "
                       "(SELECT seq FROM notes WHERE id = ?2)",
                       -1, &body, nullptr);
    sqlite3_stmt* note = nullptr;
    sqlite3_prepare_v2(raw(), "UPDATE notes SET updated_ms = updated_ms + 1 WHERE id = ?1", -1,
                       &note, nullptr);
    int i = 0;
    SaveTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string content = lib.updateContent + " raw " + std::to_string(++i);
        int rc = sqlite3_exec(raw(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(body, 1, content.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(body, 2, lib.updateId.c_str(), -1, SQLITE_STATIC);
        rc = rc == SQLITE_OK ? sqlite3_step(body) : rc;
        sqlite3_reset(body);
        sqlite3_bind_text(note, 1, lib.updateId.c_str(), -1, SQLITE_STATIC);
        rc = rc == SQLITE_DONE ? sqlite3_step(note) : rc;
        sqlite3_reset(note);
        rc = rc == SQLITE_DONE ? sqlite3_exec(raw(), "COMMIT", nullptr, nullptr, nullptr) : rc;
        if (rc != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw()));
            sqlite3_exec(raw(), "ROLLBACK", nullptr, nullptr, nullptr);
            break;
        }
        times.add(std::chrono::steady_clock::now() - start);
    }
    times.report(state);
    sqlite3_finalize(body);
    sqlite3_finalize(note);
}

double fileMegabytes(const std::filesystem::path& file)
{
    std::error_code ignored;
    const auto size = std::filesystem::file_size(file, ignored);
    return ignored ? 0.0 : static_cast<double>(size) / 1e6;
}

// Sizes on disk after the saves above: the database, its log and the search index's share.
void BM_Store_Sizes(benchmark::State& state)
{
    const std::filesystem::path file = NotesStore::databaseFile(library().root);
    double indexBytes = 0;
    double indexPages = 0;
    double textBytes = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        // The index's blocks, and the pages of the tables that hold the index.
        sqlite3_prepare_v2(raw(),
                           "SELECT (SELECT sum(length(block)) FROM note_fts_data), "
                           "(SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name = "
                           "'note_fts_data') + (SELECT coalesce(sum(pgsize), 0) FROM dbstat "
                           "WHERE name = 'note_fts_idx') + (SELECT coalesce(sum(pgsize), 0) "
                           "FROM dbstat WHERE name = 'note_fts_docsize'), "
                           "(SELECT sum(length(title) + length(content)) FROM note_bodies)",
                           -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            indexBytes = sqlite3_column_double(statement, 0);
            indexPages = sqlite3_column_double(statement, 1);
            textBytes = sqlite3_column_double(statement, 2);
        }
        sqlite3_finalize(statement);
    }
    state.counters["db_MB"] = fileMegabytes(file);
    state.counters["wal_MB"] = fileMegabytes(file.string() + "-wal");
    state.counters["index_MB"] = indexBytes / 1e6;
    state.counters["index_pages_MB"] = indexPages / 1e6;
    state.counters["text_MB"] = textBytes / 1e6;
}

} // namespace

BENCHMARK(BM_Store_FirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_FirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_PageAfterId1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_PageAfterId1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_SearchCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_SearchCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_SearchRareWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_SearchRareWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_SearchChinese2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_SearchChinese2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_SearchChinese4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_SearchChinese4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_UpdateWithHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_UpdateWithHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
