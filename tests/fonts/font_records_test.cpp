/*
 * Pins down the formats of the font records: paths under the documents root, the remote catalogue,
 * the installed-font manifest and its timestamps. Two builders produce a minimal record that reads
 * without error, and a case then changes a key or two so that a failure can be traced to them.
 * Readers report faults by throwing, and failureOf turns that into a string the tables can
 * compare. The manifest is also compared with a golden text, so key order, nulls and date digits
 * are fixed too.
 */
#include "fonts/font_format_error.h"
#include "fonts/font_manifest.h"
#include "fonts/font_paths.h"
#include "fonts/remote_font_index.h"

#include <gtest/gtest.h>

using namespace mirt::fonts;

namespace {

// A catalogue item with every required key; `extra` adds or overrides members.
FontJson catalogueItem(const FontJson& extra = FontJson::object())
{
    FontJson item = {{"name", "Foo"}, {"id", "Foo"}, {"sha256", "ab"}, {"size", 10}};
    for (const auto& [key, value] : extra.items()) {
        // A discarded value marks a key to delete. Null cannot serve for this, because a key that
        // is present but null is a case of its own in the tables below.
        if (value.is_discarded()) {
            item.erase(key);
        } else {
            item[key] = value;
        }
    }
    return item;
}

// Gives the marker that the builders turn into an erased key: {"size", removed()} leaves an item
// with no "size" at all.
FontJson removed()
{
    return FontJson(FontJson::value_t::discarded);
}

FontJson manifestEntry(const FontJson& extra = FontJson::object())
{
    FontJson entry = {{"display_name", "Foo"},
                      {"protected", false},
                      {"source", "local"},
                      {"files", {{"regular", "Foo.ttf"}}},
                      {"installed_at", "2024-05-01T08:09:10.123Z"}};
    for (const auto& [key, value] : extra.items()) {
        if (value.is_discarded()) {
            entry.erase(key);
        } else {
            entry[key] = value;
        }
    }
    return entry;
}

// Runs the read and returns the message it throws. A read that succeeds gives "<no error>", not an
// empty string, so a missing failure shows up plainly in the comparison.
std::string failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

} // namespace

TEST(FontPaths, LocationsBelowTheDocumentsRoot)
{
    const QString root = QStringLiteral("/docs");
    EXPECT_EQ(FontPaths::userFontsDir(root), "/docs/user/fonts");
    EXPECT_EQ(FontPaths::manifestFile(root), "/docs/user/fonts/manifest.json");
    EXPECT_EQ(FontPaths::cacheDir(root), "/docs/cache");
    EXPECT_EQ(FontPaths::cacheFontsDir(root), "/docs/cache/fonts");
    EXPECT_EQ(FontPaths::remoteIndexCacheFile(root), "/docs/cache/fonts-index.json");
    EXPECT_EQ(FontPaths::remoteIndexEtagFile(root), "/docs/cache/fonts/fonts-index.etag.txt");
    EXPECT_EQ(FontPaths::installTempDir(root), "/docs/cache/fonts/tmp");
    EXPECT_EQ(FontPaths::webFontFacesDir(root), "/docs/cache/fonts/web-faces");
    EXPECT_EQ(FontPaths::recentOpenedNotesFile(root), "/docs/cache/recent_opened_notes.json");
    EXPECT_EQ(FontPaths::appUpdateCacheDir(root), "/docs/cache/app_update");
    EXPECT_EQ(FontPaths::userFontFile(root, "Foo.ttf"), "/docs/user/fonts/Foo.ttf");
    // A file name must be one plain component. Names that are empty, mean a folder or hold either
    // kind of slash yield no path, since joining them could lead out of user/fonts.
    for (const char* name : {"", ".", "..", "../Foo.ttf", "a/b.ttf", "a\\b.ttf"}) {
        EXPECT_FALSE(FontPaths::userFontFile(root, QString::fromUtf8(name))) << name;
    }
}

TEST(FontFormats, CatalogueReaderTable)
{
    struct Case {
        const char* what;
        FontJson root;
        std::string error; // empty: reads
        qsizetype items = 0;
    };
    // In "no sha256" a good item comes before the bad one: a single faulty item fails the whole
    // index instead of being skipped. A missing or null list, by contrast, reads as an empty
    // catalogue.
    const std::vector<Case> cases = {
        {"no items", FontJson::object(), "", 0},
        {"null items", {{"items", nullptr}}, "", 0},
        {"one item", {{"items", {catalogueItem()}}}, "", 1},
        {"no sha256", {{"items", {catalogueItem(), catalogueItem({{"sha256", removed()}})}}},
         "\"sha256\" is required"},
        {"no size", {{"items", {catalogueItem({{"size", removed()}})}}}, "\"size\" is required"},
        {"number in names", {{"items", {catalogueItem({{"names", {{"zh", 3}}}})}}},
         "\"names\" must be text"},
        {"items not a list", {{"items", "x"}}, "\"items\" must be a list"},
    };
    for (const Case& c : cases) {
        if (c.error.empty()) {
            EXPECT_EQ(RemoteFontIndex::fromJson(c.root).items.size(), c.items) << c.what;
        } else {
            EXPECT_EQ(failureOf([&] { (void)RemoteFontIndex::fromJson(c.root); }), c.error)
                << c.what;
        }
    }
    // The root check is tested through decode, which takes text; "[]" is valid JSON but not an
    // object.
    EXPECT_EQ(failureOf([] { (void)RemoteFontIndex::decode("[]"); }),
              "fonts-index.json 根对象不是 JSON object");
}

TEST(FontFormats, CatalogueItemValues)
{
    // Fractional sizes are cut, not rounded: 12.9 reads as 12.
    EXPECT_EQ(RemoteFontIndexItem::fromJson(catalogueItem({{"size", 12.9}})).size, 12);
    const RemoteFontIndexItem item = RemoteFontIndexItem::fromJson(catalogueItem(
        {{"names", {{"zh", "字"}, {"en", "Foo"}}}, {"families", {{"Foo SC", {"zh-Hans"}}}}}));
    // Neither flag is in the base item, so both fall back to false.
    EXPECT_FALSE(item.supporting);
    EXPECT_FALSE(item.preinstall);
    ASSERT_EQ(item.names.size(), 2);
    EXPECT_EQ(item.names.begin()->first, "zh"); // document order kept
    EXPECT_EQ(*item.families.find("Foo SC"), QStringList{"zh-Hans"});
    EXPECT_EQ(RemoteFontIndexItem::fromJson(item.toJson()), item);

    struct Case {
        const char* what;
        FontJson urls;
        FontJson zip;
        QStringList expected;
    };
    // The address list takes precedence, and zip serves when the list has none. An empty zip adds
    // no blank address, and null is accepted for both keys.
    const std::vector<Case> cases = {
        {"list wins", {"https://a/f.zip", "https://b/f.zip"}, "https://z/f.zip",
         {"https://a/f.zip", "https://b/f.zip"}},
        {"empty list takes zip", FontJson::array(), "https://z/f.zip", {"https://z/f.zip"}},
        {"both empty", FontJson::array(), "", {}},
        {"neither", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        const auto parsed =
            RemoteFontIndexItem::fromJson(catalogueItem({{"download_urls", c.urls}, {"zip", c.zip}}));
        EXPECT_EQ(parsed.effectiveDownloadUrls(), c.expected) << c.what;
    }
}

TEST(FontFormats, ManifestReaderTable)
{
    struct Case {
        const char* what;
        FontJson entry;
        std::string error;
    };
    // Source names are case-sensitive, so "REMOTE" is refused, and a null source gives the same
    // message as a missing one. A bold file alone is not enough, since the regular file is
    // required.
    const std::vector<Case> cases = {
        {"no protected", manifestEntry({{"protected", removed()}}), "\"protected\" is required"},
        {"upper-case source", manifestEntry({{"source", "REMOTE"}}),
         "`REMOTE` is not one of the supported values: remote, local"},
        {"no source", manifestEntry({{"source", removed()}}),
         "A value must be provided. Supported values: remote, local"},
        {"null source", manifestEntry({{"source", nullptr}}),
         "A value must be provided. Supported values: remote, local"},
        {"bad date", manifestEntry({{"installed_at", "yesterday"}}),
         "\"installed_at\" is not a date-time: yesterday"},
        {"no files", manifestEntry({{"files", removed()}}), "\"files\" is required"},
        {"files without regular", manifestEntry({{"files", {{"bold", "B.ttf"}}}}),
         "\"regular\" is required"},
        {"number in family list", manifestEntry({{"families", {{"Foo", {1}}}}}),
         "\"families\" must be text"},
    };
    for (const Case& c : cases) {
        // The faulty entry sits beside a readable one, so the expected error also shows that one
        // bad entry fails the whole manifest.
        const FontJson root = {{"installed", {{"Foo", manifestEntry()}, {"Bar", c.entry}}}};
        EXPECT_EQ(failureOf([&] { (void)FontManifest::fromJson(root); }), c.error) << c.what;
    }
    // "supporting" is optional and reads as false when absent, whereas a missing "protected" is an
    // error.
    const InstalledFontEntry entry =
        InstalledFontEntry::fromJson(manifestEntry({{"supporting", removed()}}));
    EXPECT_FALSE(entry.supporting);
    EXPECT_TRUE(FontManifest::fromJson({{"installed", nullptr}}).installed.isEmpty());
    EXPECT_TRUE(FontManifest::fromJson(FontJson::object()).installed.isEmpty());
}

TEST(FontFormats, GoldenManifestRoundTrip)
{
    // Unset optional fields are written as null and empty maps as {}, not left out, and "Wen"
    // stays ahead of "Mine.ttf" because entries keep insertion order. The two dates differ in
    // precision: 123 ms takes three fraction digits, 123456 µs takes six.
    const std::string golden =
        R"({"installed":{"Wen":{"display_name":"文楷","names":{"zh":"文楷","en":"Wen Kai"},)"
        R"("version":"1.2","protected":true,"source":"remote","supporting":false,)"
        R"("zip":"https://a.example/Wen.zip","sha256":"ABCDEF","families":{"Wen":["zh-Hans"]},)"
        R"("files_by_family":{"Wen":{"regular":"Wen-Regular.ttf","bold":null,"italic":null,)"
        R"("bold_italic":null}},"web_files_by_family":{},"files":{"regular":"Wen-Regular.ttf",)"
        R"("bold":null,"italic":null,"bold_italic":null},"installed_at":"2024-05-01T08:09:10.123Z"},)"
        R"("Mine.ttf":{"display_name":"Mine.ttf","names":{},"version":null,"protected":false,)"
        R"("source":"local","supporting":false,"zip":null,"sha256":null,"families":{},)"
        R"("files_by_family":{},"web_files_by_family":{},"files":{"regular":"Mine.ttf",)"
        R"("bold":"Mine-Bold.ttf","italic":null,"bold_italic":null},)"
        R"("installed_at":"2024-05-01T08:09:10.123456Z"}}})";

    using namespace std::chrono;
    const FontTimestamp base = sys_days{year{2024} / 5 / 1} + 8h + 9min + 10s;
    FontManifest manifest;
    InstalledFontEntry remote;
    remote.displayName = QStringLiteral("文楷");
    remote.names = {{"zh", QStringLiteral("文楷")}, {"en", "Wen Kai"}};
    remote.version = "1.2";
    remote.isProtected = true;
    remote.source = FontInstallSource::remote;
    remote.zip = "https://a.example/Wen.zip";
    remote.sha256 = "ABCDEF";
    remote.families = {{"Wen", {"zh-Hans"}}};
    remote.filesByFamily = {{"Wen", FontVariantFiles{"Wen-Regular.ttf", {}, {}, {}}}};
    remote.files = FontVariantFiles{"Wen-Regular.ttf", {}, {}, {}};
    remote.installedAt = base + 123ms;
    // Sets neither the protected flag nor the source, so the golden text also fixes their
    // defaults: false and local.
    InstalledFontEntry local;
    local.displayName = "Mine.ttf";
    local.files = FontVariantFiles{"Mine.ttf", "Mine-Bold.ttf", {}, {}};
    local.installedAt = base + 123456us;
    manifest.installed.insertOrAssign("Wen", remote);
    manifest.installed.insertOrAssign("Mine.ttf", local);

    // The first check ties the structure to the text, the second shows that reading loses nothing,
    // and the third that a rewrite leaves the file unchanged.
    EXPECT_EQ(manifest.encode().toStdString(), golden);
    const FontManifest read = FontManifest::fromJson(FontJson::parse(golden));
    EXPECT_EQ(read, manifest);
    EXPECT_EQ(read.encode().toStdString(), golden);
}

TEST(FontFormats, TimestampsParseAndFormat)
{
    using namespace std::chrono;
    const FontTimestamp base = sys_days{year{2024} / 5 / 1} + 8h + 9min + 10s;
    struct Case {
        const char* text;
        FontTimestamp expected;
    };
    // Digits past the microsecond are cut: .1234567 becomes 123456 µs, where rounding would give
    // 123457. An offset is taken off to reach UTC, so 10:09:10+02:00 is 08:09:10, and a text with
    // no zone is read as UTC.
    const std::vector<Case> cases = {
        {"2024-05-01T08:09:10Z", base},
        {"2024-05-01T08:09:10.5Z", base + 500ms},
        {"2024-05-01T08:09:10.1234567Z", base + 123456us},
        {"2024-05-01T10:09:10.000+02:00", base},
        {"2024-05-01T08:09:10", base},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontTimestampText::parse(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
    // The day must exist in the calendar; 30 February is not carried over into March.
    EXPECT_FALSE(FontTimestampText::parse("2024-02-30T00:00:00Z"));
    EXPECT_EQ(FontTimestampText::format(base), "2024-05-01T08:09:10.000Z");
}
