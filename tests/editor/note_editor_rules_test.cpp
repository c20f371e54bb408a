// Titles of new notes, the change tests of tags and front matter, space ids, and the stored
// last editor session.

#include "editor/json_tree_serializer.h"
#include "editor/last_editor_session.h"
#include "editor/note_editor_rules.h"

#include <gtest/gtest.h>

using namespace mirt::editor;
namespace rules = mirt::editor::NoteEditorRules;
using nlohmann::ordered_json;

namespace {

// The title comes from the first line that yields text, with Markdown marks taken off. Blank lines
// are skipped, and a text that yields nothing gets the fixed untitled name. A link loses its
// brackets but keeps its target, so "[link](x)" becomes "linkx". A full-width space after "#"
// counts as a space, while "#a" without one gives no title.
TEST(NoteEditorRulesTest, TitleOfANewNote)
{
    // One character past the limit: 51 are cut to 50 plus three dots, while exactly 50 come back
    // whole.
    const QString fiftyOne = QString(51, u'x');
    const struct {
        QString content;
        QString title;
    } cases[] = {
        {u"# Word\n\nbody"_qs, u"Word"_qs},
        {u"\n**bold words**"_qs, u"bold words"_qs},
        {u"#a\n#b"_qs, u"无标题文档"_qs},
        {fiftyOne, QString(50, u'x') + u"..."_qs},
        {QString(50, u'y'), QString(50, u'y')},
        {u"#\u3000标题"_qs, u"标题"_qs},
        {QString(), u"无标题文档"_qs},
        {u"  \n- [link](x) "_qs, u"linkx"_qs},
        {u"***\n---"_qs, u"无标题文档"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::extractTitleFromContent(c.content), c.title) << c.content.toStdString();
    }
}

TEST(NoteEditorRulesTest, TagOrderIsNoChangeButMetaKeyOrderIs)
{
    EXPECT_FALSE(rules::hasTagsChanged({"b", "a"}, {"a", "b"}));
    EXPECT_TRUE(rules::hasTagsChanged({"a"}, {"a", "b"}));
    // Both lists have two entries and all on the left occur on the right, so a length check with a
    // one-way lookup would miss this change.
    EXPECT_TRUE(rules::hasTagsChanged({"a", "a"}, {"a", "b"}));
    // Joined forms that look alike are still different tags.
    EXPECT_TRUE(rules::hasTagsChanged({"a, b", "c"}, {"a", "b, c"}));

    // ordered_json keeps keys in the order they were written and compares them in that order, so
    // the same pairs swapped round count as a change.
    const ordered_json ab = ordered_json::parse(R"({"a":1,"b":2})");
    const ordered_json ba = ordered_json::parse(R"({"b":2,"a":1})");
    EXPECT_TRUE(rules::hasMetaChanged(ab, ba));
    EXPECT_FALSE(rules::hasMetaChanged(ab, ordered_json::parse(R"({"a":1,"b":2})")));
}

// Encoding is compact, keeps the key order and leaves "é" unescaped.
TEST(NoteEditorRulesTest, MetaMapTextForms)
{
    EXPECT_EQ(JsonTreeSerializer::encodeMetaMap(ordered_json::object()), u"{}"_qs);
    EXPECT_EQ(JsonTreeSerializer::encodeMetaMap(ordered_json::parse(R"({"z":[1,"é"],"a":null})")),
              u"{\"z\":[1,\"é\"],\"a\":null}"_qs);
    // Blank text, an array, broken JSON and a bare string all give an empty object, so a caller
    // gets a map and no exception.
    for (const QString& text : {u""_qs, u"  "_qs, u"[1]"_qs, u"{nope"_qs, u"\"s\""_qs}) {
        EXPECT_EQ(JsonTreeSerializer::parseMetaMap(text), ordered_json::object())
            << text.toStdString();
    }
    EXPECT_EQ(JsonTreeSerializer::parseMetaMap(u"{\"b\":1,\"a\":2}"_qs).begin().key(), "b");
}

// Names of built-in spaces are matched without regard to case, so "INBOX" is stored as none. A new
// note made under all, the trash or the inbox gets no space, while "s1" is kept.
TEST(NoteEditorRulesTest, SpaceIdsAndNotFound)
{
    EXPECT_EQ(rules::normalizeStoredSpaceId(u"INBOX"_qs), std::nullopt);
    EXPECT_EQ(rules::normalizeStoredSpaceId(u""_qs), std::nullopt);
    EXPECT_EQ(rules::normalizeStoredSpaceId(u"s1"_qs), u"s1"_qs);
    for (const std::optional<QString>& id :
         {std::optional<QString>(), std::optional(u"all"_qs), std::optional(u"Trash"_qs),
          std::optional(u"inbox"_qs)}) {
        EXPECT_EQ(rules::spaceIdForNewNoteFromFilter(id), std::nullopt);
    }
    EXPECT_EQ(rules::spaceIdForNewNoteFromFilter(u"s1"_qs), u"s1"_qs);
    // The phrase is found in any case and behind a prefix such as "core: ".
    EXPECT_TRUE(rules::noteEditorErrorIsNotFound(u"core: Note NOT found: x"_qs));
    EXPECT_FALSE(rules::noteEditorErrorIsNotFound(u"disk full"_qs));
}

TEST(LastEditorSessionTest, DecodingRows)
{
    using S = LastEditorSession;
    // resumeOnLaunch must be present and a boolean, while noteId may be null or absent. A wrong
    // type in either one rejects the whole row instead of falling back to a default.
    const struct {
        const char* text;
        std::optional<S> session;
    } rows[] = {
        {R"({"noteId":"n1","resumeOnLaunch":true})", S{u"n1"_qs, true}},
        {R"({"noteId":null,"resumeOnLaunch":true})", S{std::nullopt, true}},
        {R"({"resumeOnLaunch":false})", S{std::nullopt, false}},
        {R"({"noteId":"n1"})", std::nullopt},
        {R"({"noteId":5,"resumeOnLaunch":true})", std::nullopt},
        {R"({"noteId":"n1","resumeOnLaunch":"yes"})", std::nullopt},
        {R"([1])", std::nullopt},
        {R"({broken)", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(S::fromJsonText(QString::fromUtf8(row.text)), row.session) << row.text;
    }
    // A default session writes its missing id as an explicit null and resumes on launch.
    EXPECT_EQ(S{}.toJsonText(), u"{\"noteId\":null,\"resumeOnLaunch\":true}"_qs);
    EXPECT_EQ((S{u"a"_qs, true}).toString(), u"LastEditorSession(noteId: a, resumeOnLaunch: true)"_qs);
}

} // namespace
