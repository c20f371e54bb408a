// Hand-made files whose bytes are not all UTF-8: each ill-formed sequence becomes U+FFFD, the
// rest of the text and a valid front matter block stay, and the result names the files.
#include "exchange/notes_importer.h"
#include "exchange_fixture.h"

#include <fstream>
#include <set>

namespace vesko::exchange::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

enum class Source { zip, folder, file };

// One file to import and what the store should hold afterwards. A row whose stored title and body
// equal its input expects no replacement to be reported.
struct BadBytesCase {
    const char* name;
    Source source;
    std::string title; // as the front matter writes it
    std::string body;
    std::string storedTitle;
    std::string storedBody;
};

void PrintTo(const BadBytesCase& row, std::ostream* out)
{
    *out << row.name;
}

// Serves both as the place write() puts the file and as the name expected in the result: the
// entry's path in an archive, the path relative to a chosen folder, or the bare name of a single
// file.
std::string sourceName(Source source)
{
    switch (source) {
    case Source::zip: return "notes/a.md"; // an entry in a folder of the archive
    case Source::folder: return "sub/a.md"; // below the chosen folder
    case Source::file: return "a.md";
    }
    return {};
}

class BadBytes : public ExchangeTest, public ::testing::WithParamInterface<BadBytesCase> {
protected:
    // Returns the path to hand to the importer, which for Source::folder is the folder above sub,
    // not the file. Binary mode keeps the line ends as given.
    std::filesystem::path write(Source source, const std::string& bytes)
    {
        if (source == Source::zip) {
            return makeZip("bad.zip", {{sourceName(source), bytes}});
        }
        const auto folder = m_scratch / "hand-made";
        std::filesystem::create_directories(folder / "sub");
        std::ofstream(folder / sourceName(source), std::ios::binary) << bytes;
        return source == Source::folder ? folder : folder / sourceName(source);
    }
};

TEST_P(BadBytes, BecomeReplacementCharactersAndTheFileIsNamed)
{
    const BadBytesCase& row = GetParam();
    const std::string file = "---\ntitle: \"" + row.title + "\"\ntags: [\"places\"]\n---\n" + row.body;
    const ImportNotesResult result = NotesImporter::importNotes(*m_target, write(row.source, file), {});

    EXPECT_EQ(result.addedCount, 1u);
    // A bad byte in the title alone counts as well: latin1_in_front_matter expects a count of 1
    // although its body is unchanged.
    const bool replaced = row.storedBody != row.body || row.storedTitle != row.title;
    EXPECT_EQ(result.invalidUtf8FileCount, replaced ? 1u : 0u);
    EXPECT_EQ(result.invalidUtf8FileNames,
              replaced ? std::vector<std::string>{sourceName(row.source)} : std::vector<std::string>{});

    const auto page = m_target->noteList({});
    ASSERT_EQ(page.items.size(), 1u);
    const store::NoteDetail note = m_target->noteDetail(page.items[0].id);
    // The block was read as one: it is not in the text and its title and tags arrived.
    EXPECT_EQ(note.content, row.storedBody);
    EXPECT_EQ(note.title, row.storedTitle);
    EXPECT_EQ(note.tags, std::vector<std::string>{"places"});
}

// A cut-off start of a valid sequence gives one U+FFFD as a whole, so E2 82 at the end becomes
// one. Bytes that fit no sequence give one each: C0 AF makes two, and E0 80 AF three, because 80
// may not follow E0. For the same reason ED A0 80 makes three and F4 90 80 80 four, while F0 9F 98
// 80 is well formed and stays.
INSTANTIATE_TEST_SUITE_P(
    Table, BadBytes,
    ::testing::Values(
        BadBytesCase{"valid_utf8", Source::folder, "Café", "café\n", "Café", "café\n"},
        BadBytesCase{"latin1_byte", Source::folder, "Cafe", "caf\xE9 au lait\n", "Cafe",
                     "caf" + kFffd + " au lait\n"},
        BadBytesCase{"latin1_in_front_matter", Source::zip, "Caf\xE9", "body\n", "Caf" + kFffd,
                     "body\n"},
        BadBytesCase{"truncated_sequence_at_the_end", Source::file, "Price", "5 \xE2\x82",
                     "Price", "5 " + kFffd},
        BadBytesCase{"overlong_encodings", Source::zip, "Slash", "a\xC0\xAF b \xE0\x80\xAF c\n",
                     "Slash", "a" + kFffd + kFffd + " b " + kFffd + kFffd + kFffd + " c\n"},
        BadBytesCase{"surrogate_and_past_the_last_code_point", Source::folder, "Odd",
                     "\xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98\x80\n", "Odd",
                     kFffd + kFffd + kFffd + " " + kFffd + kFffd + kFffd + kFffd + " \xF0\x9F\x98\x80\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, OnlyNotesThatGetInAreCountedAndTheNamesAreCapped)
{
    const auto folder = m_scratch / "many";
    std::filesystem::create_directories(folder);
    std::set<std::string> bad;
    // Three files more than the result may name, so the full count and the length of the name list
    // must differ.
    const std::size_t badFiles = ImportNotesResult::kMaxNamedFiles + 3;
    for (std::size_t i = 0; i < badFiles; ++i) {
        const std::string name = "n" + std::to_string(i) + ".md";
        // The id lets the second import recognise the note. In the literal, the \xEF escape ends
        // at v because v is no hex digit; a letter from a to f there would be taken into it.
        std::ofstream(folder / name, std::ios::binary)
            << "---\nid: \"note-" << i << "\"\n---\nna\xEFve " << i << "\n";
        bad.insert(name);
    }
    std::ofstream(folder / "good.md", std::ios::binary) << "# good\n";

    const ImportNotesResult first = NotesImporter::importNotes(*m_target, folder, {});
    EXPECT_EQ(first.addedCount, badFiles + 1);
    EXPECT_EQ(first.invalidUtf8FileCount, badFiles);
    ASSERT_EQ(first.invalidUtf8FileNames.size(), ImportNotesResult::kMaxNamedFiles);
    // Checks membership only, because which of the files get named depends on the order of the
    // folder walk.
    for (const std::string& name : first.invalidUtf8FileNames) {
        EXPECT_EQ(bad.count(name), 1u) << name;
    }

    // Skipped a second time: nothing of them got in, so nothing is named.
    const ImportNotesResult again = NotesImporter::importNotes(*m_target, folder, {});
    // good.md carries no id, so it is not among the skipped ones.
    EXPECT_EQ(again.skippedCount, badFiles);
    EXPECT_EQ(again.invalidUtf8FileCount, 0u);
    EXPECT_TRUE(again.invalidUtf8FileNames.empty());
}

TEST_F(ExchangeTest, AFileNameThatIsNotUtf8IsNamedWithReplacementCharacters)
{
    const auto folder = m_scratch / "names";
    std::filesystem::create_directories(folder);
    // The body holds the bad byte too, so the file counts as one with replacements. Creating it
    // needs a file system that takes names as raw bytes, as is common on Linux.
    std::ofstream(folder / "caf\xE9.md", std::ios::binary) << "caf\xE9\n";
    const ImportNotesResult result = NotesImporter::importNotes(*m_target, folder, {});
    EXPECT_EQ(result.invalidUtf8FileNames, std::vector<std::string>{"caf" + kFffd + ".md"});
}

} // namespace
} // namespace vesko::exchange::test
