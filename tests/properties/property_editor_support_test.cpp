// The pieces of the dual-mode editor and the add-field dialog that need no window: YAML line
// colouring, the dialog's titles in both languages, and the remembered edit mode.

#include "platform/in_memory_preferences_store.h"
#include "properties/json_add_field_titles.h"
#include "properties/json_property_edit_mode_repository.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_ops.h"
#include "properties/yaml_source_span_builder.h"

#include <gtest/gtest.h>

using namespace mirt::properties;
using mirt::platform::LocalizationKind;
using nlohmann::ordered_json;

namespace {

// Checks logic behind the property editors without creating a widget: how a YAML line splits into
// coloured tokens, which title the add-field dialog gets for a container, and how the edit mode
// moves between a static cache and a preferences store. Two helpers turn results into text that
// tables can state: kindsOf() flattens a line's tokens into one string, and idAtPath() finds the
// node id for a readable path. The edit mode test resets the cache at both ends, since it outlives
// any repository object.
QString kindsOf(const QString& line)
{
    QStringList out;
    for (const YamlToken& token : YamlSourceSpanBuilder::tokenize(line)) {
        // Indexed by the numeric value of the token kind, so the names must follow the enum's
        // order and cover all its values.
        static const char* names[] = {"key", "string", "number", "literal", "comment", "bullet", "punct"};
        // The text is cut from the line by position, so spaces between tokens do not appear.
        // "count: 3" gives "key:count punct:: number:3", where the second colon of "punct::" is
        // the token itself.
        out << QStringLiteral("%1:%2").arg(QString::fromLatin1(names[int(token.kind)]), line.mid(token.start, token.length));
    }
    return out.join(u' ');
}

// Formats the path of each node, depth first, and compares it with the one asked for. The walk
// does not stop at a match, so a later one would win; no match gives an empty string.
QString idAtPath(const JsonTreeController& controller, const QString& path)
{
    QString found;
    // A std::function because the lambda has to call itself by name for the children.
    std::function<void(const JsonNodes&)> walk = [&](const JsonNodes& nodes) {
        for (const JsonNode& node : nodes) {
            const auto parts = JsonTreeOps::pathPartsToNode(controller.roots(), node.id);
            if (parts && JsonTreeOps::formatJsonPath(*parts) == path) {
                found = node.id;
            }
            walk(node.children);
        }
    };
    walk(controller.roots());
    return found;
}

} // namespace

TEST(YamlSourceSpanBuilder, ColoursWhatOneLineShows)
{
    // Several cases pin characters that look like syntax but are not: a # inside quotes or within
    // a URL starts no comment, and a colon inside a quoted key or after "http" does not end the
    // key.
    const struct {
        const char* line;
        const char* kinds;
    } cases[] = {
        {"title: Weekly review", "key:title punct:: string:Weekly review"},
        {"count: 3", "key:count punct:: number:3"},
        {"draft: false", "key:draft punct:: literal:false"},
        {"note: null # later", "key:note punct:: literal:null comment:# later"},
        {"  - work", "bullet:- string:work"},
        {"- name: Li", "bullet:- key:name punct:: string:Li"},
        {"\"a: b\": \"x # y\"", "key:\"a: b\" punct:: string:\"x # y\""},
        {"body: |", "key:body punct:: punct:|"},
        {"tags: []", "key:tags punct:: punct:[]"},
        {"url: http://example.org/a#b", "key:url punct:: string:http://example.org/a#b"},
        {"标题: 周报", "key:标题 punct:: string:周报"},
        {"# only a comment", "comment:# only a comment"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kindsOf(QString::fromUtf8(c.line)), QString::fromUtf8(c.kinds)) << c.line;
    }
}

TEST(YamlSourceSpanBuilder, UsesTheDarkOrLightPalette)
{
    mirt::engine::CodeLineSpan span;
    span.text = QStringLiteral("count: 3");
    for (const bool dark : {false, true}) {
        const auto styled = YamlSourceSpanBuilder::build(span, dark);
        ASSERT_TRUE(styled.has_value());
        EXPECT_EQ(styled->text, span.text);
        // The line opens with its key, so the first format belongs to "count" and must have the
        // key colour.
        EXPECT_EQ(styled->formats.first().format.foreground().color(), YamlSourceSpanBuilder::palette(dark).key);
    }
    // Shows that the flag selects different palettes, at least for strings; with equal ones the
    // loop could pass even if the flag were ignored.
    EXPECT_NE(YamlSourceSpanBuilder::palette(true).string, YamlSourceSpanBuilder::palette(false).string);
}

TEST(JsonAddFieldTitles, NamesTheContainerInBothLanguages)
{
    const auto controller = JsonTreeController::free(
        ordered_json::parse(R"({"title":"x","tags":["a","b",{"k":1}],"author":{"name":"Li"},"1":{"z":2}})"));
    // Arrays take items and objects take fields. tags[2] is the object {"k":1}, so it takes a
    // field, and an array element is named by its path without quotes.
    const struct {
        const char* path;
        const char* en;
        const char* zh;
        const char* subtitle;
    } cases[] = {
        {"tags", "Add item to \"tags\"", "向「tags」添加项", "tags"},
        {"tags[2]", "Add field to tags[2]", "向 tags[2] 添加字段", "tags[2]"},
        {"author", "Add field to \"author\"", "向「author」添加字段", "author"},
        // A numeric key outside an array is an ordinary name.
        {"1", "Add field to \"1\"", "向「1」添加字段", "1"},
    };
    for (const auto& c : cases) {
        const QString id = idAtPath(*controller, QString::fromUtf8(c.path));
        // An empty id means the path was not found; going on would only test the title for an
        // unknown node.
        ASSERT_FALSE(id.isEmpty()) << c.path;
        const auto en = JsonAddFieldTitles::resolve(*controller, LocalizationKind::En, id);
        const auto zh = JsonAddFieldTitles::resolve(*controller, LocalizationKind::ZhCn, id);
        EXPECT_EQ(en.title, QString::fromUtf8(c.en)) << c.path;
        EXPECT_EQ(zh.title, QString::fromUtf8(c.zh)) << c.path;
        EXPECT_EQ(en.subtitle, std::optional<QString>(QString::fromUtf8(c.subtitle))) << c.path;
    }
    const auto root = JsonAddFieldTitles::resolve(*controller, LocalizationKind::En, kJsonRootParentId);
    EXPECT_EQ(root, (JsonAddFieldTitles{QStringLiteral("Add root field"), std::nullopt}));
    EXPECT_EQ(JsonAddFieldTitles::resolve(*controller, LocalizationKind::Zh, kJsonRootParentId).title,
              QStringLiteral("添加根字段"));
    // An id that is not in the tree gets the general title and no subtitle, not an error.
    const auto missing = JsonAddFieldTitles::resolve(*controller, LocalizationKind::En, QStringLiteral("gone"));
    EXPECT_EQ(missing, (JsonAddFieldTitles{QStringLiteral("Add field"), std::nullopt}));
}

TEST(JsonPropertyEditModeRepository, RemembersTheModeForTheProcessAndTheStore)
{
    JsonPropertyEditModeRepository::resetCache();
    mirt::platform::InMemoryPreferencesStore store;
    JsonPropertyEditModeRepository repository(&store);
    // Constructing the repository reads nothing: the cache stays unset until the first load, which
    // answers false for the empty store and caches that.
    EXPECT_FALSE(JsonPropertyEditModeRepository::cachedIsSourceMode().has_value());
    EXPECT_FALSE(repository.loadIsSourceMode());
    EXPECT_EQ(JsonPropertyEditModeRepository::cachedIsSourceMode(), std::optional<bool>(false));

    repository.saveIsSourceMode(true);
    EXPECT_EQ(JsonPropertyEditModeRepository::cachedIsSourceMode(), std::optional<bool>(true));
    EXPECT_EQ(store.getBool(JsonPropertyEditModeRepository::kPreferenceKey), std::optional<bool>(true));

    // A failing store: the write keeps the copy, the read answers form mode.
    store.setFailing(true);
    repository.saveIsSourceMode(false);
    EXPECT_EQ(JsonPropertyEditModeRepository::cachedIsSourceMode(), std::optional<bool>(false));
    // Puts true back in the cache so the next check means something: the failed read must answer
    // false and overwrite the cached true, not return it.
    repository.saveIsSourceMode(true);
    EXPECT_FALSE(repository.loadIsSourceMode());
    EXPECT_EQ(JsonPropertyEditModeRepository::cachedIsSourceMode(), std::optional<bool>(false));
    JsonPropertyEditModeRepository::resetCache();
}
