// The site renderer: folders from the tag root, configuration keys and per-version caching.

#include "publish/site_renderer.h"

#include <gmock/gmock.h>
#include <regex>

namespace vesko::publish::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds sites and notes in memory, renders them with the built-in theme and checks the resulting
// pages. `note` and `site` supply input with fixed defaults, so a test spells out just what it
// varies. `renderAll` gives a map from relative path to page, while `page` looks up one path and
// gives an optional; the tests then search the HTML bodies as text, helped by `count` and
// `topHeadings`. The tests share no state, since each one that renders creates its own renderer.
store::PublishNote note(std::string id, std::string title, std::vector<std::string> tags,
                        std::string content = "text")
{
    store::PublishNote n;
    n.id = std::move(id);
    n.title = std::move(title);
    n.content = std::move(content);
    n.tags = std::move(tags);
    // Both version fields are constants, so a test that edits a note between renders has to change
    // them itself, as AChangedNoteShowsOnTheNextRender does with updatedMs.
    n.updatedMs = 1;
    n.historyId = "h1";
    return n;
}

// A `root` of nullopt means the site has no tag root, and then a note without tags is published
// too. `config` is raw JSON text.
store::PublishSite site(std::optional<std::string> root, std::string config = "{}")
{
    store::PublishSite s;
    s.id = 1;
    s.title = "My Site";
    s.theme = "tarbek/paper";
    s.contentTagRoot = std::move(root);
    s.configJson = std::move(config);
    return s;
}

TEST(SiteRendererTest, FolderOfFollowsTheTagRoot)
{
    struct Case {
        std::vector<std::string> tags;
        std::optional<std::string> root;
        std::optional<std::string> folder;
    };
    // An empty folder is the top of the site, while nullopt means the note is not part of it. The
    // root matches whole tag segments, so "ROOTS/x" is not under "ROOT", and trailing slashes make
    // no difference. A "." or ".." segment turns into "_", as in "ROOT/../etc" giving "_/etc", so
    // a tag can't climb out of the output folder.
    const std::vector<Case> cases = {
        {{"ROOT/project/abc"}, "ROOT", "project/abc"},
        {{"ROOT/project/abc/"}, "ROOT/", "project/abc"},
        {{"ROOT"}, "ROOT", ""},
        {{"other/x"}, "ROOT", std::nullopt},
        {{"ROOTS/x"}, "ROOT", std::nullopt},
        {{"ROOT/../etc"}, "ROOT", "_/etc"},
        {{"ROOT/./x"}, "ROOT", "_/x"},
        {{"anything"}, std::nullopt, ""},
        {{}, std::string(), ""},
    };
    for (const Case& c : cases) {
        // The last case has no tags, so reading tags[0] for the message without this check would
        // be out of bounds.
        EXPECT_EQ(SiteRenderer::folderOf(c.tags, c.root), c.folder)
            << (c.tags.empty() ? "" : c.tags[0]);
    }
}

TEST(SiteRendererTest, PagesLiveInTheirFoldersAndNotesOutsideTheRootAreAbsent)
{
    SiteRenderer renderer(site("ROOT"), ThemePackage::builtIn());
    const std::vector<store::PublishNote> notes = {
        note("a1111111", "Hello World", {"ROOT/project/abc"}, "# Hi\n\n<script>x</script>"),
        note("b2222222", "Secret", {"private"}),
        note("c3333333", "Dots", {"ROOT/../up"}),
    };
    const auto pages = renderer.renderAll(notes);
    ASSERT_TRUE(pages.contains("project/abc/hello-world.html"));
    EXPECT_TRUE(pages.contains("index.html"));
    // No note sits directly in "project", yet it gets an index because a folder below it holds
    // one.
    EXPECT_TRUE(pages.contains("project/index.html"));
    EXPECT_TRUE(pages.contains("project/abc/index.html"));
    EXPECT_TRUE(pages.contains("_/up/dots.html"));
    // Goes through listings as well as note pages, since a note outside the root could also leak
    // as a link title in an index.
    for (const auto& [path, page] : pages) {
        EXPECT_THAT(page.body, Not(HasSubstr("Secret"))) << path;
        EXPECT_THAT(path, Not(HasSubstr(".."))) << path;
    }
    const std::string& hello = pages.at("project/abc/hello-world.html").body;
    EXPECT_THAT(hello, HasSubstr("<title>Hello World · My Site</title>"));
    // Links are relative to the page's own folder: from project/abc/ it takes two steps up to
    // reach assets/, while the index in the same folder links to the bare file name.
    EXPECT_THAT(hello, HasSubstr("href=\"../../assets/paper.css\""));
    EXPECT_THAT(hello, Not(HasSubstr("<script>x</script>")));
    EXPECT_THAT(pages.at("project/abc/index.html").body, HasSubstr("href=\"hello-world.html\""));
}

// Occurrences of `part` in `text`.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The site's name is shown once in the header; the browser title and the page's heading
// never repeat it.
TEST(SiteRendererTest, TheSiteTitleIsNeverRepeated)
{
    struct Case {
        const char* config;
        std::string page;
        std::string browserTitle;
        std::size_t headings; // <h1> elements
    };
    // Without a title for the "" folder, the front page would be headed by the site's name, so it
    // has no <h1>. Configuring "Home" brings the heading back and puts it before the site's name
    // in the browser title. An unconfigured folder is named by its tag segment, here "topic".
    const std::vector<Case> cases = {
        {"{}", "index.html", "<title>My Site</title>", 0},
        {R"({"folders": {"": {"title": "Home"}}})", "index.html", "<title>Home · My Site</title>",
         1},
        {"{}", "hello.html", "<title>Hello · My Site</title>", 1},
        {"{}", "topic/index.html", "<title>topic · My Site</title>", 1},
    };
    for (const Case& c : cases) {
        SiteRenderer renderer(site("R", c.config), ThemePackage::builtIn());
        const auto pages =
            renderer.renderAll({note("n1", "Hello", {"R"}), note("n2", "Deep", {"R/topic"})});
        ASSERT_TRUE(pages.contains(c.page)) << c.page;
        const std::string& body = pages.at(c.page).body;
        EXPECT_THAT(body, HasSubstr(c.browserTitle)) << c.config << " " << c.page;
        // The tag is left open in the search so that headings with attributes, such as
        // class="page-title", are counted.
        EXPECT_EQ(count(body, "<h1"), c.headings) << c.config << " " << c.page;
        EXPECT_EQ(count(body, "My Site"), 2u) << c.config << " " << c.page; // title, header
    }
}

// The texts of a page's <h1> elements, in order.
std::vector<std::string> topHeadings(const std::string& body)
{
    // Matches only headings holding plain text; one with a nested tag is skipped. Callers that
    // need the full number also count "<h1". The iterators keep a pointer to the regex, so it must
    // outlive the loop.
    static const std::regex heading("<h1[^>]*>([^<]*)</h1>");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), heading);
         it != std::sregex_iterator(); ++it) {
        texts.push_back((*it)[1].str());
    }
    return texts;
}

// The title comes from the note's first heading, and the theme shows the title: the page names
// it once. A first heading that says something else stays.
TEST(SiteRendererTest, ANotePageNamesItsTitleOnce)
{
    struct Case {
        std::string title;
        std::string content;
        std::vector<std::string> headings;
    };
    // The title is plain text, not Markdown: "**Bold** move" keeps its asterisks and "&" comes out
    // as "&amp;". The repeated heading is dropped whether written with "#", underlined, or at
    // level two after an introduction.
    const std::vector<Case> cases = {
        {"Hello", "# Hello\n\nbody text", {"Hello"}},
        {"Hello   #", "#   Hello   #\n\nbody text", {"Hello   #"}},
        {"Fish & Chips", "# Fish & Chips\n\nbody text", {"Fish &amp; Chips"}},
        {"**Bold** move", "# **Bold** move\n\nbody text", {"**Bold** move"}},
        {"Hello", "Hello\n=====\n\nbody text", {"Hello"}},
        {"Hello", "Intro.\n\n## Hello\n\nbody text", {"Hello"}},
        {"Hello", "# Greetings\n\nbody text", {"Hello", "Greetings"}},
        {"Hello", "body text", {"Hello"}},
    };
    for (const Case& c : cases) {
        SiteRenderer renderer(site(std::nullopt), ThemePackage::builtIn());
        const auto pages = renderer.renderAll({note("n1", c.title, {}, c.content)});
        // The file name is derived from the title and differs per case, so the page is found as
        // the one HTML file that is not the index.
        const auto found = std::find_if(pages.begin(), pages.end(), [](const auto& entry) {
            return entry.first != "index.html" && entry.first.ends_with(".html");
        });
        ASSERT_NE(found, pages.end()) << c.content;
        EXPECT_EQ(topHeadings(found->second.body), c.headings) << c.content;
        EXPECT_EQ(count(found->second.body, "<h1"), c.headings.size()) << c.content;
        EXPECT_THAT(found->second.body, HasSubstr("body text")) << c.content;
        // Guards the "## Hello" case, where a leftover heading would be an <h2> that the <h1>
        // counts miss.
        EXPECT_THAT(found->second.body, Not(HasSubstr("<h2>Hello"))) << c.content;
    }
}

TEST(SiteRendererTest, ConfigurationReachesThePages)
{
    // The raw string needs its own delimiter because the script text contains `)"`, which would
    // end a plain R"( literal early.
    SiteRenderer renderer(
        site(std::nullopt,
             R"json({"config": {"title": "配置的标题", "language": "zh"},
                 "inject_css": "body{color:red}", "inject_js": "console.log(1)",
                 "folders": {"": {"title": "Home"}},
                 "redirects": {"old/page.html": "new.html", "../evil.html": "x.html"}})json"),
        ThemePackage::builtIn());
    const std::vector<store::PublishNote> notes = {note("n1", "new", {})};
    const auto pages = renderer.renderAll(notes);
    const std::string& index = pages.at("index.html").body;
    EXPECT_THAT(index, HasSubstr("<style>body{color:red}</style>"));
    EXPECT_THAT(index, HasSubstr("<script>console.log(1)</script>"));
    EXPECT_THAT(index, HasSubstr("lang=\"zh\""));
    EXPECT_THAT(index, HasSubstr("<h1 class=\"page-title\">Home</h1>"));
    ASSERT_TRUE(pages.contains("old/page.html"));
    // A redirect's target is given from the site root, so "new.html" becomes "../new.html" when
    // seen from old/page.html.
    EXPECT_THAT(pages.at("old/page.html").body, HasSubstr("url=../new.html"));
    // A redirect whose source path climbs out with ".." must produce no page under any path.
    for (const auto& [path, page] : pages) {
        EXPECT_THAT(path, Not(HasSubstr("evil"))) << path;
    }
}

TEST(SiteRendererTest, AChangedNoteShowsOnTheNextRender)
{
    // The same renderer serves both calls, so a page kept from the first must not be returned once
    // the note has changed.
    SiteRenderer renderer(site(std::nullopt), ThemePackage::builtIn());
    std::vector<store::PublishNote> notes = {note("n1", "Post", {}, "first text")};
    EXPECT_THAT(renderer.page(notes, "post.html")->body, HasSubstr("first text"));
    notes[0].content = "second text";
    notes[0].updatedMs = 2;
    EXPECT_THAT(renderer.page(notes, "post.html")->body, HasSubstr("second text"));
    // An unknown path gives an empty optional, the empty path still gives a page, and theme assets
    // are served through the same call with their own content type.
    EXPECT_FALSE(renderer.page(notes, "missing.html").has_value());
    EXPECT_TRUE(renderer.page(notes, "").has_value());
    EXPECT_EQ(renderer.page(notes, "assets/paper.css")->contentType, "text/css; charset=utf-8");
}

} // namespace
} // namespace vesko::publish::test
