/*
 * Drives the store's note calls through the fixture's store() and checks what comes back: titles,
 * versions, trash, order, paging, search and counts. An update names the history id it was based
 * on, so a test that saves twice passes on the id from the save before, unless it means to fork
 * the note. Listing and searching share one query type, whose cursor is either a row offset or the
 * id of the last note received. Tests that change the page size or the walk limit set the fixture
 * member first and then reopen the store. Refusals arrive as StoreError, and the tests also check
 * that a refused call left nothing behind.
 */
#include "store/store_error.h"
#include "store_fixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <set>

namespace vesko::store::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Without a cursor the query asks for the first page; the paging tests pass the offset or note id
// they computed from the page before.
NoteListQuery allNotes(std::optional<std::string> cursor = std::nullopt)
{
    NoteListQuery query;
    query.filter = "all";
    query.cursor = std::move(cursor);
    return query;
}

class NotesStoreTest : public StoreTest {};

// The title is left empty here, so the store has to take it from the text.
TEST_F(NotesStoreTest, CreateThenDetailRoundTripsEveryField)
{
    const std::string space = store().spaceCreate("Work");
    NoteCreateIn in;
    in.title = "";
    // The heading gives the title "Plan" and the paragraph after the blank line gives the summary,
    // while the content itself comes back unchanged, heading included.
    in.content = "# Plan\n\nShip the store";
    in.spaceId = space;
    in.tags = {"work/plan", "工作"};
    // The keys stand in non-alphabetical order and the result is compared as text, so parsing and
    // writing the JSON again with sorted keys would fail the test.
    in.meta = R"({"b":1,"a":[true]})";
    in.deviceName = "laptop";
    const NoteCreateOut created = store().noteCreate(in);

    EXPECT_EQ(created.title, "Plan");
    EXPECT_EQ(created.summary, "Ship the store");
    // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(created.noteId.size(), 36u);
    const NoteDetail detail = store().noteDetail(created.noteId);
    EXPECT_EQ(detail.title, "Plan");
    EXPECT_EQ(detail.content, in.content);
    EXPECT_EQ(detail.createdAt, created.time);
    EXPECT_EQ(detail.updatedAt, created.time);
    EXPECT_FALSE(detail.deletedAt);
    EXPECT_EQ(detail.spaceId, space);
    EXPECT_EQ(detail.spaceName, "Work");
    EXPECT_EQ(detail.tags, in.tags);
    EXPECT_EQ(detail.historyId, created.historyId);
    EXPECT_TRUE(detail.branch);
    EXPECT_EQ(detail.meta, in.meta);
}

TEST_F(NotesStoreTest, GivenTitleIsKeptOnCreateAndDerivedOnUpdate)
{
    NoteCreateIn in;
    in.title = "Chosen";
    in.content = "body only";
    const NoteCreateOut created = store().noteCreate(in);
    EXPECT_EQ(created.title, "Chosen");

    // The helper call passes text but no title, so the heading replaces "Chosen". A title given at
    // creation therefore does not outlive the next save made this way.
    const NoteUpdateOut updated = update(created.noteId, "# New title\ntext", created.historyId);
    EXPECT_EQ(updated.title, "New title");
    EXPECT_EQ(updated.summary, "text");
    // The first save after creation gets a version of its own, and the note's detail must then
    // point at that one.
    EXPECT_NE(updated.historyId, created.historyId);
    EXPECT_EQ(store().noteDetail(created.noteId).title, "New title");
    EXPECT_EQ(store().noteDetail(created.noteId).historyId, updated.historyId);
}

// Two devices edit from the same version. Neither text may be lost: the later save becomes the
// current one and the earlier stays readable by its history id.
TEST_F(NotesStoreTest, StaleParentKeepsBothTextsOnANewBranch)
{
    const std::string id = create("base");
    const std::string base = store().noteDetail(id).historyId;
    const NoteUpdateOut first = update(id, "edit on device A", base, "A");
    // By now the note stands at first.historyId, so base is out of date. This is what sends the
    // second save to another branch instead of refusing it.
    const NoteUpdateOut second = update(id, "edit on device B", base, "B");

    ASSERT_TRUE(second.branch);
    EXPECT_NE(second.branch, first.branch);
    const NoteDetail detail = store().noteDetail(id);
    EXPECT_EQ(detail.content, "edit on device B");
    EXPECT_EQ(detail.branch, second.branch);
    EXPECT_EQ(store().noteVersionContent(first.historyId), "edit on device A");
    EXPECT_EQ(store().noteVersionContent(second.historyId), "edit on device B");
    const auto history = store().noteHistory(id);
    // The version is looked up by id, so the test does not depend on where a fork stands in the
    // history. The assertion after it keeps a missing entry from being dereferenced.
    const auto forked = std::find_if(history.begin(), history.end(), [&](const auto& v) {
        return v.historyId == second.historyId;
    });
    ASSERT_NE(forked, history.end());
    // The fork hangs from the version device B really started from, not from device A's save.
    EXPECT_EQ(forked->parentHistoryId, base);
    EXPECT_TRUE(forked->isCurrent);
}

// Frequent saves must not fill the history: those close in time replace the text of the newest
// version, and a save after the window opens a new one.
TEST_F(NotesStoreTest, SavesWithinTheWindowAreFoldedIntoOneVersion)
{
    const std::string id = create("v0");
    std::string parent = store().noteDetail(id).historyId;
    for (int i = 1; i <= 50; ++i) {
        // The fixture's clock counts in milliseconds, so this is four seconds a save.
        advance(4'000);
        // The returned id becomes the next parent. Reusing the old one could make the save look
        // stale and fork the note, which would spoil the count below.
        parent = update(id, "v" + std::to_string(i), parent).historyId;
    }
    // The first version plus one per ten minutes of editing (200 s here fit in one window).
    auto history = store().noteHistory(id);
    ASSERT_EQ(history.size(), 2u);
    // History runs from oldest to newest. The text from creation survives the folding, and the
    // last of the fifty saves is what the second version holds.
    EXPECT_EQ(store().noteVersionContent(history.front().historyId), "v0");
    EXPECT_EQ(store().noteVersionContent(history.back().historyId), "v50");
    EXPECT_EQ(history.back().parentHistoryId, history.front().historyId);

    // Eleven minutes is 660,000 ms, past the ten-minute window, so the next save adds a third
    // version and leaves "v50" as it was at index 1.
    advance(11 * 60 * 1000);
    parent = update(id, "later", parent).historyId;
    history = store().noteHistory(id);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(store().noteVersionContent(history[1].historyId), "v50");
}

TEST_F(NotesStoreTest, MissingNoteFailsWithNoteNotFound)
{
    // The id is a well-formed UUID and this test creates no notes, so the refusal comes from the
    // lookup and not from the shape of the id.
    const std::string missing = "00000000-0000-4000-8000-000000000000";
    // FAIL() returns from the lambda alone, so the remaining calls are still tried after one of
    // them wrongly succeeds. An exception of another type is not caught here and fails the test.
    const auto expectNotFound = [](auto&& call) {
        try {
            call();
            FAIL() << "no error";
        } catch (const StoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr("note not found"));
        }
    };
    expectNotFound([&] { (void)store().noteDetail(missing); });
    // The parent id is unknown as well, but the error must name the missing note.
    expectNotFound([&] { (void)update(missing, "x", "h"); });
    expectNotFound([&] { store().noteDelete({missing}); });
    expectNotFound([&] { store().noteMaskAsPinned(missing, true); });
    // An empty id is reported as a missing note too, with no message of its own.
    expectNotFound([&] { (void)store().noteDetail(""); });
}

// The parameter is one meta text that both create and update must refuse.
class BadMeta : public NotesStoreTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadMeta, IsRefusedAndNothingIsStored)
{
    NoteCreateIn in;
    in.content = "text";
    in.meta = GetParam();
    EXPECT_THROW((void)store().noteCreate(in), StoreError);
    // The empty list shows that the refused create left no note behind.
    EXPECT_TRUE(store().noteList(allNotes()).items.empty());

    const std::string id = create("kept");
    NoteUpdateIn change;
    change.noteId = id;
    change.content = "changed";
    change.meta = GetParam();
    // The parent is current and the content is fine, which leaves the meta as the one thing wrong
    // with this update.
    change.parentHistoryId = store().noteDetail(id).historyId;
    EXPECT_THROW((void)store().noteUpdate(change), StoreError);
    EXPECT_EQ(store().noteDetail(id).content, "kept");
}

// Meta has to be a JSON object. Four of these are valid JSON of another kind (array, number,
// string, null), and "{bad" does not parse at all.
INSTANTIATE_TEST_SUITE_P(Table, BadMeta, ::testing::Values("[]", "1", "\"x\"", "{bad", "null"));

TEST_F(NotesStoreTest, UnknownSpaceIsRefusedAndNothingIsStored)
{
    NoteCreateIn in;
    in.content = "text";
    in.spaceId = "no-such-space";
    EXPECT_THROW((void)store().noteCreate(in), StoreError);
    // "TRASH" is no place to create a note either: it is refused just like an id that no space
    // has.
    in.spaceId = "TRASH";
    EXPECT_THROW((void)store().noteCreate(in), StoreError);
    EXPECT_TRUE(store().noteList(allNotes()).items.empty());
}

// Follows one note through the trash, back out and then away for good, while a second note stays
// live to show that the calls touch just the notes they name.
TEST_F(NotesStoreTest, TrashRestoreAndDeleteForGood)
{
    const std::string a = create("alpha note");
    const std::string b = create("beta note");
    store().noteDelete({a});
    EXPECT_EQ(ids(store().noteList(allNotes())), std::vector<std::string>{b});
    const auto trash = store().noteListDeleted(std::nullopt);
    ASSERT_EQ(ids(trash), std::vector<std::string>{a});
    EXPECT_TRUE(trash.items[0].deletedAt);

    // A call naming a live note is refused whole: the trashed note stays too.
    EXPECT_THROW(store().noteDeletePermanent({a, b}), StoreError);
    EXPECT_EQ(ids(store().noteListDeleted(std::nullopt)), std::vector<std::string>{a});
    EXPECT_EQ(store().noteDetail(b).content, "beta note");

    store().noteRestoreDelete({a});
    EXPECT_TRUE(store().noteListDeleted(std::nullopt).items.empty());
    // Restoring clears the deletion time again, so a restored note looks like one that was never
    // in the trash.
    EXPECT_FALSE(store().noteDetail(a).deletedAt);

    // Naming the same note twice in one call is accepted and trashes it once.
    store().noteDelete({a, a});
    // A trashed note can still be read by id. Its history id has to be fetched now, because the
    // note is gone after the next call.
    const std::string history = store().noteDetail(a).historyId;
    store().noteDeletePermanent({a});
    EXPECT_THROW((void)store().noteDetail(a), StoreError);
    // The versions go together with the note, so its old text cannot be reached through a history
    // id kept from before.
    EXPECT_THROW((void)store().noteVersionContent(history), StoreError);
    EXPECT_EQ(ids(store().noteList(allNotes())), std::vector<std::string>{b});
}

TEST_F(NotesStoreTest, PinnedFirstThenMostRecentlyChanged)
{
    const std::string older = create("older");
    const std::string pinned = create("pinned");
    const std::string newer = create("newer");
    store().noteMaskAsPinned(pinned, true);
    EXPECT_THAT(ids(store().noteList(allNotes())), ElementsAre(pinned, newer, older));
    EXPECT_EQ(store().noteList(allNotes()).items[0].pinned, 1);

    // An edit moves "older" above "newer", but the pinned note keeps the first place.
    update(older, "older, edited", store().noteDetail(older).historyId);
    EXPECT_THAT(ids(store().noteList(allNotes())), ElementsAre(pinned, older, newer));
    // Once unpinned, the note drops to the end. Pinning and unpinning do not count as changes, or
    // it would now stand first.
    store().noteMaskAsPinned(pinned, false);
    EXPECT_THAT(ids(store().noteList(allNotes())), ElementsAre(older, newer, pinned));
}

// Walks the whole list the way a client does and checks that changing from offsets to ids on the
// way neither skips nor repeats a note.
TEST_F(NotesStoreTest, PagesByOffsetThenByIdReturnEveryNoteOnce)
{
    constexpr int kNotes = 2'500;
    std::set<std::string> expected;
    for (int i = 0; i < kNotes; ++i) {
        expected.insert(create("note " + std::to_string(i)));
    }
    // The set is sorted, so this pins the note with the smallest id, wherever it stood in the
    // list. It has to come first and must not turn up again at its old place.
    store().noteMaskAsPinned(*expected.begin(), true);

    std::vector<std::string> seen;
    std::optional<std::string> cursor;
    for (;;) {
        const NoteListOut page = store().noteList(allNotes(cursor));
        // The end is recognised by an empty page, so a full last page costs one more call.
        if (page.items.empty()) {
            break;
        }
        EXPECT_LE(page.items.size(), 50u);
        for (const NoteItem& item : page.items) {
            seen.push_back(item.id);
        }
        // The note list's own rule: offsets up to 1000 rows, then the last id.
        cursor = seen.size() <= 1000 ? std::to_string(seen.size()) : seen.back();
    }
    // The vector keeps duplicates, so its size shows repeated notes, and the set comparison below
    // shows missing ones.
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), expected);
    EXPECT_EQ(seen.front(), *expected.begin());
}

TEST_F(NotesStoreTest, MalformedCursorIsRefused)
{
    create("x");
    try {
        (void)store().noteList(allNotes("not-a-note"));
        FAIL() << "accepted a malformed cursor";
    } catch (const StoreError& error) {
        // The text is neither a number nor a note id, so it is refused instead of being taken as
        // the start of the list.
        EXPECT_THAT(error.what(), HasSubstr("malformed"));
    }
    try {
        (void)store().noteList(allNotes("00000000-0000-4000-8000-000000000000"));
        FAIL() << "accepted the id of a missing note";
    } catch (const StoreError& error) {
        // This one has the right form but names no note, which gets a message of its own, since
        // paging has lost its place.
        EXPECT_THAT(error.what(), HasSubstr("no longer exists"));
    }
    // All digits, but too large for a 64-bit offset: it must be refused, not wrapped round to some
    // other row.
    EXPECT_THROW((void)store().noteList(allNotes("99999999999999999999999")), StoreError);
    // An offset past the end is no error. With one note in the store, row 5 simply gives an empty
    // page.
    EXPECT_TRUE(store().noteList(allNotes("5")).items.empty());
}

TEST_F(NotesStoreTest, DataSurvivesClosingAndReopening)
{
    const std::string id = create("# Kept\nacross runs", std::nullopt, {"t"});
    store().noteMaskAsPinned(id, true);
    // Everything below is read by a store opened anew, so it has to come from the files and not
    // from memory.
    reopen();
    const NoteDetail detail = store().noteDetail(id);
    EXPECT_EQ(detail.title, "Kept");
    EXPECT_EQ(detail.tags, std::vector<std::string>{"t"});
    // at() throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(store().noteList(allNotes()).items.at(0).pinned, 1);
    EXPECT_EQ(store().noteSearch(allNotes(), "across").items.size(), 1u);
}

// One row of the search table: a query and the notes of the corpus it must find.
struct SearchCase {
    // Becomes part of the test's name, so it must be unique and keep to ASCII letters, digits and
    // underscores.
    const char* name;
    std::string query;
    std::vector<int> notes; // indexes into the corpus below, in list order
    std::string mark;       // a marked text the first hit's summary must hold
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SearchCase. Failures then show the row's name instead of raw bytes.
void PrintTo(const SearchCase& row, std::ostream* out)
{
    *out << row.name;
}

class NoteSearch : public NotesStoreTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override
    {
        // The order matters: the cases name notes by index, and the list shows the newest first.
        // "fox" is in notes 0, 2 and 3, so its row expects {3, 2, 0}.
        const std::vector<std::string> corpus = {
            "# English\nThe quick brown fox jumps",           // 0
            "# 中文笔记\n今天我们讨论全文搜索的实现方法",     // 1
            "# Mixed\nfox 和 狐狸 一起",                      // 2
            "# Markup\nliteral <b>bold</b> tag and foxglove", // 3
            "# Ελληνικά\nΤο ΓΆΜΜΑ και Über alles gala lala", // 4
        };
        for (const auto& text : corpus) {
            m_ids.push_back(create(text));
        }
    }
    std::vector<std::string> m_ids;
};

TEST_P(NoteSearch, FindsNotesAndMarksHits)
{
    std::vector<std::string> expected;
    for (const int index : GetParam().notes) {
        expected.push_back(m_ids[static_cast<std::size_t>(index)]);
    }
    // Through the index (no walk first) and by walking the whole list.
    for (const std::int64_t walk : {std::int64_t{0}, std::int64_t{1'000'000}}) {
        // Set before reopen(), so that the store answering the query is opened with this limit. A
        // million is far above the five notes, so the second round walks them all.
        m_searchWalkNotes = walk;
        reopen();
        const NoteListOut page = store().noteSearch(allNotes(), GetParam().query);
        EXPECT_EQ(ids(page), expected) << "walk " << walk;
        // An empty mark means there is no summary to check, as for "Markup", which is found in the
        // title.
        if (!page.items.empty() && !GetParam().mark.empty()) {
            EXPECT_THAT(page.items[0].summary, HasSubstr(GetParam().mark));
        }
    }
}

// The rows cover terms of one or two characters, case folding beyond ASCII, and signs that SQL or
// the index would read as syntax. In the last row, "alal" consists of the pieces "ala" and "lal",
// both found in "gala lala", yet the term itself is not there, so a match on pieces alone would be
// wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteSearch,
    ::testing::Values(SearchCase{"english_word", "fox", {3, 2, 0}, "<b>fox</b>"},
                      SearchCase{"english_any_case", "QUICK", {0}, "<b>quick</b>"},
                      SearchCase{"chinese_four", "全文搜索", {1}, "<b>全文搜索</b>"},
                      SearchCase{"chinese_two", "搜索", {1}, "<b>搜索</b>"},
                      SearchCase{"chinese_one", "狐", {2}, "<b>狐</b>"},
                      SearchCase{"two_terms_all_required", "fox 狐狸", {2}, "<b>狐狸</b>"},
                      SearchCase{"title_hit", "Markup", {3}, ""},
                      SearchCase{"no_hit", "elephant", {}, ""},
                      SearchCase{"like_wildcards_are_literal", "%_", {}, ""},
                      SearchCase{"fts_syntax_is_literal", "\"fox OR", {}, ""},
                      SearchCase{"greek_lower_finds_upper", "γάμμα", {4}, "<b>ΓΆΜΜΑ</b>"},
                      SearchCase{"greek_upper_finds_upper", "ΓΆΜΜΑ", {4}, "<b>ΓΆΜΜΑ</b>"},
                      SearchCase{"umlaut_short_term", "üb", {4}, "<b>Üb</b>"},
                      SearchCase{"umlaut_long_term", "üBER", {4}, "<b>Über</b>"},
                      SearchCase{"every_trigram_but_not_the_term", "alal", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotesStoreTest, SearchTextsBeyondTheRulesAreRefusedClearly)
{
    create("needle");
    // Gives the error's message, or "accepted" when the search went through, so that a missing
    // refusal shows up in the failed comparison.
    const auto refusal = [this](const std::string& text) {
        try {
            (void)store().noteSearch(allNotes(), text);
        } catch (const StoreError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    // The length 7 is needed: built from the literal alone, the string would end at the NUL and
    // search for "nee".
    EXPECT_THAT(refusal(std::string("nee\0dle", 7)), HasSubstr("NUL"));
    EXPECT_THAT(refusal(std::string(10'000'000, 'a')), HasSubstr("too long"));
    // A long term within the limit is an ordinary search that finds nothing.
    EXPECT_EQ(store().noteSearch(allNotes(), std::string(1000, 'n')).items.size(), 0u);
}

TEST_F(NotesStoreTest, LongTitleAndDeepMetaAreRefused)
{
    NoteCreateIn in;
    in.content = "text";
    // The limit is 500: one more is refused, and exactly 500 below is kept whole.
    in.title = std::string(501, 't');
    EXPECT_THROW((void)store().noteCreate(in), StoreError);
    in.title = std::string(500, 't');
    EXPECT_EQ(store().noteCreate(in).title, in.title);

    in.title.clear();
    // The brackets are balanced and the JSON is valid, so the depth is the sole reason to refuse
    // it.
    in.meta = R"({"a":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    try {
        (void)store().noteCreate(in);
        FAIL() << "accepted meta nested 100,000 levels deep";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("nested too deeply"));
    }
    // The object and 63 arrays inside it make 64 levels, which must still be accepted and come
    // back as the same text.
    in.meta = R"({"a":)" + std::string(63, '[') + std::string(63, ']') + "}";
    EXPECT_EQ(store().noteDetail(store().noteCreate(in).noteId).meta, in.meta);
}

TEST_F(NotesStoreTest, SavingTheSameTextKeepsSearchWorking)
{
    const std::string id = create("# Same\nunchanged words");
    const std::string parent = store().noteDetail(id).historyId;
    (void)update(id, "# Same\nunchanged words", parent);
    EXPECT_EQ(store().noteSearch(allNotes(), "unchanged").items.size(), 1u);
    (void)update(id, "# Same\nchanged words", store().noteDetail(id).historyId);
    // "changed" is also a part of "unchanged", so this check is the telling one: it fails if the
    // old text is still in the index.
    EXPECT_EQ(store().noteSearch(allNotes(), "unchanged").items.size(), 0u);
    EXPECT_EQ(store().noteSearch(allNotes(), "changed").items.size(), 1u);
}

TEST_F(NotesStoreTest, BoundedWalkAndIndexPageAlike)
{
    // The numbers 0, 3, up to 39 give 14 notes with "Common". Note 7 is not among them and is the
    // one holding "rarity".
    for (int i = 0; i < 40; ++i) {
        create("note " + std::to_string(i) + (i % 3 == 0 ? " Common" : "") +
               (i == 7 ? " rarity" : ""));
    }
    // Pages of four, walks shorter and longer than a page and none at all: every way through
    // gives the same pages, by offset and by the last note received.
    m_notePageSize = 4;
    std::vector<std::vector<std::string>> answers;
    for (const std::int64_t walk : {std::int64_t{0}, std::int64_t{3}, std::int64_t{9},
                                    std::int64_t{1'000'000}}) {
        m_searchWalkNotes = walk;
        reopen();
        std::vector<std::string> found;
        for (const char* term : {"common", "rarity"}) {
            std::optional<std::string> cursor;
            // The bound of ten ends the loop even if a cursor fails to move on; 14 hits need four
            // pages of 4, 4, 4 and 2.
            for (int page = 0; page < 10; ++page) {
                const NoteListOut out = store().noteSearch(allNotes(cursor), term);
                for (const std::string& id : ids(out)) {
                    found.push_back(id);
                }
                if (out.items.size() < 4) {
                    break;
                }
                // Alternates the two kinds of cursor within one search. The offset counts
                // everything in found, across both terms, so it is right for the first term alone.
                // "rarity" has a single hit and stops before it needs a cursor; a second term with
                // more hits would need its own count.
                cursor = page % 2 == 0 ? out.items.back().id : std::to_string(found.size());
            }
        }
        answers.push_back(found);
    }
    // 14 hits for "common" and one for "rarity".
    EXPECT_EQ(answers[0].size(), 15u);
    for (std::size_t i = 1; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], answers[0]) << "walk #" << i;
    }
}

TEST_F(NotesStoreTest, SearchMarksDoNotConfuseLiteralMarkup)
{
    create("# Markup\nliteral <b>bold</b> tag near needle");
    const auto page = store().noteSearch(allNotes(), "needle");
    ASSERT_EQ(page.items.size(), 1u);
    const std::string& summary = page.items[0].summary;
    // The first and the last "<b>" are at the same place, so there is one at most. The check below
    // shows that it is the mark round the hit and not the note's own tag.
    EXPECT_EQ(summary.find("<b>"), summary.rfind("<b>")); // only the one real mark
    EXPECT_THAT(summary, HasSubstr("<b>needle</b>"));
}

TEST_F(NotesStoreTest, SearchFollowsScopeAndTagAndPagesByOffset)
{
    const std::string space = store().spaceCreate("S");
    // Even numbers go into the space and odd ones into the inbox, 30 each. Every third note has
    // the tag, which makes 20.
    for (int i = 0; i < 60; ++i) {
        create("common word " + std::to_string(i), i % 2 == 0 ? std::optional(space) : std::nullopt,
               i % 3 == 0 ? std::vector<std::string>{"t/sub"} : std::vector<std::string>{});
    }
    NoteListQuery query = allNotes();
    EXPECT_EQ(store().noteSearch(query, "common").items.size(), 50u);
    // The first page held 50 of the 60 hits, so this offset leaves the last 10.
    query.cursor = "50";
    EXPECT_EQ(store().noteSearch(query, "common").items.size(), 10u);
    query.cursor.reset();
    query.filter = space;
    EXPECT_EQ(store().noteSearch(query, "common").items.size(), 30u);
    // An empty filter stands for the inbox, as "INBOX" does below; it does not mean all notes.
    query.filter = "";
    EXPECT_EQ(store().noteSearch(query, "common").items.size(), 30u);
    query.filter = "INBOX";
    // The tag "t" also takes in "t/sub". Odd multiples of three, 3, 9, up to 57, give the 10
    // notes.
    query.tag = "t";
    EXPECT_EQ(store().noteSearch(query, "common").items.size(), 10u);
}

TEST_F(NotesStoreTest, RebuildIndexAnswersTheCountAndKeepsSearching)
{
    create("alpha");
    create("中文内容");
    EXPECT_FALSE(store().searchIndexRebuildInProgress());
    // Returns the number of notes indexed. The rebuild is finished when the call returns, as the
    // flag checked next shows.
    EXPECT_EQ(store().rebuildSearchIndex(), 2u);
    EXPECT_FALSE(store().searchIndexRebuildInProgress());
    EXPECT_EQ(store().noteSearch(allNotes(), "中文").items.size(), 1u);
    EXPECT_EQ(store().noteSearch(allNotes(), "alp").items.size(), 1u);
}

TEST_F(NotesStoreTest, CountsPerSpaceWithInboxUnderEmptyKey)
{
    const std::string s1 = store().spaceCreate("One");
    const std::string s2 = store().spaceCreate("Two");
    create("a");
    create("b");
    create("c", s1);
    // Goes to the trash and must not be counted, so the first space is left with one note.
    const std::string gone = create("d", s1);
    store().noteDelete({gone});
    const NoteCount count = store().noteCount();
    ASSERT_EQ(count.counts.size(), 3u);
    // The inbox comes first under the empty key, then the spaces in the order they were created. A
    // space without notes is listed with 0 and not left out.
    EXPECT_EQ(count.counts[0], (std::pair<std::string, std::int64_t>{"", 2}));
    EXPECT_EQ(count.counts[1], (std::pair<std::string, std::int64_t>{s1, 1}));
    EXPECT_EQ(count.counts[2], (std::pair<std::string, std::int64_t>{s2, 0}));
}

} // namespace
} // namespace vesko::store::test
