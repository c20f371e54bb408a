// Theme packages: the built-in theme, archives unpacked into the cache and hostile archives.

#include "publish/site_template.h"
#include "publish/theme_archive.h"
#include "publish/theme_package.h"
#include "publish_fixture.h"

#include "../yaml_alias_bomb.h"

#include <fstream>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace vesko::publish::test {
namespace {

using ::testing::HasSubstr;

// Checks themes from the template language up to whole packages. SiteTemplate parses and renders
// text, ThemeArchive unpacks a zip into a cache folder, and ThemePackage turns a name, archive or
// folder into templates and assets. Tests that touch the disk work in their own TempFolder, and
// the refusals they expect arrive as std::runtime_error. This template is packed into a zip and
// later rendered, with an escaped title and raw content.
const std::string kPageTemplate = "<h1>{{ page.title }}</h1>{{{ page.content }}}";

TEST(SiteTemplateTest, EscapesValuesUnlessRawAndWalksListsAndConditions)
{
    // Double braces escape and triple braces insert the value as it is. Inside #each, a name the
    // item lacks is taken from the surrounding context, so `outer` adds "!" to both items.
    const SiteTemplate page("{{ a }}|{{{ a }}}|{{#if flag}}yes{{else}}no{{/if}}|"
                            "{{#each list}}[{{ name }}{{ outer }}]{{/each}}");
    // nlohmann::json makes an object of a brace list whose elements are all pairs starting with a
    // string, so "list" becomes an array of two objects.
    const nlohmann::json context = {{"a", "<b>&\"'"},
                                    {"flag", false},
                                    {"outer", "!"},
                                    {"list", {{{"name", "x"}}, {{"name", "<y>"}}}}};
    EXPECT_EQ(page.render(context), "&lt;b&gt;&amp;&quot;&#39;|<b>&\"'|no|[x!][&lt;y&gt;!]");
}

TEST(SiteTemplateTest, MalformedTemplatesAreRefused)
{
    // Errors surface in the constructor, before any render: an unclosed tag or block, a close
    // without an open, a mismatched close, an empty name and a stray else.
    for (const char* text : {"{{ a", "{{#if a}}", "{{/each}}", "{{#each a}}{{/if}}", "{{ }}",
                             "{{else}}"}) {
        EXPECT_THROW(SiteTemplate{text}, std::runtime_error) << text;
    }
}

TEST(ThemePackageTest, BuiltInThemeResolvesOfflineAndOthersAreNotFound)
{
    TempFolder cache;
    const auto paper = ThemePackage::resolve("tarbek/paper", std::nullopt, cache.path());
    EXPECT_EQ(paper->name(), "tarbek/paper");
    // The owner prefix may be left out and a version suffix, with or without "v", does not select
    // another theme: 1.2.0 and v2.0.0 both give the result of the full name.
    for (const char* alias : {"paper", "tarbek/paper@1.2.0", "paper@v2.0.0"}) {
        EXPECT_EQ(ThemePackage::resolve(alias, std::nullopt, cache.path()), paper) << alias;
    }
    ASSERT_NE(paper->templateNamed("page"), nullptr);
    EXPECT_TRUE(paper->assets().contains("paper.css"));
    // Caught by hand because EXPECT_THROW would not check the message; ADD_FAILURE covers the path
    // where nothing is thrown.
    try {
        (void)ThemePackage::resolve("someone/fancy", std::nullopt, cache.path());
        ADD_FAILURE() << "resolved an unknown theme";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "theme not found: someone/fancy");
    }
}

TEST(ThemePackageTest, ArchiveUnpacksIntoCacheByHashAndIsUsed)
{
    TempFolder folder;
    const auto zip = folder.path() / "theme.zip";
    writeZip(zip, {{"theme.yaml", "name: me/plain\n"},
                   {"templates/page.html", kPageTemplate},
                   {"assets/css/site.css", "body{}"}});
    // None of these nested folders exists yet, so resolving has to create them.
    const auto cache = folder.path() / "cache" / "publish" / "themes";
    const auto theme = ThemePackage::resolve("me/plain", zip.string(), cache);
    EXPECT_EQ(theme->name(), "me/plain");
    // The folder is named by the hash of the zip file, so an archive with other bytes gets a
    // folder of its own.
    EXPECT_TRUE(std::filesystem::is_directory(cache / ThemeArchive::sha256Hex(zip)));
    // Asset keys drop the leading "assets/".
    EXPECT_EQ(theme->assets().at("css/site.css"), "body{}");
    EXPECT_EQ(theme->templateNamed("page")->render({{"page", {{"title", "T"}, {"content", "<p>"}}}}),
              "<h1>T</h1><p>");
    // Missing templates fall back to the built-in theme's.
    EXPECT_NE(theme->templateNamed("index"), nullptr);
}

TEST(ThemePackageTest, HostileArchivesAreRefusedAndWriteNothingOutsideTheCache)
{
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        const char* message;
    };
    // One byte over the limit once inflated. Repeated bytes compress to very little, so the size
    // of the zip itself gives no hint.
    const std::string huge(ThemeArchive::kMaxEntryBytes + 1, '\0');
    const std::vector<Case> cases = {
        {"parent", {{"../x", "escaped"}}, "refused"},
        {"nested parent", {{"assets/../../x", "escaped"}}, "refused"},
        {"absolute", {{"/abs", "escaped"}}, "refused"},
        {"backslash", {{"assets\\..\\x", "escaped"}}, "refused"},
        {"symlink", {{"assets/link", "/etc/passwd", true}}, "link"},
        {"inflates past cap", {{"assets/big.bin", huge}}, "cap"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto zip = folder.path() / "bad.zip";
        // The valid manifest comes first, so a refusal at a later entry must leave nothing of it
        // behind.
        std::vector<ZipEntry> entries = {{"theme.yaml", "name: bad/one\n"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        writeZip(zip, entries);
        const auto cache = folder.path() / "cache";
        try {
            (void)ThemeArchive::unpack(zip, cache);
            ADD_FAILURE() << c.label << ": unpacked";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.label;
        }
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "x")) << c.label;
        EXPECT_FALSE(std::filesystem::exists("/abs")) << c.label;
        // Also catches "../x" landing in the cache itself, one level above an archive's own
        // folder. is_empty throws if the path does not exist, so the cache folder must have been
        // created despite the refusal.
        EXPECT_TRUE(std::filesystem::is_empty(cache)) << c.label;
    }
}

// Nine levels of nine aliases to the level below: 324 bytes naming 9^9 texts.
TEST(ThemePackageTest, AManifestOfAliasesIsNotRead)
{
    TempFolder folder;
    // The temporary stream closes at the end of the statement, so the manifest is fully written
    // before it is read.
    std::ofstream(folder.path() / "theme.yaml") << "name: me/bomb\n" << kYamlAliasBomb;
    try {
        (void)ThemePackage::fromFolder(folder.path());
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        // The limit is on alias expansions, not file size: 9^9 is 387,420,489, far beyond 1000,
        // though the file is tiny.
        EXPECT_THAT(error.what(), HasSubstr("theme.yaml was not read: its aliases expand more than 1000 times"));
    }
}

TEST(ThemePackageTest, FolderWithSymlinkIsRefused)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "assets");
    {
        std::ofstream(folder.path() / "theme.yaml") << "name: me/linked\n";
    }
    // Creating a link does not require its target to exist, so the test does not depend on that
    // file. Links are refused in a plain folder just as in an archive.
    std::filesystem::create_symlink("/etc/hostname", folder.path() / "assets" / "out");
    EXPECT_THROW((void)ThemePackage::fromFolder(folder.path()), std::runtime_error);
}

} // namespace
} // namespace vesko::publish::test
