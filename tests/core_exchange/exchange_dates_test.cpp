/*
 * Checks which dates, tags and meta a note has after an import. One table-driven test exports the
 * source store and imports the archive twice into the target, comparing snapshots taken with
 * seen(). The other imports a hand-written Markdown file with varying date lines. Both move the
 * fixture's clock past all the dates in play just before importing, so a date taken from the
 * import can be told from one taken from the file.
 */
#include "exchange/notes_exporter.h"
#include "exchange/notes_importer.h"
#include "exchange_fixture.h"
#include "store/iso_time.h"

#include <fstream>
#include <vector>

namespace vesko::exchange::test {
namespace {

// Members deliberately out of sorted order, at every level.
constexpr const char* kMeta =
    R"({"n":1,"r":{"z":[3,{"q":true,"b":null}],"a":"x"},"s":"1","z":[{"y":2,"c":[1,"x"]}],"o":{}})";

struct Seen {
    std::string content;
    std::vector<std::string> tags;
    std::string createdAt;
    std::string updatedAt;
    std::string meta;
};

bool operator==(const Seen& a, const Seen& b)
{
    // meta is compared as text, so the same members in another order count as a difference.
    return a.content == b.content && a.tags == b.tags && a.createdAt == b.createdAt &&
           a.updatedAt == b.updatedAt && a.meta == b.meta;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type to be used in failure messages.
void PrintTo(const Seen& s, std::ostream* out)
{
    *out << s.content << " | " << s.createdAt << " | " << s.updatedAt << " | " << s.meta;
}

// Every live note, by its text.
std::multimap<std::string, Seen> seen(store::NotesStore& s)
{
    // A multimap, because after a newCopy import two notes share one text and both must be
    // counted.
    std::multimap<std::string, Seen> notes;
    store::NoteListQuery query;
    query.filter = "all";
    // The last id of a page is the cursor for the next, and an empty page ends the walk.
    for (auto page = s.noteList(query); !page.items.empty(); page = s.noteList(query)) {
        for (const auto& item : page.items) {
            const store::NoteDetail d = s.noteDetail(item.id);
            notes.emplace(d.content, Seen{d.content, d.tags, d.createdAt, d.updatedAt, d.meta});
        }
        query.cursor = page.items.back().id;
    }
    return notes;
}

// One conflict strategy and the result expected from the second import. again counts added,
// skipped, overwritten and copied notes, in that order; copiesEach is how often each text is then
// in the target.
struct StrategyCase {
    const char* name;
    ImportNoteIdConflict conflict;
    ImportNotesResult again;
    std::size_t copiesEach;
};

void PrintTo(const StrategyCase& row, std::ostream* out)
{
    *out << row.name;
}

class BackupRoundTrip : public ExchangeTest, public ::testing::WithParamInterface<StrategyCase> {};

// A backup restored into an empty root, and then once more over itself, gives back every note
// as it was: text, tags, creation and update dates and meta with its members in their order.
TEST_P(BackupRoundTrip, KeepsDatesTagsAndMetaOrder)
{
    setDay(2025, 1, 5);
    store::NoteCreateIn in;
    in.content = "# edited later\nbody";
    in.tags = {"项目/子项", "a/b"};
    in.meta = kMeta;
    const store::NoteCreateOut edited = m_source->noteCreate(in);
    setDay(2025, 2, 7);
    store::NoteUpdateIn update;
    update.noteId = edited.noteId;
    update.content = "# edited later\nbody, changed";
    update.tags = in.tags;
    update.meta = kMeta;
    update.parentHistoryId = edited.historyId;
    (void)m_source->noteUpdate(update);
    setDay(2025, 3, 9);
    in.content = "# never edited";
    in.tags = {"z"};
    in.meta = R"({"b":[],"a":{"d":1,"c":2}})";
    (void)m_source->noteCreate(in);
    const auto before = seen(*m_source);
    // The edited note sorts first, since "# edited" comes before "# never". If its two dates were
    // equal, an import that wrote one date into both fields would go unnoticed.
    ASSERT_NE(before.begin()->second.createdAt, before.begin()->second.updatedAt);

    const auto archive = NotesExporter::exportNotes(*m_source, {}).archive;
    setDay(2026, 6, 1); // the import's own time must not show in any note
    ImportNotesOptions options;
    options.conflict = GetParam().conflict;
    // In an empty root no id can collide, so two notes are added whatever the strategy.
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, options),
              (ImportNotesResult{2, 0, 0, 0}));
    EXPECT_EQ(seen(*m_target), before);

    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, options), GetParam().again);
    const auto after = seen(*m_target);
    // With newCopy the two notes become 2 * 2 = 4; skip and overwrite leave 2.
    ASSERT_EQ(after.size(), before.size() * GetParam().copiesEach);
    for (const auto& [content, note] : after) {
        EXPECT_EQ(note, before.find(content)->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, BackupRoundTrip,
    ::testing::Values(StrategyCase{"skip", ImportNoteIdConflict::skip, {0, 2, 0, 0}, 1},
                      StrategyCase{"overwrite", ImportNoteIdConflict::overwrite, {0, 0, 2, 0}, 1},
                      StrategyCase{"newCopy", ImportNoteIdConflict::newCopy, {0, 0, 0, 2}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* name;
    std::string block;                   // the date lines of a hand-written file
    std::optional<std::int64_t> created; // none: the import's time
    std::optional<std::int64_t> updated;
};

void PrintTo(const DateCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImportedDates : public ExchangeTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ImportedDates, FollowTheFileOrTheImport)
{
    const std::int64_t importAt = localNoon(2026, 6, 1);
    m_clock = importAt;
    const auto file = m_scratch / "note.md";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import reads it. A block that is not empty must end in a newline, or the closing --- would
    // join its last line.
    std::ofstream(file) << "---\ntitle: \"t\"\n" << GetParam().block << "---\ntext\n";
    (void)NotesImporter::importNotes(*m_target, file, {});
    const auto notes = seen(*m_target);
    ASSERT_EQ(notes.size(), 1u);
    const Seen& note = notes.begin()->second;
    const auto check = [&](const std::string& at, std::optional<std::int64_t> expected) {
        if (expected) {
            EXPECT_EQ(at, store::IsoTime::format(*expected));
        } else {
            // The test clock advances by a millisecond a reading.
            const std::int64_t ms =
                QDateTime::fromString(QString::fromStdString(at), Qt::ISODateWithMs)
                    .toMSecsSinceEpoch();
            // Readings start at importAt and grow by 1 ms, so the window leaves room for 1000 of
            // them.
            EXPECT_GE(ms, importAt) << at;
            EXPECT_LT(ms, importAt + 1000) << at;
        }
    };
    check(note.createdAt, GetParam().created);
    check(note.updatedAt, GetParam().updated);
}

constexpr std::int64_t kMarch = 1773144000000; // 2026-03-10T12:00:00.000Z
constexpr std::int64_t kApril = 1775822400123; // 2026-04-10T12:00:00.123Z

// 14:00 at +02:00 is 12:00 UTC, so that row expects kMarch too. With only updated_at, the creation
// date takes the same value; with only created_at, the update date is the import's time. A
// creation date after the update date is pulled back to it, and February 30 is dropped rather than
// rolled over into March.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportedDates,
    ::testing::Values(
        DateCase{
            "both",
            "created_at: \"2026-03-10T12:00:00.000Z\"\nupdated_at: \"2026-04-10T12:00:00.123Z\"\n",
            kMarch, kApril},
        DateCase{
            "unquoted_with_offset",
            "created_at: 2026-03-10T14:00:00.000+02:00\nupdated_at: 2026-04-10T12:00:00.123Z\n",
            kMarch, kApril},
        DateCase{"none", "", std::nullopt, std::nullopt},
        DateCase{"created_only", "created_at: \"2026-03-10T12:00:00.000Z\"\n", kMarch,
                 std::nullopt},
        DateCase{"updated_only", "updated_at: \"2026-04-10T12:00:00.123Z\"\n", kApril, kApril},
        DateCase{
            "created_after_updated",
            "created_at: \"2026-04-10T12:00:00.123Z\"\nupdated_at: \"2026-03-10T12:00:00.000Z\"\n",
            kMarch, kMarch},
        DateCase{"not_dates", "created_at: \"yesterday\"\nupdated_at: [1, 2]\n", std::nullopt,
                 std::nullopt},
        DateCase{"impossible_day", "created_at: \"2026-02-30T12:00:00.000Z\"\n", std::nullopt,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesko::exchange::test
