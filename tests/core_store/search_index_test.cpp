// The search index only narrows; the substring test decides. Over a generated library in mixed
// scripts, every query must give the same notes in the same order whichever way it goes:
// through the index, by walking the list, with the index part-filled, and across the migration
// of an older file whose index is rebuilt.

#include "store/search_functions.h"
#include "store/sqlite_connection.h"
#include "store/store_schema.h"
#include "store_fixture.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <chrono>
#include <random>
#include <thread>

namespace vesko::store::test {
namespace {

// Words whose folding, script or punctuation an index can get wrong. "ſ" (long s), the Kelvin
// sign and the final sigma fold to letters they do not lowercase to.
const std::vector<std::string> kWords = {
    "fox",        "FOX",      "Foxglove",   "project",
    "PROJECTION", "naïve",    "Straße",     "STRASSE",
    "ẞ",          "ΓΆΜΜΑ",    "γάμμα",      "σας",
    "ΣΑΣ",        "ſtar",     "STAR",       "\u212Aelvin",
    "ǅemal",      "Über",     "üBER",       "全文检索",
    "全文",       "检索",     "笔记",       "搜索",
    "蝴蝶",       "狐狸",     "中",         "ひらがな",
    "カタカナ",   "한국어",   "C++",        "foo-bar",
    "e.g.",       "#tag",     "**bold**",   "[link](https://example.org/a?b=c)",
    "a/b/c",      "100%",     "\"quoted\"", "2024-05-01",
    "x",          "ab",       "lalala",     "alal",
    "𠀀𠀁",       "test_case"};

// Between words: nothing (words run together), white space of several kinds, punctuation.
const std::vector<std::string> kGaps = {"", " ", " ", "\n", "\t", "\u3000", "\u00A0", "，", "-"};

std::vector<std::string> generatedTexts(int count)
{
    std::mt19937 rng(20240501);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = "# Note " + std::to_string(i) + "\n";
        const int words = 3 + static_cast<int>(rng() % 20);
        for (int w = 0; w < words; ++w) {
            text += kWords[rng() % kWords.size()];
            text += kGaps[rng() % kGaps.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

const std::vector<std::string> kQueries = {
    "fox",          "FOX",    "foxg",       "glove",     "project",     "Projection", "naive",
    "naïve",        "straße", "STRASSE",    "ß",         "γάμμα",       "ΓΆΜΜΑ",      "σας",
    "ΣΑΣ",          "star",   "ſTAR",       "kelvin",    "\u212AELVIN", "ǆemal",      "ǅEMAL",
    "über",         "ÜB",     "全文检索",   "全文",      "文检",        "检索 笔记",  "搜",
    "蝴蝶",         "狐狸",   "fox狐",      "中全",      "ひらが",      "カタカ",     "한국",
    "c++",          "++",     "foo-bar",    "e.g.",      "#tag",        "**bold**",   "https://",
    "a/b",          "100%",   "\"quoted\"", "2024-05",   "x",           "ab",         "alal",
    "lala",         "𠀀𠀁",   "𠀁",         "test_case", "fox 全文",    "note 1",     "nothing",
    "star 蝴蝶 ab", "，全",   "-fox",       "bar全"};

class SearchIndexTest : public StoreTest {
protected:
    // Every result of a search, page by page, alternating offsets and the last id as cursor.
    std::vector<std::string> allResults(const std::string& text)
    {
        std::vector<std::string> found;
        std::optional<std::string> cursor;
        for (int page = 0;; ++page) {
            NoteListQuery query;
            query.filter = "all";
            query.cursor = cursor;
            const NoteListOut out = store().noteSearch(query, text);
            for (const NoteItem& item : out.items) {
                found.push_back(item.id);
            }
            if (out.items.size() < m_notePageSize) {
                return found;
            }
            cursor = page % 2 == 0 ? out.items.back().id : std::to_string(found.size());
        }
    }

    std::map<std::string, std::vector<std::string>> everyQuery(std::int64_t walk)
    {
        m_searchWalkNotes = walk;
        reopen();
        std::map<std::string, std::vector<std::string>> results;
        for (const std::string& text : kQueries) {
            results[text] = allResults(text);
        }
        return results;
    }

    void expectSame(const std::map<std::string, std::vector<std::string>>& expected,
                    const std::map<std::string, std::vector<std::string>>& actual, const char* how)
    {
        for (const auto& [text, ids] : expected) {
            EXPECT_EQ(actual.at(text), ids) << how << ": " << text;
        }
    }

    // Walks the whole list: no index involved.
    static constexpr std::int64_t kWalkAll = 1'000'000'000;
};

TEST_F(SearchIndexTest, IndexAndWalkFindTheSameNotesInTheSameOrder)
{
    m_notePageSize = 200;
    std::vector<NoteCreateIn> notes;
    for (const std::string& text : generatedTexts(1500)) {
        NoteCreateIn in;
        in.content = text;
        in.deviceName = "test-device";
        notes.push_back(in);
    }
    const auto created = store().noteCreateMany(notes);
    // Some notes changed, pinned, in the trash or gone: the index follows every change.
    for (std::size_t i = 0; i < created.size(); i += 97) {
        (void)update(created[i].noteId, "# Changed\nσας fox 全文 " + std::to_string(i),
                     created[i].historyId);
    }
    store().noteMaskAsPinned(created[5].noteId, true);
    store().noteDelete({created[6].noteId, created[7].noteId});
    store().noteDeletePermanent({created[7].noteId});

    const auto truth = everyQuery(kWalkAll);
    for (const char* text : {"σας", "star", "kelvin", "全文检索", "蝴蝶", "c++"}) {
        EXPECT_GT(truth.at(text).size(), 20u) << text;
    }
    expectSame(truth, everyQuery(0), "index");
    expectSame(truth, everyQuery(50), "bounded walk, then index");
}

// Writes a notes database of schema version 5 (the trigram index) holding the texts.
void writeVersionFiveLibrary(const std::filesystem::path& file,
                             const std::vector<std::string>& texts)
{
    std::filesystem::create_directories(file.parent_path());
    SqliteConnection old(file, SqliteConnection::Access::ReadWrite, false);
    StoreSchema::migrate(old, 5);
    SqliteTransaction transaction(old, SqliteTransaction::Kind::Write);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto note = old.prepare(
            "INSERT INTO notes (id, title, summary, created_at, updated_at, updated_ms, "
            "deleted_ms, history_id, branch) VALUES (?1, ?2, '', '2024-01-01T00:00:00.000Z', "
            "'2024-01-01T00:00:00.000Z', ?3, ?4, 'h', 'main')");
        note->bind(1, Uuid::v4())
            .bind(2, "Note " + std::to_string(i))
            .bind(3, static_cast<std::int64_t>(1'700'000'000'000 + (i * 7919) % 5000));
        if (i % 50 == 0) {
            note->bind(4, std::int64_t{1});
        }
        note->run();
        auto body = old.prepare("INSERT INTO note_bodies (note_seq, title, content) VALUES "
                                "(last_insert_rowid(), ?1, ?2)");
        body->bind(1, "Note " + std::to_string(i)).bind(2, texts[i]);
        body->run();
    }
    transaction.commit();
}

// What the store answered before the migration, by its walk: every term held by the title or
// the text, in list order.
std::map<std::string, std::vector<std::string>> walkedOnFile(SqliteConnection& db)
{
    static const QRegularExpression whitespace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    std::map<std::string, std::vector<std::string>> results;
    for (const std::string& text : kQueries) {
        const QStringList terms =
            QString::fromStdString(text).split(whitespace, Qt::SkipEmptyParts);
        std::string sql = "SELECT n.id FROM notes n JOIN note_bodies b ON b.note_seq = n.seq "
                          "WHERE n.deleted_ms IS NULL";
        for (qsizetype i = 0; i < terms.size(); ++i) {
            sql += " AND (vesko_contains(b.title, ?" + std::to_string(i + 1) +
                   ") OR vesko_contains(b.content, ?" + std::to_string(i + 1) + "))";
        }
        sql += " ORDER BY n.pinned DESC, n.updated_ms DESC, n.seq DESC";
        auto query = db.prepare(sql);
        for (qsizetype i = 0; i < terms.size(); ++i) {
            query->bind(static_cast<int>(i + 1),
                        SearchFunctions::foldNeedle(terms[i].toStdString()));
        }
        auto& ids = results[text];
        while (query->step()) {
            ids.push_back(query->text(0));
        }
    }
    return results;
}

TEST_F(SearchIndexTest, MigratedLibraryAnswersAsBeforeWhileAndAfterItsIndexIsRebuilt)
{
    m_notePageSize = 150;
    m_store.reset();
    std::filesystem::remove_all(m_root.path() / "data");
    const auto file = NotesStore::databaseFile(m_root.path());
    writeVersionFiveLibrary(file, generatedTexts(1000));
    std::map<std::string, std::vector<std::string>> before;
    {
        SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
        before = walkedOnFile(db);
    }

    // Migrated, the index not filled yet: every note is walked.
    m_fillSearchIndex = false;
    expectSame(before, everyQuery(0), "empty index");

    // Filled from the newest notes down to the middle, as the background fill leaves it when
    // the application quits half-way; saves meanwhile touch the index only above the middle.
    m_store.reset();
    {
        SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
        EXPECT_EQ(StoreSchema::version(db), StoreSchema::kCurrentVersion);
        db.exec("INSERT INTO note_fts(rowid, title, content) SELECT note_seq, title, content "
                "FROM note_bodies WHERE note_seq >= 500");
        db.exec("UPDATE search_index_state SET indexed_from = 500");
    }
    expectSame(before, everyQuery(0), "half-filled index");
    expectSame(before, everyQuery(100), "half-filled index after a bounded walk");
    for (const std::int64_t seq : {std::int64_t{3}, std::int64_t{800}}) {
        SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
        auto id = db.prepare("SELECT id, history_id FROM notes WHERE seq = ?");
        id->bind(1, seq);
        ASSERT_TRUE(id->step());
        (void)update(id->text(0), "# Edited\n蝴蝶 ΣΑΣ ſtar", id->text(1));
    }
    (void)create("# New\n全文检索 kelvin σας");
    const auto edited = everyQuery(kWalkAll);
    EXPECT_NE(edited.at("蝴蝶"), before.at("蝴蝶"));
    expectSame(edited, everyQuery(0), "half-filled index after saves");

    // Filled in the background once the store opens normally.
    m_fillSearchIndex = true;
    reopen();
    for (int i = 0; i < 500 && store().searchIndexRebuildInProgress(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(store().searchIndexRebuildInProgress());
    expectSame(edited, everyQuery(0), "filled index");
    m_store.reset();
    SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
    auto from = db.prepare("SELECT indexed_from FROM search_index_state");
    ASSERT_TRUE(from->step());
    EXPECT_EQ(from->int64(0), 0);
    EXPECT_NO_THROW(db.exec("INSERT INTO note_fts(note_fts) VALUES ('integrity-check')"));
}

} // namespace
} // namespace vesko::store::test
