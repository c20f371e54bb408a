#include "exchange/notes_importer.h"
#include "exchange_fixture.h"

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

namespace vesko::exchange::test {
namespace {

// Growth of resident memory from its construction on: the kernel's high-water mark is reset to
// what is resident now (freed heap handed back first), so the figure is this stretch's own.
class ResidentPeak final {
public:
    ResidentPeak()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = statusKiB("VmRSS:");
    }
    [[nodiscard]] std::int64_t grownMiB() const { return (statusKiB("VmHWM:") - m_start) / 1024; }

private:
    static std::int64_t statusKiB(const std::string& key)
    {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(key, 0) == 0) {
                return std::stoll(line.substr(key.size()));
            }
        }
        ADD_FAILURE() << "no " << key << " in /proc/self/status";
        return 0;
    }

    std::int64_t m_start = 0;
};

// What the importer logs about single files while it lives.
class ImportWarnings final {
public:
    ImportWarnings()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&ImportWarnings::handle);
    }
    ~ImportWarnings() { qInstallMessageHandler(m_previous); }
    ImportWarnings(const ImportWarnings&) = delete;
    ImportWarnings& operator=(const ImportWarnings&) = delete;

    [[nodiscard]] std::string joined() const
    {
        std::string all;
        for (const QString& line : lines()) {
            all += line.toStdString() + "\n";
        }
        return all;
    }

private:
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.startsWith(QLatin1String("import:"))) {
            lines() << message;
        }
    }

    QtMessageHandler m_previous = nullptr;
};

std::string failureOf(store::NotesStore& target, const std::filesystem::path& source,
                      const ImportNotesOptions& options = {})
{
    try {
        (void)NotesImporter::importNotes(target, source, options);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(the import went through)";
}

std::vector<store::NoteItem> allNotes(store::NotesStore& s)
{
    store::NoteListQuery query;
    query.filter = "all";
    return s.noteList(query).items;
}

std::string repeated(const std::string& piece, int count, const std::string& separator)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : separator) + piece;
    }
    return text;
}

// Seven levels of nine aliases to the level below: about 400 bytes naming 9^7 strings, a
// meta of 30 MB once expanded.
std::string aliasBomb()
{
    std::string block = "a: &a [" + repeated("\"lol\"", 9, ",") + "]\n";
    for (char level = 'b'; level <= 'g'; ++level) {
        const std::string below(1, static_cast<char>(level - 1));
        block +=
            std::string(1, level) + ": &" + level + " [" + repeated("*" + below, 9, ",") + "]\n";
    }
    return block + "meta: {x: *g}\n";
}

struct FrontMatterCase {
    const char* name;
    std::string block;
    // Part of the logged reason; none for a block that is read.
    std::optional<std::string> refusal;
    std::string meta = "{}";
};

void PrintTo(const FrontMatterCase& row, std::ostream* out)
{
    *out << row.name;
}

class FrontMatterLimits : public ExchangeTest,
                          public ::testing::WithParamInterface<FrontMatterCase> {};

// A block past its limits leaves the file as the note's text, as a block that is not YAML does.
TEST_P(FrontMatterLimits, KeepTheBlockAsTextWithAMessage)
{
    const FrontMatterCase& row = GetParam();
    const std::string file = "---\ntitle: \"T\"\n" + row.block + "---\nbody\n";
    const auto archive = makeZip("front.zip", {{"front.md", file}});
    ImportWarnings warnings;
    const ResidentPeak peak;
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, {}), (ImportNotesResult{1, 0, 0, 0}));
    EXPECT_LT(peak.grownMiB(), 64);

    const auto notes = allNotes(*m_target);
    ASSERT_EQ(notes.size(), 1u);
    const store::NoteDetail detail = m_target->noteDetail(notes[0].id);
    // Compared whole, printed in part: a failure here may hold megabytes.
    EXPECT_TRUE(detail.meta == row.meta)
        << detail.meta.size() << " bytes: " << detail.meta.substr(0, 200);
    if (row.refusal) {
        EXPECT_TRUE(detail.content == file) << detail.content.substr(0, 200);
        EXPECT_NE(warnings.joined().find("front.md as text: " + *row.refusal), std::string::npos)
            << warnings.joined();
    } else {
        EXPECT_EQ(detail.content, "body\n");
        EXPECT_EQ(detail.title, "T");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrontMatterLimits,
    ::testing::Values(
        FrontMatterCase{"alias_bomb", aliasBomb(), "its aliases expand more than 1000 times"},
        FrontMatterCase{"aliases_of_a_long_text",
                        "a: &a \"" + std::string(64 << 10, 'x') + "\"\nmeta: {x: [" +
                            repeated("*a", 20, ",") + "]}\n",
                        "its aliases add more than 1048576 bytes"},
        FrontMatterCase{"many_values", "meta: {x: [" + repeated("1", 100001, ",") + "]}\n",
                        "it holds more than 100000 values"},
        FrontMatterCase{"alias_in_its_own_list", "meta: &m [*m]\n",
                        "an alias stands inside the value it names"},
        FrontMatterCase{"alias_in_its_own_mapping", "meta: &m {k: *m}\n",
                        "an alias stands inside the value it names"},
        FrontMatterCase{"deeper_than_meta_is_kept",
                        "meta: {x: " + std::string(64, '[') + std::string(64, ']') + "}\n",
                        "it nests deeper than 65 levels"},
        FrontMatterCase{"deep_through_aliases",
                        "a: &a " + std::string(40, '[') + std::string(40, ']') + "\nmeta: {x: " +
                            std::string(30, '[') + "*a" + std::string(30, ']') + "}\n",
                        "it nests deeper than 65 levels"},
        FrontMatterCase{"a_few_aliases_are_read", "a: &a [1, \"x\"]\nmeta: {p: *a, q: *a}\n",
                        std::nullopt, R"({"p":[1,"x"],"q":[1,"x"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The central directory and local headers of an archive written by libzip (no zip64, no
// comment) claim `size` inflated bytes for every entry, or for the one named `only`.
void understateSizes(const std::filesystem::path& archive, std::uint32_t size,
                     const std::string& only = {})
{
    std::string bytes;
    {
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto u16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return std::size_t{v};
    };
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return std::size_t{v};
    };
    const std::size_t end = bytes.size() - 22;
    ASSERT_EQ(u32(end), 0x06054b50u);
    std::size_t record = u32(end + 16);
    for (std::size_t i = 0; i < u16(end + 10); ++i) {
        ASSERT_EQ(u32(record), 0x02014b50u);
        const std::size_t local = u32(record + 42);
        if (only.empty() || bytes.compare(record + 46, u16(record + 28), only) == 0) {
            std::memcpy(bytes.data() + record + 24, &size, sizeof size);
            std::memcpy(bytes.data() + local + 22, &size, sizeof size);
        }
        record += 46 + u16(record + 28) + u16(record + 30) + u16(record + 32);
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Forty notes of 30 MiB each in 1.2 MB: the entry is deflated once and copied forty times.
std::filesystem::path fortyLargeNotes(const std::filesystem::path& folder)
{
    const std::string text(30u << 20, 'a');
    const auto single = folder / "single.zip";
    int error = 0;
    zip_t* one = zip_open(single.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(one, "n.md", zip_source_buffer(one, text.data(), text.size(), 0), 0);
    zip_close(one);
    one = zip_open(single.c_str(), ZIP_RDONLY, &error);
    const auto archive = folder / "forty.zip";
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < 40; ++i) {
        zip_file_add(zip, ("n" + std::to_string(i) + ".md").c_str(),
                     zip_source_zip(zip, one, 0, 0, 0, -1), 0);
    }
    zip_close(zip);
    zip_discard(one);
    return archive;
}

TEST_F(ExchangeTest, ArchiveClaimingMoreThanTheCapsIsRefusedBeforeAnythingIsRead)
{
    const auto archive = fortyLargeNotes(m_scratch);
    const ResidentPeak peak;
    EXPECT_EQ(failureOf(*m_target, archive), "the source inflates past 1073741824 bytes in all");
    EXPECT_LT(peak.grownMiB(), 64);
    EXPECT_TRUE(allNotes(*m_target).empty());
}

TEST_F(ExchangeTest, ArchiveUnderstatingItsEntriesStopsInflatingPastTheClaim)
{
    const auto archive = fortyLargeNotes(m_scratch);
    understateSizes(archive, 1000);
    const ResidentPeak peak;
    EXPECT_EQ(failureOf(*m_target, archive),
              "import stopped after 0 notes: an archive entry inflates past the 1000 bytes its "
              "header gives: n0.md");
    EXPECT_LT(peak.grownMiB(), 64);
    EXPECT_TRUE(allNotes(*m_target).empty());
}

TEST_F(ExchangeTest, TooManyEntriesAreRefusedBeforeAnythingIsRead)
{
    const auto archive = m_scratch / "tiny.zip";
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const char text[] = "x";
    for (int i = 0; i < 150000; ++i) {
        const zip_int64_t index = zip_file_add(zip, ("n" + std::to_string(i) + ".md").c_str(),
                                               zip_source_buffer(zip, text, 1, 0), 0);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
    const ResidentPeak peak;
    EXPECT_EQ(failureOf(*m_target, archive), "the source holds too many files (at most 100000)");
    // libzip's own directory of 150,000 entries is about 45 MiB.
    EXPECT_LT(peak.grownMiB(), 128);
    EXPECT_TRUE(allNotes(*m_target).empty());
}

struct DirCase {
    const char* name;
    std::string dir;
    std::optional<std::string> defaultDir;
    // Where the note lands: a space's name, none for the inbox.
    std::optional<std::string> space;
    bool refused = false;
};

void PrintTo(const DirCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImportedSpaceNames : public ExchangeTest, public ::testing::WithParamInterface<DirCase> {};

// A space an import would create is held to the rule of a typed name.
TEST_P(ImportedSpaceNames, FollowTheTypedNameRule)
{
    const DirCase& row = GetParam();
    (void)m_target->spaceCreate("Landing");
    const auto archive =
        makeZip("dir.zip", {{"dir.md", "---\ndir: \"" + row.dir + "\"\n---\nbody"}});
    ImportNotesOptions options;
    options.defaultDir = row.defaultDir;
    ImportWarnings warnings;
    EXPECT_EQ(NotesImporter::importNotes(*m_target, archive, options),
              (ImportNotesResult{1, 0, 0, 0}));

    const auto notes = allNotes(*m_target);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].spaceName, row.space);
    std::vector<std::string> spaces;
    for (const store::SpaceItem& space : m_target->spaceList()) {
        spaces.push_back(space.name);
    }
    std::vector<std::string> expected{"Landing"};
    if (row.space && *row.space != "Landing") {
        expected.push_back(*row.space);
    }
    EXPECT_EQ(spaces, expected);
    EXPECT_EQ(warnings.joined().find("import: dir.md names the space") != std::string::npos,
              row.refused)
        << warnings.joined();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportedSpaceNames,
    ::testing::Values(DirCase{"parents", "../..", std::nullopt, std::nullopt, true},
                      DirCase{"parents_to_default", "../..", "Landing", "Landing", true},
                      DirCase{"dot_dot", "..", std::nullopt, std::nullopt, true},
                      DirCase{"inner_parent", "Work/../x", "Landing", "Landing", true},
                      DirCase{"absolute", "/etc", std::nullopt, std::nullopt, true},
                      DirCase{"control_character", "a\\u0001b", std::nullopt, std::nullopt, true},
                      DirCase{"too_long", std::string(51, 'x'), std::nullopt, std::nullopt, true},
                      DirCase{"trimmed_as_typed", "  Trips 2026 ", std::nullopt, "Trips 2026"},
                      DirCase{"existing", "Landing", std::nullopt, "Landing"},
                      DirCase{"chinese_dots_dashes", "工作.v2-b", std::nullopt, "工作.v2-b"}),
    [](const auto& info) { return std::string(info.param.name); });

// An import refused on its thirtieth file keeps what was stored before it whole: a note it
// never touched as it was, and the earlier text of one it overwrote in that note's history.
// Notes it had not yet stored in a batch are not stored; the message says how many got in.
TEST_F(ExchangeTest, RefusedImportLosesNothingStored)
{
    const std::string space = m_target->spaceCreate("Kept");
    store::NoteCreateIn kept;
    kept.content = "# Kept\nfirst text";
    kept.spaceId = space;
    kept.tags = {"keep/me"};
    kept.meta = R"({"k":1})";
    const std::string keptId = m_target->noteCreate(kept).noteId;
    m_target->noteMaskAsPinned(keptId, true);
    store::NoteCreateIn old;
    old.content = "# Overwritten\nold text";
    const std::string overwrittenId = m_target->noteCreate(old).noteId;
    const store::NoteDetail keptBefore = m_target->noteDetail(keptId);
    const std::vector<store::NoteItem> before = allNotes(*m_target);

    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("over.md", "---\nid: \"" + overwrittenId + "\"\n---\nnew text");
    for (int i = 2; i < 30; ++i) {
        entries.emplace_back("n" + std::to_string(i) + ".md", "note " + std::to_string(i));
    }
    entries.emplace_back("liar.md", std::string(1 << 20, 'z'));
    entries.emplace_back("after.md", "never read");
    const auto archive = makeZip("liar.zip", entries);
    understateSizes(archive, 1000, "liar.md");

    ImportNotesOptions options;
    options.conflict = ImportNoteIdConflict::overwrite;
    EXPECT_EQ(failureOf(*m_target, archive, options),
              "import stopped after 1 notes: an archive entry inflates past the 1000 bytes its "
              "header gives: liar.md");

    EXPECT_EQ(m_target->noteDetail(keptId), keptBefore);
    const std::vector<store::NoteItem> after = allNotes(*m_target);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].id == keptId ? after[0] : after[1],
              before[0].id == keptId ? before[0] : before[1]);
    EXPECT_EQ(m_target->noteDetail(overwrittenId).content, "new text");
    bool oldTextKept = false;
    for (const store::NoteVersion& version : m_target->noteHistory(overwrittenId)) {
        oldTextKept = oldTextKept || m_target->noteVersionContent(version.historyId) == old.content;
    }
    EXPECT_TRUE(oldTextKept);
    EXPECT_EQ(m_target->spaceList().size(), 1u);
}

} // namespace
} // namespace vesko::exchange::test
