// The recent-notes file format: the exact bytes written, and what a file written by an older
// version or by hand reads as.

#include "notes/editor_ui_state.h"
#include "notes/recent_opened_notes_file.h"
#include "recent_notes_fixture.h"
#include "test_printers.h"

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace mirt::notes;
using mirt::testing::idsOf;

namespace {

// A file that can't be opened marks the test as failed but does not stop it. The comparison in the
// caller then runs on whatever readAll returns.
QByteArray golden()
{
    QFile file(QStringLiteral(NOTES_TEST_DATA_DIR "/recent_opened_notes_golden.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The same two entries that the golden file holds, newest first, so a change to either must be
// made in both. The first has a view state with its cursor left unset and the second has no state
// at all, which covers both kinds of absent value.
RecentOpenedNoteList goldenNotes()
{
    EditorUiState state;
    state.topLineIndex = 12;
    state.topLinePixelOffset = 3.5;
    state.isKeyboardVisible = false;
    return {
        {QStringLiteral("n-2"), QStringLiteral("会议记录 \"Q3\""), 1734300000000, state},
        {QStringLiteral("n-1"), QStringLiteral("购物清单"), 1734200000000, std::nullopt},
    };
}


} // namespace

TEST(RecentNotesFileTest, WritesTheGoldenFileByteForByte)
{
    EXPECT_EQ(RecentOpenedNotesFile::encode(goldenNotes()).toStdString(), golden().toStdString());
}

TEST(RecentNotesFileTest, TheEmptyListIsTwoBrackets)
{
    EXPECT_EQ(RecentOpenedNotesFile::encode({}), QByteArray("[]"));
}

TEST(RecentNotesFileTest, ReadsTheGoldenFileBack)
{
    EXPECT_EQ(RecentOpenedNotesFile::decode(golden()), goldenNotes());
}

// One input text and the ids expected from it, in list order. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique.
struct DecodeCase {
    const char* name;
    const char* text;
    QStringList ids;
};

class RecentNotesDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RecentNotesDecodeTest, ReadsWhatIsReadable)
{
    EXPECT_EQ(idsOf(RecentOpenedNotesFile::decode(QByteArray(GetParam().text))), GetParam().ids);
}

// Builds one entry by joining string literals, so every argument must be a literal. The time is
// pasted without quotes: "1" gives a JSON number, while "\"5\"" gives a string. Extra members must
// bring their own leading comma.
#define ENTRY(id, at, extra)                                                                       \
    "{\"noteId\":\"" id "\",\"titleSnapshot\":\"t\",\"openedAtMs\":" at extra "}"

// Text that is not a JSON array reads as the empty list, while a bad entry inside an array costs
// only that entry. A view state of the wrong type drops its whole entry, but null counts as no
// state.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentNotesDecodeTest,
    ::testing::Values(
        DecodeCase{"white_space", " \n\t ", {}},
        DecodeCase{"an_object", "{}", {}},
        DecodeCase{"broken_json", "[{\"noteId\":", {}},
        DecodeCase{"sorted_newest_first", "[" ENTRY("a", "1", "") "," ENTRY("b", "3", "") "," ENTRY(
                                              "c", "2", "") "]",
                   {"b", "c", "a"}},
        DecodeCase{"duplicate_ids_kept", "[" ENTRY("a", "1", "") "," ENTRY("a", "2", "") "]",
                   {"a", "a"}},
        DecodeCase{"not_an_object_skipped", "[1,\"x\"," ENTRY("a", "1", "") "]", {"a"}},
        DecodeCase{"string_time_skipped", "[" ENTRY("a", "\"5\"", "") "," ENTRY("b", "1", "") "]",
                   {"b"}},
        DecodeCase{"missing_title_skipped",
                   "[{\"noteId\":\"a\",\"openedAtMs\":1}," ENTRY("b", "1", "") "]",
                   {"b"}},
        DecodeCase{"string_state_skipped_whole",
                   "[" ENTRY("a", "1", ",\"editorState\":\"x\"") "," ENTRY("b", "1", "") "]",
                   {"b"}},
        DecodeCase{"string_cursor_skipped_whole",
                   "[" ENTRY("a", "1", ",\"editorState\":{\"cursorOffset\":\"3\"}") "," ENTRY(
                       "b", "1", "") "]",
                   {"b"}},
        DecodeCase{"null_state_read", "[" ENTRY("a", "1", ",\"editorState\":null") "]", {"a"}},
        DecodeCase{"unknown_members_ignored", "[" ENTRY("a", "1", ",\"extra\":[1]") "]", {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentNotesFileTest, FractionalNumbersAreTruncated)
{
    // Truncation goes towards zero: 1.9 becomes 1, 4.7 becomes 4 and -2.5 becomes -2, where
    // rounding down would give -3.
    const RecentOpenedNoteList notes = RecentOpenedNotesFile::decode(
        "[" ENTRY("a", "1.9", ",\"editorState\":{\"topLineIndex\":4.7,\"cursorOffset\":-2.5}") "]");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].openedAtMs, 1);
    // This has to stop the test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(notes[0].editorState);
    EXPECT_EQ(notes[0].editorState->topLineIndex, 4);
    EXPECT_EQ(notes[0].editorState->cursorOffset, -2);
    EXPECT_EQ(notes[0].editorState->topLinePixelOffset, 0.0);
    // The check is that no value is held. A stored false would fail it.
    EXPECT_FALSE(notes[0].editorState->isKeyboardVisible);
}

TEST(EditorUiStateTest, WritesEveryMemberInOrderWithNulls)
{
    // The pixel offset is the one member with a plain default, so it is written as 0.0 where the
    // others are null.
    EXPECT_EQ(EditorUiState{}.toJson().dump(),
              R"({"topLineIndex":null,"topLinePixelOffset":0.0,"cursorOffset":null,)"
              R"("isKeyboardVisible":null})");
}

TEST(EditorUiStateTest, RejectsMembersOfAnotherTypeAndIntegersOutOfRange)
{
    // The large integer is 2^64 - 1, which the parser can hold as unsigned but a signed 64-bit
    // member cannot. 1e300 is a number too, but far beyond any 64-bit integer.
    const char* const rejected[] = {
        R"({"topLineIndex":"1"})", R"({"topLinePixelOffset":true})",
        R"({"isKeyboardVisible":1})", R"({"cursorOffset":1e300})",
        R"({"topLineIndex":18446744073709551615})", R"([])"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)EditorUiState::fromJson(nlohmann::ordered_json::parse(text)),
                     std::invalid_argument);
    }
}
