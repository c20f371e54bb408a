// The script text-command bridge on a real editor: every command type as a row, the failure
// text, clamping and reversed ranges, one undo step per edit, and UTF-16 offsets.

#include "editor/js_text_bridge.h"
#include "editor/editor_time_zone.h"
#include "editor_commands_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using mirt::editor::JsTextBridge;
using mirt::testing::EditorCommandsFixture;

namespace {

// One command run on a fresh editor. The name becomes part of the test name, so it must be unique
// in the list and made of characters that GoogleTest accepts there.
struct BridgeRow {
    const char* name;
    QString text;
    int base;
    int extent;
    // Raw JSON as a script would send it. Offsets may be reversed or outside the text: start 10
    // and end 4 on the six characters of abcdef become 4 to 6, so XY gives abcdXY.
    QString command;
    // JSON text for the commands that read, so a plain string comes back in quotes with its
    // escapes; nullopt for the commands that edit or select.
    std::optional<QString> answer;
    QString textAfter;
    // After an edit the caret usually sits behind the new text: ++ put in at 2 leaves it at 4. A
    // setText with start 0 and no end selects 0 to 5 of fresh instead. Reading keeps a backwards
    // selection of 5 to 2, although the answer reports start 2 and end 5.
    int baseAfter;
    int extentAfter;
};

class JsTextBridgeRows : public ::testing::TestWithParam<BridgeRow> {};

TEST_P(JsTextBridgeRows, AnswersAndEdits)
{
    const BridgeRow& row = GetParam();
    EditorCommandsFixture f(row.text);
    f.select(row.base, row.extent);
    // The bridge is given just the manager, so the text and selection read back through the
    // fixture show that the command reached the real editor.
    JsTextBridge bridge(*f.manager);
    EXPECT_EQ(bridge.handle(row.command), row.answer);
    EXPECT_EQ(f.adapter.text(), row.textAfter);
    EXPECT_EQ(f.selection().baseOffset, row.baseAfter);
    EXPECT_EQ(f.selection().extentOffset, row.extentAfter);
}

// "😀" is two UTF-16 code units.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsTextBridgeRows,
    ::testing::Values(
        BridgeRow{"getAllText", u"a\"b\n"_qs, 0, 0, R"({"type":"getAllText","params":{}})",
                  uR"("a\"b\n")"_qs, u"a\"b\n"_qs, 0, 0},
        BridgeRow{"getSelectionCollapsed", u"0123456789"_qs, 7, 7,
                  R"({"type":"getSelection","params":{}})", uR"({"start":7,"end":7,"text":""})"_qs,
                  u"0123456789"_qs, 7, 7},
        BridgeRow{"getSelectionBackwards", u"0123456789"_qs, 5, 2,
                  R"({"type":"getSelection","params":{}})",
                  uR"({"start":2,"end":5,"text":"234"})"_qs, u"0123456789"_qs, 5, 2},
        BridgeRow{"replaceRangeReversedAndClamped", u"abcdef"_qs, 0, 0,
                  R"({"type":"replaceRange","params":{"text":"XY","start":10,"end":4}})",
                  std::nullopt, u"abcdXY"_qs, 6, 6},
        BridgeRow{"insertTextAtSelectionStartKeepsSelectedText", u"abcdef"_qs, 2, 5,
                  R"({"type":"insertText","params":{"text":"++"}})", std::nullopt,
                  u"ab++cdef"_qs, 4, 4},
        BridgeRow{"insertTextAtNegativeOffset", u"abc"_qs, 2, 2,
                  R"({"type":"insertText","params":{"text":"<","offset":-3}})", std::nullopt,
                  u"<abc"_qs, 1, 1},
        BridgeRow{"setTextWithStartOnlySelectsToTheEnd", u"old"_qs, 0, 0,
                  R"({"type":"setText","params":{"text":"fresh","start":0}})", std::nullopt,
                  u"fresh"_qs, 0, 5},
        BridgeRow{"setTextWithoutRangePutsCaretAtEnd", u"old"_qs, 1, 1,
                  R"({"type":"setText","params":{"text":"new text","start":null}})", std::nullopt,
                  u"new text"_qs, 8, 8},
        BridgeRow{"setSelectionRunsForwards", u"0123456789"_qs, 0, 0,
                  R"({"type":"setSelection","params":{"start":8,"end":3}})", std::nullopt,
                  u"0123456789"_qs, 3, 8},
        BridgeRow{"offsetsCountUtf16Units", u"a😀b"_qs, 0, 0,
                  R"({"type":"replaceRange","params":{"text":"!","start":3,"end":4}})",
                  std::nullopt, u"a😀!"_qs, 4, 4},
        BridgeRow{"selectionAroundAnAstralCharacter", u"a😀b"_qs, 1, 3,
                  R"({"type":"getSelection","params":{}})",
                  uR"({"start":1,"end":3,"text":"😀"})"_qs, u"a😀b"_qs, 1, 3},
        BridgeRow{"extraMembersAreIgnored", u"x"_qs, 0, 0,
                  R"({"type":"getAllText","params":{"unused":1},"id":7})", uR"("x")"_qs,
                  u"x"_qs, 0, 0}),
    [](const ::testing::TestParamInfo<BridgeRow>& info) { return std::string(info.param.name); });

// Commands that must be refused. Values are not converted: the string "1" and the number 1.5 both
// fail as offsets, the type is matched with its letter case, and params is required even for
// getAllText, which takes nothing from it.
struct FailureRow {
    const char* name;
    QString command;
    // A fragment that has to occur somewhere in the message, such as the quoted name of the bad
    // member, not the full text.
    QString underlying;
};

class JsTextBridgeFailures : public ::testing::TestWithParam<FailureRow> {};

// The message is checked in three parts: a fixed opening, the cause somewhere inside, and the
// command unchanged at the very end, after a line break.
TEST_P(JsTextBridgeFailures, FailWithTheCommandAndChangeNothing)
{
    const FailureRow& row = GetParam();
    EditorCommandsFixture f(u"keep me"_qs);
    // Selects "ep", a range that is neither empty nor at an edge, so a failed command that reset
    // the selection would be noticed.
    f.select(2, 4);
    JsTextBridge bridge(*f.manager);
    try {
        (void)bridge.handle(row.command);
        // FAIL returns from the test at once, so the handler below sees only what handle threw; an
        // exception not derived from runtime_error passes it by and fails the test.
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& error) {
        // what() holds UTF-8 bytes, and the opening is not ASCII, so the text has to be decoded
        // before it is compared.
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.startsWith(u"处理 JS 指令失败: "_qs)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u"\n指令内容: "_qs + row.command)) << text.toStdString();
        EXPECT_TRUE(text.contains(row.underlying)) << text.toStdString();
    }
    EXPECT_EQ(f.adapter.text(), u"keep me"_qs);
    EXPECT_EQ(f.selection().baseOffset, 2);
    EXPECT_EQ(f.selection().extentOffset, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, JsTextBridgeFailures,
    ::testing::Values(
        FailureRow{"notJson", u"{nope"_qs, u"invalid JSON"_qs},
        FailureRow{"notAnObject", u"[1]"_qs, u"not a JSON object"_qs},
        FailureRow{"missingType", uR"({"params":{}})"_qs, u"Unknown command type: null"_qs},
        FailureRow{"otherLetterCase", uR"({"type":"GetAllText","params":{}})"_qs,
                   u"Unknown command type: GetAllText"_qs},
        FailureRow{"missingParams", uR"({"type":"getAllText"})"_qs, u"params"_qs},
        FailureRow{"missingRequired", uR"({"type":"replaceRange","params":{"text":"x","start":1}})"_qs,
                   u"\"end\""_qs},
        FailureRow{"wrongJsonType",
                   uR"({"type":"insertText","params":{"text":"x","offset":"1"}})"_qs,
                   u"\"offset\""_qs},
        FailureRow{"fractionalOffset",
                   uR"({"type":"setSelection","params":{"start":1.5,"end":2}})"_qs,
                   u"\"start\""_qs}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// Two commands in a row must stay two undo steps: the first undo takes away only the exclamation
// mark, the second brings back the whole old text.
TEST(JsTextBridge, SetTextIsUndoneInOneStep)
{
    EditorCommandsFixture f(u"before"_qs);
    JsTextBridge bridge(*f.manager);
    (void)bridge.handle(uR"({"type":"setText","params":{"text":"after all"}})"_qs);
    (void)bridge.handle(uR"({"type":"insertText","params":{"text":"!","offset":0}})"_qs);
    EXPECT_EQ(f.adapter.text(), u"!after all"_qs);
    f.manager->undo();
    EXPECT_EQ(f.adapter.text(), u"after all"_qs);
    f.manager->undo();
    EXPECT_EQ(f.adapter.text(), u"before"_qs);
}

TEST(JsTextBridge, ApplyTemplateGoesThroughTheTemplateSession)
{
    EditorCommandsFixture f(u"ab"_qs);
    f.select(1, 1);
    JsTextBridge bridge(*f.manager);
    EXPECT_EQ(bridge.handle(uR"({"type":"applyTemplate","params":{"templateSource":"[${1}]","linePrefix":"- "}})"_qs),
              std::nullopt);
    // Must hold before first() is called, which needs a list that is not empty.
    ASSERT_EQ(f.templates.applied.size(), 1);
    // The record keeps the hole, so this shows that the source passed through the bridge
    // unchanged. The command leaves out useNumberedPrefix, which therefore has to arrive as false.
    EXPECT_EQ(f.templates.applied.first().text, u"[${1}]"_qs);
    EXPECT_EQ(f.templates.applied.first().linePrefix, std::optional<QString>(u"- "_qs));
    EXPECT_FALSE(f.templates.applied.first().useNumberedPrefix);
}

TEST(JsTextBridge, TimeZoneAndLocale)
{
    EditorCommandsFixture f(u""_qs);
    JsTextBridge bridge(*f.manager);
    // No core answered here: the kept default.
    EXPECT_EQ(bridge.handle(uR"({"type":"getTimeZone","params":{}})"_qs),
              std::optional<QString>(u"\"UTC\""_qs));
    // Language and region are joined by a hyphen and the script is dropped, so zh_Hans_CN gives
    // zh-CN. The C locale has no language of its own and gives en, and the old Hebrew code iw
    // comes out as he.
    EXPECT_EQ(JsTextBridge::localeTag(QLocale(u"zh_Hans_CN"_qs)), u"zh-CN"_qs);
    EXPECT_EQ(JsTextBridge::localeTag(QLocale::c()), u"en"_qs);
    EXPECT_EQ(JsTextBridge::localeTag(QLocale(u"iw_IL"_qs)), u"he-IL"_qs);
}

} // namespace
