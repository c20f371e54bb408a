/*
 * Feeds the importer archives and folders built to misbehave, then checks what reaches the target
 * store and the disk. A table tests entry names on their own; the other tests import from the
 * scratch folder and compare counts. Refused entries and links are passed over while the rest is
 * imported, whereas going over a size or entry cap throws and leaves the store empty.
 */
#include "exchange/exchange_path_name.h"
#include "exchange/notes_importer.h"
#include "exchange_fixture.h"

#include <fstream>

namespace vesko::exchange::test {
namespace {

struct EntryNameCase {
    const char* name;
    std::string entry;
    bool safe;
};

void PrintTo(const EntryNameCase& row, std::ostream* out)
{
    *out << row.name;
}

class EntryNames : public ::testing::TestWithParam<EntryNameCase> {};

TEST_P(EntryNames, OnlyRelativeNamesWithoutEscapes)
{
    EXPECT_EQ(ExchangePathName::safeEntryName(GetParam().entry), GetParam().safe);
}

// Two dots are refused as a whole path segment, so ..b.md passes. The last two rows use Windows
// path syntax: split at / alone, neither would show a .. segment.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNames,
    ::testing::Values(EntryNameCase{"plain", "a/b.md", true},
                      EntryNameCase{"dots_in_name", "a/..b.md", true},
                      EntryNameCase{"parent", "../evil.md", false},
                      EntryNameCase{"inner_parent", "a/../../b.md", false},
                      EntryNameCase{"absolute", "/abs.md", false},
                      EntryNameCase{"backslash", "a\\..\\b.md", false},
                      EntryNameCase{"drive_letter", "C:evil.md", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, UnsafeEntriesAreSkippedAndNothingLandsOutside)
{
    const auto archive = makeZip("hostile.zip", {{"../evil.md", "# evil"},
                                                 {"/abs.md", "# abs"},
                                                 {"a\\..\\b.md", "# back"},
                                                 {"@link.md", "/etc/passwd"},
                                                 {"good.md", "# good"}});
    // Five entries give one added note; the four refused ones are not reported as skipped, since
    // that count stays 0.
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, {}), (ImportNotesResult{1, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.parent_path() / "evil.md"));
    EXPECT_FALSE(std::filesystem::exists(m_targetRoot.parent_path() / "evil.md"));
    EXPECT_FALSE(std::filesystem::exists("/abs.md"));
}

TEST_F(ExchangeTest, InflationPastTheCapsStopsWithAMessage)
{
    const std::string big(1 << 20, 'a'); // compresses to a few kilobytes
    const auto archive = makeZip("bomb.zip", {{"bomb.md", big}});
    ImportLimits limits;
    // The entry's 1,048,576 bytes are 16 times this cap of 65,536, while the zip itself stays
    // small, so the check has to count unpacked bytes.
    limits.maxEntryBytes = 64 * 1024;
    try {
        (void)NotesImporter::importNotes(*m_target, archive, {}, limits);
        FAIL() << "the oversized entry was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("inflates past"), std::string::npos);
    }

    ImportLimits total;
    // Each entry is 60 bytes and fits alone; together they make 120 and pass the cap of 100.
    total.maxTotalBytes = 100;
    const auto many = makeZip("many.zip", {{"a.md", std::string(60, 'x')}, {"b.md", std::string(60, 'y')}});
    EXPECT_THROW((void)NotesImporter::importNotes(*m_target, many, {}, total), std::runtime_error);

    ImportLimits entries;
    entries.maxEntries = 1;
    EXPECT_THROW((void)NotesImporter::importNotes(*m_target, many, {}, entries), std::runtime_error);
    store::NoteListQuery query;
    // Covers all three failed imports: even a.md, which fits before b.md goes over the total, must
    // not stay behind.
    EXPECT_TRUE(m_target->noteList(query).items.empty());
}

TEST_F(ExchangeTest, FolderWalkDoesNotFollowSymlinksOut)
{
    const auto outside = m_scratch / "outside";
    const auto folder = m_scratch / "in";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(folder);
    { std::ofstream(outside / "secret.md") << "# secret"; }
    { std::ofstream(folder / "mine.md") << "# mine"; }
    // Following either link would bring secret.md in and raise the added count above 1.
    std::filesystem::create_directory_symlink(outside, folder / "linked-dir");
    std::filesystem::create_symlink(outside / "secret.md", folder / "linked.md");
    EXPECT_EQ(NotesImporter::importNotes(*m_target, folder, {}), (ImportNotesResult{1, 0, 0, 0}));
}

TEST_F(ExchangeTest, BadTagsAreDropped)
{
    // Only the tag with a .. segment goes; the note and its other tag are kept.
    const auto archive = makeZip("tags.zip", {{"t.md", "---\ntitle: \"t\"\ntags: [\"ROOT/../x\", \"ok/tag\"]\n---\nbody"}});
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, {}), (ImportNotesResult{1, 0, 0, 0}));
    store::NoteListQuery query;
    const auto items = m_target->noteList(query).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].tags, (std::vector<std::string>{"ok/tag"}));
}

} // namespace
} // namespace vesko::exchange::test
