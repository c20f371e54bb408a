// Conversions of property objects: tree import and export, the stored JSON text, YAML both
// ways (fixtures and generated maps full of texts YAML would misread), and typed leaf input.

#include "properties/json_leaf_input.h"
#include "properties/json_tree_ops.h"
#include "properties/json_tree_serializer.h"
#include "properties/meta_yaml_serializer.h"
#include "property_test_nodes.h"

#include "platform/logging.h"

#include "../yaml_alias_bomb.h"

#include <QRandomGenerator>
#include <QUuid>
#include <gtest/gtest.h>

using namespace mirt::properties;
using namespace mirt::properties::testing;
using nlohmann::ordered_json;

namespace {

// Filled by captureMessages. It is a global because a Qt message handler is a plain function
// pointer and cannot capture anything.
QStringList gLogLines;

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gLogLines << message;
}

std::string exact(const ordered_json& value)
{
    // The text is compared rather than the value because nlohmann's == takes 1 and 1.0 as equal,
    // while their dumps differ. Key order shows up in the text as well.
    return value.dump();
}

TEST(JsonTreeSerializerTest, ParseMetaMapGivesAnEmptyMapForAnythingButAnObject)
{
    // Logging is switched on first because the cases below count the messages that reach the
    // handler.
    mirt::platform::Logging::setEnabled(true);
    // A value that is not an object is logged in the words the behaviour gives; invalid JSON
    // is logged in the program's own.
    const struct {
        QString text;
        QString logged; // the start of the one line logged; empty when nothing is
    } cases[] = {{u""_qs, {}},
                 {u"  \n "_qs, {}},
                 {u"[1,2]"_qs, u"note.meta 不是 JSON 对象: "_qs},
                 {u"{oops"_qs, u"note.meta is not valid JSON: "_qs}};
    for (const auto& c : cases) {
        gLogLines.clear();
        // The handler stands only around the one call, so messages from the checks or from gtest
        // are not counted. The previous handler is back before the first expectation runs.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        const ordered_json map = JsonTreeSerializer::parseMetaMap(c.text);
        qInstallMessageHandler(previous);
        EXPECT_EQ(exact(map), "{}") << c.text.toStdString();
        EXPECT_EQ(gLogLines.size(), c.logged.isEmpty() ? 0 : 1) << c.text.toStdString();
        // EXPECT_EQ goes on after a failure, so the list may still be empty here; the second
        // condition keeps first() off an empty list.
        if (!c.logged.isEmpty() && !gLogLines.isEmpty()) {
            EXPECT_TRUE(gLogLines.first().startsWith(c.logged)) << gLogLines.first().toStdString();
            EXPECT_TRUE(gLogLines.first().endsWith(c.text));
        }
    }
    EXPECT_EQ(JsonTreeSerializer::encodeMetaMap(ordered_json::object()), u"{}"_qs);
    // Keys stay in the order b, a, n instead of being sorted, 1.0 keeps its fraction, and é is
    // written as itself, not as an escape.
    EXPECT_EQ(JsonTreeSerializer::encodeMetaMap(ordered_json::parse(R"({"b":1.0,"a":"é","n":null})")),
              u"{\"b\":1.0,\"a\":\"é\",\"n\":null}"_qs);
}

TEST(JsonTreeSerializerTest, ImportAndExportKeepTypesOrderAndNull)
{
    const ordered_json map = ordered_json::parse(
        R"({"z":null,"b":[],"n":1,"r":1.0,"ok":false,"o":{"y":"x","a":[{"k":2}]},"t":"é"})");
    const JsonNodes roots = JsonTreeSerializer::importFromJson(map);
    EXPECT_EQ(keysOf(roots), (QStringList{"z", "b", "n", "r", "ok", "o", "t"}));
    // Null has no leaf type of its own: it becomes a string leaf whose value stays null, and that
    // value is what lets export write null again instead of "".
    EXPECT_EQ(roots[0].leafType, JsonFieldType::string);
    EXPECT_TRUE(roots[0].value.is_null());
    EXPECT_TRUE(roots[1].isArray());
    // An empty array has no item to take a type from, so string is expected.
    EXPECT_EQ(roots[1].arrayItemType, JsonFieldType::string);
    EXPECT_EQ(roots[2].leafType, JsonFieldType::number);
    EXPECT_EQ(roots[4].leafType, JsonFieldType::boolean);
    // roots[5] is "o" and its second child is "a". The item {"k":2} makes the item type object,
    // and its key is its position written as text.
    EXPECT_EQ(roots[5].children[1].arrayItemType, JsonFieldType::object);
    EXPECT_EQ(roots[5].children[1].children[0].key, u"0"_qs);
    for (const JsonNode& node : roots) {
        EXPECT_TRUE(node.isExpanded);
        // fromString gives a null UUID for text it cannot read, and that has no random version, so
        // this also shows that each id is a well-formed UUID.
        EXPECT_EQ(QUuid::fromString(node.id).version(), QUuid::Random);
    }
    EXPECT_EQ(exact(JsonTreeSerializer::exportJson(roots)), exact(map));
    EXPECT_TRUE(JsonTreeSerializer::importFromJson(ordered_json::object()).empty());

    // Keys of array items are positions for the form only; export uses the order.
    const JsonNode gapped = array(u"a"_qs, u"a"_qs, {leaf(u"x"_qs, u"0"_qs, "p"), leaf(u"y"_qs, u"2"_qs, "q")});
    // The keys are "0" and "2", with "1" absent. Two items come out, with no null put in for the
    // gap.
    EXPECT_EQ(exact(JsonTreeSerializer::nodeToJsonValue(gapped)), R"(["p","q"])");
}

TEST(MetaYamlSerializerTest, ParseOutcomes)
{
    // 1e999 overflows a double, and JSON has neither infinity nor NaN; a custom tag or a list as
    // key has no JSON form either. In "a: &a [*a]" the alias lies inside its own anchor, so
    // expanding it would never end. Keys that are not text are turned into text, so ~ becomes
    // "null". As a value, 0x10 is read as 16, while a quoted 3 stays text.
    const struct {
        QString text;
        std::optional<MetaYamlParseErrorKind> error;
        // Compared only in rows without an error; the others leave it empty.
        std::string map;
    } cases[] = {
        {u"  \n"_qs, std::nullopt, "{}"},
        {u"# only a comment\n"_qs, std::nullopt, "{}"},
        {u"- a\n"_qs, MetaYamlParseErrorKind::rootNotObject, ""},
        {u"just text"_qs, MetaYamlParseErrorKind::rootNotObject, ""},
        {u"a: [1, 2\n"_qs, MetaYamlParseErrorKind::syntax, ""},
        {u"a: .nan\n"_qs, MetaYamlParseErrorKind::notJsonCompatible, ""},
        {u"a: [1e999]\n"_qs, MetaYamlParseErrorKind::notJsonCompatible, ""},
        {u"a: !custom x\n"_qs, MetaYamlParseErrorKind::notJsonCompatible, ""},
        {u"? [a]\n: b\n"_qs, MetaYamlParseErrorKind::notJsonCompatible, ""},
        {QString::fromLatin1(kYamlAliasBomb),
         MetaYamlParseErrorKind::refused, ""},
        {u"a: &a [*a]\n"_qs, MetaYamlParseErrorKind::refused, ""},
        {u"1: one\ntrue: t\n~: n\n"_qs, std::nullopt, R"({"1":"one","true":"t","null":"n"})"},
        {u"i: 3\nr: 3.0\nq: \"3\"\nb: True\nn: ~\ne:\nx: 0x10\nl: [a, 'b']\n"_qs, std::nullopt,
         R"({"i":3,"r":3.0,"q":"3","b":true,"n":null,"e":null,"x":16,"l":["a","b"]})"},
    };
    for (const auto& c : cases) {
        const MetaYamlParseResult result = MetaYamlSerializer::parse(c.text);
        EXPECT_EQ(result.kind(), c.error) << c.text.toStdString() << " -> " << result.toString().toStdString();
        if (!c.error) {
            EXPECT_EQ(exact(result.map()), c.map) << c.text.toStdString();
        }
    }
    const MetaYamlParseResult broken = MetaYamlSerializer::parse(u"a: [1, 2\n"_qs);
    // ASSERT ends the test here when there is no detail, because the next line dereferences it.
    ASSERT_TRUE(broken.detail());
    EXPECT_TRUE(broken.detail()->contains(u"line")) << broken.detail()->toStdString();
    // Only the kind is reported for a wrong root; the syntax error above carries a detail that
    // names the line.
    EXPECT_FALSE(MetaYamlSerializer::parse(u"- a"_qs).detail());
}

TEST(MetaYamlSerializerTest, EncodesBlockStyle)
{
    // Text that would be read back as another type is quoted, such as "true" and "12". Null is
    // written as nothing after the colon. An empty map is empty text at the root but {} when
    // nested. "one\n\ntwo\n" ends in one newline and gets |, while "x\ny" ends in none and gets
    // |-, which drops the final newline on reading.
    const struct {
        const char* json;
        const char* yaml;
    } cases[] = {
        {R"({})", ""},
        {R"({"title":"Hello","count":3,"tags":["a","b"]})", "title: Hello\ncount: 3\ntags:\n  - a\n  - b\n"},
        {R"({"title":"true"})", "title: \"true\"\n"},
        {R"({"title":"12"})", "title: \"12\"\n"},
        {R"({"a":null,"e":[],"o":{}})", "a:\ne: []\no: {}\n"},
        {R"({"o":{"k":1.5,"in":{"x":false}}})", "o:\n  k: 1.5\n  in:\n    x: false\n"},
        {R"({"l":[{"a":1,"b":2},["x"]]})", "l:\n  - a: 1\n    b: 2\n  - - x\n"},
        {R"({"t":"one\n\ntwo\n","u":"x\ny"})", "t: |\n  one\n\n  two\nu: |-\n  x\n  y\n"},
        {R"({"k: v":"a #b","-":"\"q\""})", "\"k: v\": \"a #b\"\n\"-\": \"\\\"q\\\"\"\n"},
        {R"({"名":"值"})", "名: 值\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MetaYamlSerializer::encode(ordered_json::parse(c.json)).toStdString(), c.yaml) << c.json;
    }
}

// Texts that YAML reads as something else or cannot hold bare.
const QStringList kTrickyTexts = {
    u""_qs, u" "_qs, u"null"_qs, u"Null"_qs, u"~"_qs, u"true"_qs, u"False"_qs, u"12"_qs, u"-3.5e2"_qs,
    u"0x1F"_qs, u".inf"_qs, u".nan"_qs, u"a: b"_qs, u"a #b"_qs, u"#x"_qs, u"- item"_qs, u"-"_qs,
    u"---"_qs, u"..."_qs, u"'single'"_qs, u"\"double\""_qs, u"it's"_qs, u"back\\slash"_qs,
    u"line\nbreak"_qs, u"trail\n"_qs, u"\nlead"_qs, u"two\n\n"_qs, u"  padded  "_qs, u"tab\there"_qs,
    u"[x]"_qs, u"{y}"_qs, u"a,b"_qs, u"@at"_qs, u"`tick`"_qs, u"*star"_qs, u"&amp"_qs, u"!bang"_qs,
    u"%pct"_qs, u"?q"_qs, u"|pipe"_qs, u">gt"_qs, u"ends:"_qs, u":starts"_qs, u"中文: 文本"_qs,
    u"\u2028sep"_qs, u"bell\x07"_qs, u"<<"_qs, u"=eq"_qs, u"plain words"_qs, u"a\n  indented\nb"_qs,
    u"spaces at end \nx"_qs,
};

// Declared ahead because trickyMap and trickyValue call each other.
ordered_json trickyValue(QRandomGenerator& random, int depth);

ordered_json trickyMap(QRandomGenerator& random, int depth)
{
    ordered_json map = ordered_json::object();
    // The upper bound is exclusive, so there are one to four draws. A key drawn twice overwrites
    // its earlier value, so the map can be smaller than size but is never empty.
    const int size = random.bounded(1, 5);
    for (int i = 0; i < size; ++i) {
        map[kTrickyTexts[random.bounded(kTrickyTexts.size())].toStdString()] = trickyValue(random, depth + 1);
    }
    return map;
}

ordered_json trickyValue(QRandomGenerator& random, int depth)
{
    // Beyond depth 2 only cases 0 to 5 can be drawn, which are all scalars, and this ends the
    // recursion. The root map passes depth 1 to its values, a map inside it passes 2, the next
    // passes 3, and there nesting stops.
    switch (random.bounded(depth > 2 ? 6 : 8)) {
    case 0:
        return nullptr;
    case 1:
        return random.bounded(2) == 0;
    case 2:
        return random.bounded(-1000, 1000);
    case 3:
        // Eighths are exact in binary, for example 37 / 8.0 = 4.625. A whole result such as 16 /
        // 8.0 is still a double and has to come back as 2.0, not 2.
        return random.bounded(100) / 8.0;
    // Two cases share this branch, so texts are drawn twice as often as any other kind.
    case 4:
    case 5:
        return kTrickyTexts[random.bounded(kTrickyTexts.size())].toStdString();
    case 6: {
        ordered_json list = ordered_json::array();
        // Zero to three items; the lower bound of 0 is what brings in empty lists.
        for (int i = random.bounded(0, 4); i > 0; --i) {
            list.push_back(trickyValue(random, depth + 1));
        }
        return list;
    }
    default:
        // One draw in four gives an empty object, which trickyMap cannot produce.
        return random.bounded(4) == 0 ? ordered_json::object() : trickyMap(random, depth);
    }
}

void expectRoundTrip(const ordered_json& map)
{
    const QString yaml = MetaYamlSerializer::encode(map);
    const MetaYamlParseResult back = MetaYamlSerializer::parse(yaml);
    // ASSERT leaves only this helper, so a caller's loop goes on with the next value. The YAML is
    // added to the message to show what failed to parse.
    ASSERT_TRUE(back.isOk()) << back.toString().toStdString() << "\n" << yaml.toStdString();
    EXPECT_EQ(exact(back.map()), exact(map)) << yaml.toStdString();
}

TEST(MetaYamlSerializerTest, EveryTrickyTextRoundTripsAsKeyAndValue)
{
    for (const QString& text : kTrickyTexts) {
        expectRoundTrip({{text.toStdString(), text.toStdString()}});
        // The inner braces hold a single string, which nlohmann turns into a list, so the text is
        // also tried as a list item.
        expectRoundTrip({{"list", {text.toStdString()}}});
    }
    // 18446744073709551615 is the largest unsigned 64-bit number. It does not fit a signed
    // integer, and read as a double it would lose digits.
    expectRoundTrip(ordered_json::parse(R"({"a":null,"i":1,"r":1.0,"big":18446744073709551615,"neg":-0.5})"));
}

TEST(MetaYamlSerializerTest, GeneratedMapsRoundTrip)
{
    // The fixed seed gives the same 300 maps on each run, so a failure can be repeated.
    QRandomGenerator random(40);
    for (int i = 0; i < 300; ++i) {
        expectRoundTrip(trickyMap(random, 0));
    }
}

TEST(MetaYamlSerializerTest, NullSurvivesImportExportAndYaml)
{
    const ordered_json map = ordered_json::parse(R"({"a":null})");
    const ordered_json exported = JsonTreeSerializer::exportJson(JsonTreeSerializer::importFromJson(map));
    EXPECT_EQ(JsonTreeSerializer::encodeMetaMap(exported), u"{\"a\":null}"_qs);
    EXPECT_EQ(MetaYamlSerializer::encode(exported), u"a:\n"_qs);
    // Nothing after the colon must be read as null and not as an empty text, or the value would
    // change on its way through YAML.
    EXPECT_EQ(exact(MetaYamlSerializer::parse(u"a:\n"_qs).map()), R"({"a":null})");
}

TEST(LeafInputTest, ParseLeafInputValue)
{
    // A number field whose text is no finite number keeps the text as a string, so "1e" and
    // "1e999" are not lost. 2e3 has an exponent and becomes the double 2000.0. For a boolean, TRUE
    // counts as true and "yes" as false.
    const struct {
        JsonFieldType type;
        QString text;
        std::string json;
    } cases[] = {
        {JsonFieldType::number, u"12"_qs, "12"},        {JsonFieldType::number, u"1.5"_qs, "1.5"},
        {JsonFieldType::number, u"-"_qs, "\"-\""},      {JsonFieldType::number, u"1e"_qs, "\"1e\""},
        {JsonFieldType::number, u"1e999"_qs, "\"1e999\""}, {JsonFieldType::number, u"inf"_qs, "\"inf\""},
        {JsonFieldType::number, u"2e3"_qs, "2000.0"},   {JsonFieldType::boolean, u"TRUE"_qs, "true"},
        {JsonFieldType::boolean, u"yes"_qs, "false"},   {JsonFieldType::string, u"12"_qs, "\"12\""},
        {JsonFieldType::object, u"x"_qs, "\"x\""},
    };
    for (const auto& c : cases) {
        const ordered_json value = parseLeafInputValue(c.type, c.text);
        EXPECT_EQ(exact(value), c.json) << c.text.toStdString();
        EXPECT_EQ(JsonTreeSerializer::encodeMetaMap({{"v", value}}), QString::fromStdString("{\"v\":" + c.json + "}"));
    }
    EXPECT_TRUE(parseLeafInputValue(JsonFieldType::number, u"12"_qs).is_number_integer());
}

TEST(LeafInputTest, NumberEditingText)
{
    // These are states a user passes through while typing, so they are accepted even where
    // parseLeafInputValue would give back text, as for "-".
    for (const char* accepted : {"", "+", "-", "-.", "1.", ".5e", "+3e-", "12", "1.5E+3", ".", "007"}) {
        EXPECT_TRUE(isValidNumberEditingText(QString::fromLatin1(accepted))) << accepted;
    }
    // Further typing at the end cannot turn these into numbers. The last one is made of
    // Arabic-Indic digits, which a Unicode digit test would let through; it is also why this loop
    // reads UTF-8.
    for (const char* refused : {"1..2", "e5", "1e5e", "a", "1 2", "--1", "1e5.", "١٢"}) {
        EXPECT_FALSE(isValidNumberEditingText(QString::fromUtf8(refused))) << refused;
    }
}

} // namespace
