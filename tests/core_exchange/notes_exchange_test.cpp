/*
 * Moves notes out of one store into a zip archive and back in, through NotesExporter and
 * NotesImporter, and compares what arrives with what left. A test fills m_source, exports it, then
 * reads the archive with libzip or imports it into m_target or back into m_source. Other tests
 * import folders and archives written by hand. The import result has four counters, in this order:
 * notes added, skipped because the id exists, overwritten, and stored as new copies. The tables
 * run one test body over many options.
 */
#include "exchange/notes_exporter.h"
#include "exchange/notes_importer.h"
#include "exchange_fixture.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace vesko::exchange::test {
namespace {

// Collects the names of the file entries only, so a test can compare an archive's contents without
// listing folders. An archive that cannot be opened gives an empty set, the same as one that holds
// no files.
std::set<std::string> entryNames(const std::filesystem::path& archive)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    std::set<std::string> names;
    if (zip == nullptr) {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        // The returned name belongs to the open archive, so it is copied into a string before
        // zip_discard frees it.
        const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (name.back() != '/') { // the files; folders have entries of their own
            names.insert(name);
        }
    }
    // Nothing was changed, so the handle is released with zip_discard, which never writes to the
    // file.
    zip_discard(zip);
    return names;
}

// Reads the whole note list page by page and keys it by id, so two stores can be compared whatever
// order they list in. Each round passes the last id of the previous page as the cursor. Deleted
// notes are not listed.
std::map<std::string, store::NoteItem> liveNotes(store::NotesStore& s)
{
    std::map<std::string, store::NoteItem> notes;
    store::NoteListQuery query;
    query.filter = "all";
    for (;;) {
        const auto page = s.noteList(query);
        // The empty page is the only way out of the loop. It also guarantees that back() below has
        // an item to return.
        if (page.items.empty()) {
            break;
        }
        for (const auto& item : page.items) {
            notes.emplace(item.id, item);
        }
        // This relies on a page starting after its cursor. If the cursor's own note were listed
        // again, no page would ever be empty and the loop would not end.
        query.cursor = page.items.back().id;
    }
    return notes;
}

// Creates a note and returns its id. The space is given by the id that spaceCreate returns, not by
// its name; without one the note lands in the inbox. The meta is JSON text, not a parsed object.
std::string createNote(store::NotesStore& s, const std::string& content,
                       std::optional<std::string> space = std::nullopt,
                       std::vector<std::string> tags = {}, std::string meta = "{}")
{
    store::NoteCreateIn in;
    in.content = content;
    in.spaceId = std::move(space);
    in.tags = std::move(tags);
    in.meta = std::move(meta);
    return s.noteCreate(in).noteId;
}

// Sends awkward notes through export and import and expects each one back under its own id, with
// the same text, tags, space name, pinned state and meta.
TEST_F(ExchangeTest, RoundTripKeepsIdsTextsTagsSpacesPinnedAndMeta)
{
    const std::string work = m_source->spaceCreate("Work");
    // The text mixes LF and CRLF line ends and has no final newline. It must come back byte for
    // byte, so neither side may normalise line ends or trim.
    const std::string chinese = createNote(*m_source, "# 中文标题\n正文\r\n末尾没有换行", work,
                                           {"项目/子项", "a/b/c"},
                                           R"({"n":1,"f":1.5,"s":"1","z":null,"o":{"k":[1,"x"]}})");
    // This body itself opens with something that looks like a metadata block. It has to return as
    // text and not be taken for the note's own fields.
    const std::string inbox = createNote(*m_source, "---\nlooks: like a block\n---\nbody\n");
    m_source->noteMaskAsPinned(inbox, true);
    // The deleted note must not travel: the import below adds two notes, not three.
    const std::string trashed = createNote(*m_source, "# gone");
    m_source->noteDelete({trashed});

    const auto archive = NotesExporter::exportNotes(*m_source, {}).archive;
    ASSERT_TRUE(std::filesystem::exists(archive));
    EXPECT_EQ(archive.parent_path(), m_sourceRoot / "cache" / "exports");

    const ImportNotesResult result = NotesImporter::importNotes(*m_target, archive, {});
    // The target store was empty, so both notes count as added and nothing is skipped, overwritten
    // or copied.
    EXPECT_EQ(result, (ImportNotesResult{2, 0, 0, 0}));

    const auto before = liveNotes(*m_source);
    const auto after = liveNotes(*m_target);
    ASSERT_EQ(after.size(), 2u);
    for (const auto& [id, item] : before) {
        // A missing id must stop the test here, because at() below would throw on it.
        ASSERT_EQ(after.count(id), 1u) << id;
        const auto& copy = after.at(id);
        EXPECT_EQ(copy.title, item.title);
        EXPECT_EQ(copy.tags, item.tags);
        EXPECT_EQ(copy.spaceName, item.spaceName);
        EXPECT_EQ(copy.pinned, item.pinned);
        const auto a = m_source->noteDetail(id);
        const auto b = m_target->noteDetail(id);
        EXPECT_EQ(b.content, a.content);
        // Meta is compared as parsed JSON, so spacing and member order may differ between the two
        // stores.
        EXPECT_EQ(nlohmann::json::parse(b.meta), nlohmann::json::parse(a.meta));
    }
    // The types are checked one by one because the JSON library treats 1 and 1.0 as equal. The
    // comparison above would not notice an integer that came back as a float.
    const auto meta = nlohmann::json::parse(m_target->noteDetail(chinese).meta);
    EXPECT_TRUE(meta["n"].is_number_integer());
    EXPECT_TRUE(meta["f"].is_number_float());
    EXPECT_TRUE(meta["s"].is_string());
    EXPECT_TRUE(meta["z"].is_null());
    EXPECT_EQ(after.count(trashed), 0u);
}

// One row of the export table: the options to export with and the exact set of files the archive
// must then hold. The name also becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct FilterCase {
    const char* name;
    ExportNotesOptions options;
    std::set<std::string> files;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// bytes of the struct.
void PrintTo(const FilterCase& row, std::ostream* out)
{
    *out << row.name;
}

// ExchangeTest is already a test fixture, so only the parameter interface is added to it.
class ExportFilter : public ExchangeTest, public ::testing::WithParamInterface<FilterCase> {};

// Builds the same three notes for every row. They differ in day, space and tag, so each filter in
// the table picks out a different subset.
TEST_P(ExportFilter, TakesTheNotesThatPass)
{
    const std::string work = m_source->spaceCreate("Work");
    // The day has to be set before the note is created, since the date filters go by it.
    setDay(2026, 3, 1);
    createNote(*m_source, "# inbox march one", std::nullopt, {"ROOT/project/abc"});
    setDay(2026, 3, 5);
    createNote(*m_source, "# work march five", work, {"ROOT/project"});
    setDay(2026, 3, 9);
    createNote(*m_source, "# work march nine", work, {"other"});
    const auto archive = NotesExporter::exportNotes(*m_source, GetParam().options).archive;
    EXPECT_EQ(entryNames(archive), GetParam().files);
}

// Without options all three notes are exported. Both date bounds are inclusive: from 2026-03-05 to
// 2026-03-05 still takes the note of that day, and a lone start date takes the 5th and the 9th. A
// tag also takes the tags below it, so ROOT/project finds the note tagged ROOT/project/abc. With
// tagPathRoot, the rest of the tag becomes the folder: ROOT/project/abc under ROOT gives
// project/abc/. An unknown space gives an archive without files, not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportFilter,
    ::testing::Values(
        FilterCase{"no_filter", {}, {"inbox march one.md", "work march five.md", "work march nine.md"}},
        FilterCase{"inbox_only", {.byDir = ""}, {"inbox march one.md"}},
        FilterCase{"one_space", {.byDir = "Work"}, {"work march five.md", "work march nine.md"}},
        FilterCase{"unknown_space", {.byDir = "Nope"}, {}},
        FilterCase{"same_start_and_end_day",
                   {.dateFrom = "2026-03-05", .dateTo = "2026-03-05"},
                   {"work march five.md"}},
        FilterCase{"from_only", {.dateFrom = "2026-03-05"}, {"work march five.md", "work march nine.md"}},
        FilterCase{"tag_and_sub_tag",
                   {.tags = std::vector<std::string>{"ROOT/project"}},
                   {"inbox march one.md", "work march five.md"}},
        FilterCase{"tag_path_root",
                   {.tags = std::vector<std::string>{"ROOT/project/abc"}, .tagPathRoot = "ROOT"},
                   {"project/abc/inbox march one.md"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Titles become file names. The characters / : and ? each turn into an underscore, so "A/B: C?"
// becomes "A_B_ C_". Names that differ only in case count as a clash, because some file systems
// cannot keep both, and the later one gets " (2)".
TEST_F(ExchangeTest, NamesAreCleanedAndClashesNumbered)
{
    createNote(*m_source, "# a/b: c?");
    createNote(*m_source, "# A/B: C?");
    // A title of dots alone would name the parent folder, so the file is called Untitled instead.
    createNote(*m_source, "# ..");
    const auto names = entryNames(NotesExporter::exportNotes(*m_source, {}).archive);
    // The newest note is listed first and keeps the plain name.
    EXPECT_EQ(names, (std::set<std::string>{"A_B_ C_.md", "a_b_ c_ (2).md", "Untitled.md"}));
}

// One row of the reimport table: the strategy for ids that already exist, the four counters it
// must give, and whether the notes keep their ids. With sameIds false the import adds notes under
// new ids.
struct ConflictCase {
    const char* name;
    ImportNoteIdConflict conflict;
    ImportNotesResult expected;
    bool sameIds;
};

void PrintTo(const ConflictCase& row, std::ostream* out)
{
    *out << row.name;
}

class Reimport : public ExchangeTest, public ::testing::WithParamInterface<ConflictCase> {};

// Exports three notes and imports them into the store they came from, so each id in the archive
// already exists and the strategy decides about all of them.
TEST_P(Reimport, CountsByStrategy)
{
    for (const char* text : {"# one", "# two", "# three"}) {
        createNote(*m_source, text);
    }
    const auto archive = NotesExporter::exportNotes(*m_source, {}).archive;
    const auto ids = liveNotes(*m_source);
    // The history length of each note before the import, kept so that the overwrite row can be
    // measured against it.
    std::map<std::string, std::size_t> versions;
    for (const auto& [id, item] : ids) {
        versions[id] = m_source->noteHistory(id).size();
    }
    ImportNotesOptions options;
    options.conflict = GetParam().conflict;
    EXPECT_EQ(NotesImporter::importNotes(*m_source, archive, options), GetParam().expected);
    const auto after = liveNotes(*m_source);
    // Skipping and overwriting leave the three notes; new copies stand beside the originals, which
    // makes 3 + 3 = 6.
    EXPECT_EQ(after.size(), GetParam().sameIds ? 3u : 6u);
    if (GetParam().conflict == ImportNoteIdConflict::overwrite) {
        for (const auto& [id, count] : versions) {
            // Overwriting saves the imported text as one more version, so the earlier text stays
            // in the history even though the content is the same.
            EXPECT_EQ(m_source->noteHistory(id).size(), count + 1) << id;
        }
    }
}

// Each strategy moves all three notes into its own counter: second for skip, third for overwrite,
// fourth for new copies. The first stays 0 because no id is new to the store.
INSTANTIATE_TEST_SUITE_P(
    Table, Reimport,
    ::testing::Values(ConflictCase{"skip", ImportNoteIdConflict::skip, {0, 3, 0, 0}, true},
                      ConflictCase{"overwrite", ImportNoteIdConflict::overwrite, {0, 0, 3, 0}, true},
                      ConflictCase{"new_copy", ImportNoteIdConflict::newCopy, {0, 0, 0, 3}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Imports a file with no metadata block. The title comes from its heading, and its folder below
// the imported one becomes a tag under tagPathRoot: project/abc with root ROOT gives
// ROOT/project/abc.
TEST_F(ExchangeTest, BareMarkdownFileIsAddedWithTagFromItsFolder)
{
    const auto folder = m_scratch / "notes" / "project" / "abc";
    std::filesystem::create_directories(folder);
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the import reads it.
        std::ofstream(folder / "plain.md") << "# Plain note\nbody";
    }
    ImportNotesOptions options;
    options.tagPathRoot = "ROOT";
    // The repeated tag checks that an appended tag is stored only once.
    options.appendTags = std::vector<std::string>{"extra", "extra"};
    EXPECT_EQ(NotesImporter::importNotes(*m_target, m_scratch / "notes", options),
              (ImportNotesResult{1, 0, 0, 0}));
    const auto notes = liveNotes(*m_target);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.begin()->second.title, "Plain note");
    EXPECT_EQ(notes.begin()->second.tags, (std::vector<std::string>{"ROOT/project/abc", "extra"}));

    // A path to a single file works too. The file carries no id, so importing it again adds a
    // second note and does not count as a conflict.
    EXPECT_EQ(NotesImporter::importNotes(*m_target, folder / "plain.md", {}),
              (ImportNotesResult{1, 0, 0, 0}));
}

// Covers which space an imported note goes to, and what happens when two files of one archive
// carry the same id.
TEST_F(ExchangeTest, SpaceRulesAndRepeatedIdsWithinOneImport)
{
    const std::string id = "0b7c2f8e-1111-4222-8333-444455556666";
    // The block at the top of each file gives the note's id and the name of its space; the text
    // after it becomes the content.
    const std::string block = "---\nid: \"" + id + "\"\ndir: \"Fresh\"\n---\n";
    const auto archive = makeZip("spaces.zip", {{"a.md", block + "first"}, {"b.md", block + "second"}});

    // The named space is created; the repeated id counts as existing.
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, {}), (ImportNotesResult{1, 1, 0, 0}));
    EXPECT_EQ(m_target->noteDetail(id).spaceName, std::optional<std::string>("Fresh"));

    // forceDir puts every note into the default space.
    const std::string other = m_target->spaceCreate("Other");
    ImportNotesOptions forced;
    // The id is in the store by now, so both files become new copies, and the last counter is 2.
    forced.conflict = ImportNoteIdConflict::newCopy;
    forced.defaultDir = "Other";
    forced.forceDir = true;
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, forced), (ImportNotesResult{0, 0, 0, 2}));
    EXPECT_EQ(m_target->noteCount().counts.size(), 3u); // inbox, Fresh, Other
    (void)other;
}

// Imports a folder whose note links to five pictures. Only files that exist inside the imported
// folder are stored and have their links rewritten; the other links must come through letter for
// letter.
TEST_F(ExchangeTest, PicturesBesideHandWrittenNotesBecomeStoredAssets)
{
    const auto folder = m_scratch / "notes";
    std::filesystem::create_directories(folder / "trips" / "img");
    // The content starts with the PNG signature and goes on as plain text, so the picture does not
    // have to decode to be stored.
    const std::string png = "\x89PNG\r\n\x1a\nnot really a picture";
    {
        std::ofstream(folder / "trips" / "img" / "map.png", std::ios::binary) << png;
        // This file exists but lies above the imported folder, so the link that climbs to it must
        // neither be followed nor changed.
        std::ofstream(m_scratch / "outside.png", std::ios::binary) << png;
        // The first two links name the same file, once with a title and once in angle brackets.
        // The rest point outside the folder, to the web and to a file that does not exist.
        std::ofstream(folder / "trips" / "plan.md")
            << "---\ntitle: \"Plan\"\n---\n# Plan\n![map](img/map.png \"The map\")\n"
               "![again](<img/map.png>) ![out](../../outside.png) ![web](https://example.org/a.png)"
               " ![gone](img/missing.png)\n";
    }
    EXPECT_EQ(NotesImporter::importNotes(*m_target, folder, {}), (ImportNotesResult{1, 0, 0, 0}));
    const auto notes = liveNotes(*m_target);
    ASSERT_EQ(notes.size(), 1u);
    const std::string content = m_target->noteDetail(notes.begin()->first).content;

    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(png), QCryptographicHash::Sha256).toHex().toStdString();
    // A link carries only the first 12 hex digits of the content's SHA-256, while the stored file
    // is named with all 64.
    const std::string asset = "vesko://assets/" + digest.substr(0, 12) + ".png";
    // Both links to the picture get the same address and the title is kept. The metadata block is
    // no longer part of the text.
    EXPECT_EQ(content, "# Plan\n![map](" + asset + " \"The map\")\n![again](" + asset +
                           ") ![out](../../outside.png) ![web](https://example.org/a.png)"
                           " ![gone](img/missing.png)\n");
    // The first two pairs of hex digits name the folders: a digest starting with abcd is stored
    // under uploads/ab/cd/.
    const auto stored = m_targetRoot / "uploads" / digest.substr(0, 2) / digest.substr(2, 2) / (digest + ".png");
    std::ifstream in(stored, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), png);
}

// Restores the process's umask when the test ends.
class PrivateUmask final {
public:
    // Sets the mask to 077, which takes all group and other rights from new files, and keeps the
    // mask that was in force. The mask belongs to the whole process, so it has to be put back.
    PrivateUmask() : m_before(::umask(077)) {}
    ~PrivateUmask() { ::umask(m_before); }
    // A copy would restore the mask a second time, possibly while another holder still needs its
    // own.
    PrivateUmask(const PrivateUmask&) = delete;
    PrivateUmask& operator=(const PrivateUmask&) = delete;

private:
    mode_t m_before;
};

// Exports a note with a picture under a private umask. The entries in the archive must have
// ordinary modes so that whoever unpacks it can share the files, while the archive itself and the
// imported picture stay readable by the owner only.
TEST_F(ExchangeTest, ArchiveEntriesCarryOrdinaryModesWhatTheProgramKeepsStaysPrivate)
{
    // Must stand before the first file is created, because the umask acts only at creation.
    const PrivateUmask privateUmask;
    const std::string png = "\x89PNG\r\n\x1a\nstored under a private umask";
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(png), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    // The picture is put straight into the store's upload folders, in the layout the asset link is
    // resolved against.
    const auto shelf = m_sourceRoot / "uploads" / digest.substr(0, 2) / digest.substr(2, 2);
    std::filesystem::create_directories(shelf);
    std::ofstream(shelf / (digest + ".png"), std::ios::binary) << png;
    createNote(*m_source, "# In a folder\n![](vesko://assets/" + digest.substr(0, 12) + ".png)",
               std::nullopt, {"ROOT/project"});

    ExportNotesOptions options;
    options.tagPathRoot = "ROOT";
    const auto archive = NotesExporter::exportNotes(*m_source, options).archive;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    std::map<std::string, zip_uint32_t> modes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(zip, index, 0, &system, &attributes), 0);
        // The upper half of the attributes is a Unix mode only if the entry says it was made on
        // Unix.
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        // The Unix mode sits in the upper 16 bits, so shifting by 16 gives, for example, 0100644:
        // a regular file with rights 644. A folder gives 040755.
        modes[zip_get_name(zip, index, 0)] = attributes >> 16;
    }
    zip_discard(zip);
    const std::string picture =
        "uploads/" + digest.substr(0, 2) + "/" + digest.substr(2, 2) + "/" + digest + ".png";
    // Comparing the whole map also fixes the set of entries: every folder on the way to a file has
    // an entry of its own, and nothing else is in the archive.
    EXPECT_EQ(modes,
              (std::map<std::string, zip_uint32_t>{
                  {"project/", 040755},
                  {"project/In a folder.md", 0100644},
                  {"uploads/", 040755},
                  {"uploads/" + digest.substr(0, 2) + "/", 040755},
                  {"uploads/" + digest.substr(0, 2) + "/" + digest.substr(2, 2) + "/", 040755},
                  {picture, 0100644}}));

    // The program's own copies stay the owner's alone.
    const auto ownerOnly = [](const std::filesystem::path& file) {
        // Only the group and other bits are tested. The owner's rights may be anything.
        const auto permissions = std::filesystem::status(file).permissions();
        return (permissions & (std::filesystem::perms::group_all |
                               std::filesystem::perms::others_all)) == std::filesystem::perms::none;
    };
    EXPECT_TRUE(ownerOnly(archive));
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, {}), (ImportNotesResult{1, 0, 0, 0}));
    // The picture's path in the archive is also its path below the store's root, so the same
    // string finds the imported copy.
    EXPECT_TRUE(ownerOnly(m_targetRoot / picture));
}

// An import that finds no note throws instead of returning four zeros. This holds for an archive
// with only a text file in it and for a path that does not exist.
TEST_F(ExchangeTest, FindingNoNoteIsAFailure)
{
    const auto archive = makeZip("empty.zip", {{"readme.txt", "no notes"}});
    EXPECT_THROW((void)NotesImporter::importNotes(*m_target, archive, {}), std::runtime_error);
    EXPECT_THROW((void)NotesImporter::importNotes(*m_target, m_scratch / "missing", {}),
                 std::runtime_error);
}

} // namespace
} // namespace vesko::exchange::test
