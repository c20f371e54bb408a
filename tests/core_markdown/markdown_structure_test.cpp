// Block structure where the editor and the preview must agree and where hostile texts used to
// lose text or blow up: a leading "---" that is or is not a metadata block, nesting deeper
// than a line may open, deep nesting in the preview's positions, runs of empty lines under
// deep lists, autolinks and addresses that used to be rescanned, brackets that start with "^"
// without being a footnote reference, and words cmark-gfm shows that the preview must show.

#include "markdown/markdown_html_renderer.h"
#include "markdown/markdown_scanner.h"
#include "markdown_test_support.h"
#include "vesko/wire/utf8.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace markdown_test;
using namespace vesko::markdown;

namespace {

MarkdownDocument scanned(std::u16string_view text)
{
    MarkdownScanner scanner;
    MarkdownDocument document;
    scanner.scan(text, document);
    return document;
}

// "kind kind …" of the top-level nodes.
std::string rootKinds(const MarkdownDocument& document)
{
    std::string kinds;
    for (const std::uint32_t root : document.roots) {
        kinds += (kinds.empty() ? "" : " ") + std::string(mdNodeTypeName(document.nodes[root].kind));
    }
    return kinds;
}

// "tag tag …" of the HTML elements that carry a source range, in order.
std::string htmlBlocks(const std::string& html)
{
    static const std::regex element("<([a-z0-9]+) data-u16-start");
    std::string tags;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), element);
         it != std::sregex_iterator(); ++it) {
        tags += (tags.empty() ? "" : " ") + (*it)[1].str();
    }
    return tags;
}

struct FrontMatterCase {
    const char* name;
    const char* markdown;
    const char* roots; // top-level nodes of the analysis
    const char* html;  // block elements of the preview
};

class FrontMatterTest : public testing::TestWithParam<FrontMatterCase> {};

TEST_P(FrontMatterTest, EditorAndPreviewAgree)
{
    const FrontMatterCase& c = GetParam();
    const std::u16string text = u16(c.markdown);
    const MarkdownDocument document = scanned(text);
    EXPECT_EQ(rootKinds(document), c.roots);
    const std::string html = MarkdownHtmlRenderer::render(text, document);
    EXPECT_EQ(htmlBlocks(html), c.html) << html;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FrontMatterTest,
    testing::Values(
        // Not metadata: every line stays visible.
        FrontMatterCase{"rule_heading_paragraph", "---\nFoo\n---\nBar\n", "rule h2 paragraph",
                        "hr h2 p"},
        FrontMatterCase{"two_rules", "---\n---\n", "rule rule", "hr hr"},
        FrontMatterCase{"blank_after_opening", "---\n\ntitle: x\n---\nBody\n",
                        "rule h2 paragraph", "hr h2 p"},
        FrontMatterCase{"prose_inside", "---\ntitle: x\n# Heading\n---\nText\n",
                        "rule paragraph h1 rule paragraph", "hr p h1 hr p"},
        FrontMatterCase{"never_closed", "---\ntitle: x\n", "rule paragraph", "hr p"},
        FrontMatterCase{"not_first_line", "\n---\ntitle: x\n---\n", "rule h2", "hr h2"},
        // Metadata: left out of the preview.
        FrontMatterCase{"keys", "---\ntitle: x\ndate: 2024-01-01\n---\nBody\n",
                        "metadataBlock paragraph", "p"},
        FrontMatterCase{"lists_and_blank_lines",
                        "---\ntags:\n  - a\n- b\n\nnote: \"y: z\"\n...\n# Body\n",
                        "metadataBlock h1", "h1"},
        FrontMatterCase{"crlf", "---\r\ntitle: x\r\n---\r\nBody\r\n", "metadataBlock paragraph",
                        "p"}),
    [](const testing::TestParamInfo<FrontMatterCase>& info) { return std::string(info.param.name); });

// Lines of prose under a paragraph, ended by "\n", "\r\n" or "\r", continue it until a line
// that is empty or may start a block; the editor and the preview agree on where it ends.
struct ProseLinesCase {
    const char* name;
    std::string_view markdown; // may hold NUL
    const char* roots;
    const char* html;
    std::uint32_t firstEnd; // where the first top-level node ends
    int breaks;             // line breaks inside paragraphs and headings
};

class ProseLinesTest : public testing::TestWithParam<ProseLinesCase> {};

TEST_P(ProseLinesTest, ParagraphsEndWhereThePreviewEndsThem)
{
    const ProseLinesCase& c = GetParam();
    const std::u16string text = u16(c.markdown);
    const MarkdownDocument document = scanned(text);
    EXPECT_EQ(rootKinds(document), c.roots) << dump(text, document);
    EXPECT_EQ(htmlBlocks(MarkdownHtmlRenderer::render(text)), c.html);
    ASSERT_FALSE(document.roots.empty());
    EXPECT_EQ(document.nodes[document.roots.front()].end, c.firstEnd) << dump(text, document);
    EXPECT_EQ(std::count_if(document.nodes.begin(), document.nodes.end(),
                            [](const MdNode& node) { return node.kind == MdNodeType::softBreak; }),
              c.breaks)
        << dump(text, document);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ProseLinesTest,
    testing::Values(
        ProseLinesCase{"crlf", "a\r\nb\r\nc\r\n\r\nd", "paragraph paragraph", "p p", 7, 2},
        ProseLinesCase{"cr", "a\rb\rc\r\rd", "paragraph paragraph", "p p", 5, 2},
        ProseLinesCase{"crlf_then_heading", "a\r\nb\r\nc\r\n# h", "paragraph h1", "p h1", 7, 2},
        ProseLinesCase{"lf_then_item", "a\nb\n- c", "paragraph list", "p ul li", 3, 1},
        ProseLinesCase{"setext_underline", "a\r\nb\r\n===", "h1", "h1", 9, 1},
        ProseLinesCase{"indented_lines", "a\n  b\n\tc\nd", "paragraph", "p", 10, 3},
        ProseLinesCase{"lazy_quote_lines", "> a\nb\r\nc\n\nd", "blockQuote paragraph",
                       "blockquote p p", 8, 2}),
    [](const testing::TestParamInfo<ProseLinesCase>& info) { return std::string(info.param.name); });

TEST(FrontMatterTest, MetadataKeepsItsContentAndTheBodyFollows)
{
    const std::u16string text = u16("---\ntitle: 标题\n---\nBody\n");
    const MarkdownDocument document = scanned(text);
    ASSERT_EQ(document.roots.size(), 2u);
    const MdNode& meta = document.nodes[document.roots[0]];
    EXPECT_EQ(text.substr(meta.start, meta.end - meta.start), u16("---\ntitle: 标题\n---"));
    const std::string html = MarkdownHtmlRenderer::render(text, document);
    EXPECT_EQ(html.find("title"), std::string::npos) << html;
    EXPECT_NE(html.find(">Body</p>"), std::string::npos) << html;
}

// One line opens at most 99 containers; the markers past them are the paragraph's text, so a
// line of 400,000 ">" is not 400,000 nested quotes.
TEST(DeepNestingTest, OneLineOpensABoundedNumberOfQuotes)
{
    const std::u16string text = std::u16string(400'000, u'>') + u" a";
    const MarkdownDocument document = scanned(text);
    int quotes = 0;
    const MdNode* paragraph = nullptr;
    for (const MdNode& node : document.nodes) {
        quotes += node.kind == MdNodeType::blockQuote ? 1 : 0;
        if (node.kind == MdNodeType::paragraph) {
            paragraph = &node;
        }
    }
    EXPECT_EQ(quotes, 99);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->start, 99u);
    EXPECT_EQ(paragraph->end, text.size());
}

// Nesting built over many lines is kept, however deep.
TEST(DeepNestingTest, QuotesOpenedLineByLineNestFully)
{
    std::u16string text;
    for (int depth = 1; depth <= 300; ++depth) {
        text += std::u16string(static_cast<std::size_t>(depth), u'>') + u" a\n";
    }
    const MarkdownDocument document = scanned(text);
    std::uint32_t deepest = 0;
    for (std::uint32_t i = 0; i < document.nodes.size(); ++i) {
        if (document.nodes[i].kind != MdNodeType::blockQuote) {
            continue;
        }
        std::uint32_t depth = 0;
        for (std::uint32_t p = i; p != kNoNode; p = document.nodes[p].parent) {
            ++depth;
        }
        deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, 300u);
}

// The preview maps every block of a deep nesting back to its own offset. Each line opens as many
// quotes as a line may (99), so the last lines hold thousands of positions.
TEST(DeepNestingTest, PreviewPositionsOfDeeplyNestedBlocks)
{
    const int depth = 2970;
    std::u16string text;
    std::vector<std::size_t> starts;
    for (int opened = 0; opened < depth;) {
        opened += 99;
        const std::size_t lineStart = text.size();
        for (int k = 0; k < opened; ++k) {
            text += u"> ";
        }
        for (int k = opened - 99; k < opened; ++k) {
            starts.push_back(lineStart + 2 * static_cast<std::size_t>(k));
        }
        text += opened < depth ? u"x\n" : u"x";
    }
    const std::string html = MarkdownHtmlRenderer::render(text);
    static const std::regex quote("<blockquote data-u16-start=\"([0-9]+)\" data-u16-end=\"([0-9]+)\"");
    std::size_t k = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), quote);
         it != std::sregex_iterator(); ++it, ++k) {
        ASSERT_LT(k, starts.size());
        ASSERT_EQ(std::stoul((*it)[1].str()), starts[k]);
        ASSERT_EQ(std::stoul((*it)[2].str()), text.size());
    }
    EXPECT_EQ(k, starts.size());
}

// Empty lines under a deep list keep the list open exactly as a single empty line does.
TEST(DeepNestingTest, EmptyLinesUnderADeepListKeepItsItemsOpen)
{
    std::u16string head;
    for (int k = 0; k < 50; ++k) {
        head += std::u16string(static_cast<std::size_t>(2 * k), u' ') + u"- a\n";
    }
    const std::u16string tail = std::u16string(98, u' ') + u"b\n\nc\n";
    const MarkdownDocument one = scanned(head + u"\n" + tail);
    const MarkdownDocument many = scanned(head + std::u16string(1000, u'\n') + tail);
    ASSERT_EQ(one.nodes.size(), many.nodes.size());
    for (std::size_t i = 0; i < one.nodes.size(); ++i) {
        EXPECT_EQ(one.nodes[i].kind, many.nodes[i].kind) << i;
        EXPECT_EQ(one.nodes[i].parent, many.nodes[i].parent) << i;
    }
    // "b" continues an inner item; "c" after an empty line is a paragraph of its own.
    EXPECT_EQ(rootKinds(many), "list paragraph");
}

struct LinkCase {
    const char* name;
    std::string_view markdown; // may hold NUL
    const char* links; // the texts of the links, "|" between them
};

class AutolinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(AutolinkTest, FindsTheSameLinks)
{
    const std::u16string text = u16(GetParam().markdown);
    const MarkdownDocument document = scanned(text);
    std::string links;
    for (const MdNode& node : document.nodes) {
        if (node.kind == MdNodeType::link) {
            links += (links.empty() ? "" : "|") + toUtf8(text.substr(node.start, node.end - node.start));
        }
    }
    EXPECT_EQ(links, GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Trimming, AutolinkTest,
    testing::Values(LinkCase{"closing_parens_trimmed", "see http://a.b/c))) now", "http://a.b/c"},
                    LinkCase{"balanced_parens_kept", "(http://a.b/(c)) x", "http://a.b/(c)"},
                    LinkCase{"entity_and_dot", "http://a.b/x&amp;.", "http://a.b/x"},
                    LinkCase{"address", "mail me@x.org.", "me@x.org"},
                    LinkCase{"chained_at_signs", "x@a@a@a.b", "a@a.b"},
                    LinkCase{"address_in_link_text", "[me@x.org](http://y)", "[me@x.org](http://y)"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

bool isValidUtf8(const std::string& text)
{
    return vesko::wire::isValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size());
}

// A task item carries the class by which the preview hides its bullet; other items keep it.
TEST(TaskListHtmlTest, OnlyTaskItemsAreMarked)
{
    const std::string html = MarkdownHtmlRenderer::render(u"- [ ] a\n- [x] b\n- c\n  - [ ] d\n");
    const auto count = [&html](const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = html.find(part); at != std::string::npos; at = html.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<li "), 4u) << html;
    EXPECT_EQ(count(" class=\"task-list-item\"><input type=\"checkbox\""), 3u) << html;
    EXPECT_EQ(count("class="), 3u) << html;
}

struct HtmlCase {
    const char* name;
    std::string_view markdown; // may hold NUL
    const char* html;
};

// A footnote reference is "[^label]" on one line, its label without spaces or brackets.
// Anything else that starts with "[^" is shown as written (cmark-gfm would cut a label across
// a line break by columns: words lost, a character split); links, addresses and code around a
// caret keep their meaning.
class FootnoteLabelTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(FootnoteLabelTest, RendersAsWritten)
{
    const std::string html = MarkdownHtmlRenderer::render(u16(GetParam().markdown));
    EXPECT_EQ(html, GetParam().html);
    EXPECT_TRUE(isValidUtf8(html)) << html;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FootnoteLabelTest,
    testing::Values(
        HtmlCase{"emoji_then_line_break", "[^😀\n^1:]",
                 "<p data-u16-start=\"0\" data-u16-end=\"9\">[^😀\n^1:]</p>\n"},
        HtmlCase{"words_across_a_line_break", "[^note\nmore]",
                 "<p data-u16-start=\"0\" data-u16-end=\"12\">[^note\nmore]</p>\n"},
        HtmlCase{"across_lines_in_a_quote", "> [^标签\n> 更多]",
                 "<blockquote data-u16-start=\"0\" data-u16-end=\"12\">\n"
                 "<p data-u16-start=\"2\" data-u16-end=\"12\">[^标签\n更多]</p>\n"
                 "</blockquote>\n"},
        HtmlCase{"defined_label_does_not_reach_across_lines", "[^ab\ncd]\n\n[^ab]: def",
                 "<p data-u16-start=\"0\" data-u16-end=\"8\">[^ab\ncd]</p>\n"},
        HtmlCase{"image_opener", "![^note\nmore]",
                 "<p data-u16-start=\"0\" data-u16-end=\"13\">![^note\nmore]</p>\n"},
        HtmlCase{"escaped_and_entity_carets", "[\\^ab\ncd] [&#94;ef] [&Hat;gh\nij]",
                 "<p data-u16-start=\"0\" data-u16-end=\"32\">[^ab\ncd] [^ef] [^gh\nij]</p>\n"},
        HtmlCase{"unmatched_opening", "a [^ b\n\n[^",
                 "<p data-u16-start=\"0\" data-u16-end=\"6\">a [^ b</p>\n"
                 "<p data-u16-start=\"8\" data-u16-end=\"10\">[^</p>\n"},
        HtmlCase{"spaces_and_emphasis_in_brackets", "[^a *b*] [^c d]",
                 "<p data-u16-start=\"0\" data-u16-end=\"15\">[^a <em>b</em>] [^c d]</p>\n"},
        HtmlCase{"undefined_multibyte_label", "x [^中文😀]",
                 "<p data-u16-start=\"0\" data-u16-end=\"9\">x [^中文😀]</p>\n"},
        HtmlCase{"defined_multibyte_label", "x [^中文😀]\n\n[^中文😀]: 注",
                 "<p data-u16-start=\"0\" data-u16-end=\"9\">x <sup class=\"footnote-ref\">"
                 "<a href=\"#fn-%E4%B8%AD%E6%96%87%F0%9F%98%80\" "
                 "id=\"fnref-%E4%B8%AD%E6%96%87%F0%9F%98%80\" data-footnote-ref>1</a></sup></p>\n"
                 "<section class=\"footnotes\" data-footnotes>\n<ol>\n"
                 "<li id=\"fn-%E4%B8%AD%E6%96%87%F0%9F%98%80\">\n"
                 "<p data-u16-start=\"20\" data-u16-end=\"21\">注 <a "
                 "href=\"#fnref-%E4%B8%AD%E6%96%87%F0%9F%98%80\" class=\"footnote-backref\" "
                 "data-footnote-backref aria-label=\"Back to content\">↩</a></p>\n"
                 "</li>\n</ol>\n</section>\n"},
        HtmlCase{"entity_caret_where_code_spans_disagree", "[^a`b] x` [&#94;cd\ne]`",
                 "<p data-u16-start=\"0\" data-u16-end=\"22\">[^a<code>b] x</code> "
                 "[^cd\ne]`</p>\n"},
        HtmlCase{"link_text", "[^note\nmore](/u)",
                 "<p data-u16-start=\"0\" data-u16-end=\"16\">"
                 "<a href=\"/u\">^note\nmore</a></p>\n"},
        HtmlCase{"reference_label", "[^a\nb]: /u\n\n[^a b]",
                 "<p data-u16-start=\"12\" data-u16-end=\"18\"><a href=\"/u\">^a b</a></p>\n"},
        HtmlCase{"nul_label_then_a_line", std::string_view("[^\0]:\nw1", 8),
                 "<p data-u16-start=\"6\" data-u16-end=\"8\">w1</p>\n"},
        HtmlCase{"addresses_and_code", "[a](/x[^b) <http://a/[^c> `[^d\ne` `[&#94;`",
                 "<p data-u16-start=\"0\" data-u16-end=\"42\"><a href=\"/x%5B%5Eb\">a</a> "
                 "<a href=\"http://a/%5B%5Ec\">http://a/[^c</a> <code>[^d e</code> "
                 "<code>[&amp;#94;</code></p>\n"}),
    [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

// An HTML comment is the writer's note to self and leaves no trace; other raw HTML, and a
// comment that never closes, is shown as its source.
class HtmlCommentTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlCommentTest, LeavesNoTrace)
{
    EXPECT_EQ(MarkdownHtmlRenderer::render(u16(GetParam().markdown)), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HtmlCommentTest,
    testing::Values(
        HtmlCase{"block", "a\n\n<!-- note to self -->\n\nb",
                 "<p data-u16-start=\"0\" data-u16-end=\"1\">a</p>\n"
                 "<p data-u16-start=\"26\" data-u16-end=\"27\">b</p>\n"},
        HtmlCase{"multi_line_block", "<!--\nnote\nto self\n-->\nb",
                 "<p data-u16-start=\"22\" data-u16-end=\"23\">b</p>\n"},
        HtmlCase{"indented_empty_comment", "   <!-->\nb",
                 "<p data-u16-start=\"9\" data-u16-end=\"10\">b</p>\n"},
        HtmlCase{"inline", "a <!-- note --> b",
                 "<p data-u16-start=\"0\" data-u16-end=\"17\">a  b</p>\n"},
        HtmlCase{"inline_across_lines", "a <!-- no\nte -->b",
                 "<p data-u16-start=\"0\" data-u16-end=\"17\">a b</p>\n"},
        HtmlCase{"text_after_it_in_the_block", "<!-- note --> <!-- more --> <i>x</i> y",
                 "<pre><code class=\"language-html\">&lt;i&gt;x&lt;/i&gt; y\n</code></pre>\n"},
        HtmlCase{"unclosed", "<!-- note\n\nb",
                 "<pre><code class=\"language-html\">&lt;!-- note\n\nb\n</code></pre>\n"},
        HtmlCase{"in_a_list_and_a_quote", "- <!-- note -->\n- b\n\n> <!-- note -->\n> c",
                 "<ul data-u16-start=\"0\" data-u16-end=\"19\">\n"
                 "<li data-u16-start=\"0\" data-u16-end=\"15\"></li>\n"
                 "<li data-u16-start=\"16\" data-u16-end=\"19\">b</li>\n</ul>\n"
                 "<blockquote data-u16-start=\"21\" data-u16-end=\"40\">\n"
                 "<p data-u16-start=\"39\" data-u16-end=\"40\">c</p>\n</blockquote>\n"},
        HtmlCase{"inside_other_raw_html", "<div>\n<!-- note -->\n</div>",
                 "<pre><code class=\"language-html\">&lt;div&gt;\n&lt;!-- note --&gt;\n"
                 "&lt;/div&gt;\n</code></pre>\n"}),
    [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

// cmark-gfm's own HTML of a text, with the preview's extensions and footnotes.
std::string cmarkHtml(const std::string& markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* root = cmark_parser_finish(parser);
    char* rendered = cmark_render_html(root, CMARK_OPT_FOOTNOTES,
                                       cmark_parser_get_syntax_extensions(parser));
    std::string html(rendered);
    std::free(rendered);
    cmark_node_free(root);
    cmark_parser_free(parser);
    return html;
}

// The HTML's text, tags left out.
std::string textOf(const std::string& html)
{
    static const std::regex tag("<[^>]*>");
    return std::regex_replace(html, tag, " ");
}

// Lines that are or look like footnote definitions, labels with NULs, and lines of words:
// every word cmark-gfm shows, the preview shows too.
TEST(NoTextDroppedTest, EveryWordCmarkShowsThePreviewShows)
{
    static const std::string_view kOpeners[] = {"[^", "[", "> [^", "- [^", " [^"};
    static const std::string_view kLabels[] = {std::string_view("\0", 1), "a", "中文", "^", " ",
                                               "]", std::string_view("\0\0", 2)};
    static const std::string_view kClosers[] = {"]:", "]: ", "]", ":"};
    static const std::string_view kStarts[] = {"", "> ", "- ", "    "};
    std::mt19937 random(20261218);
    for (int round = 0; round < 2000; ++round) {
        std::string markdown;
        std::vector<std::string> words;
        const auto word = [&] {
            char text[16];
            std::snprintf(text, sizeof text, "w%03zuz", words.size());
            words.emplace_back(text);
            return std::string(text);
        };
        for (int line = 1 + static_cast<int>(random() % 4); line > 0; --line) {
            if (random() % 2 == 0) {
                markdown += kOpeners[random() % std::size(kOpeners)];
                for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
                    markdown += kLabels[random() % std::size(kLabels)];
                }
                markdown += kClosers[random() % std::size(kClosers)];
            } else {
                markdown += kStarts[random() % std::size(kStarts)];
            }
            if (random() % 2 == 0) {
                markdown += word();
            }
            markdown += random() % 4 == 0 ? "\n\n" : "\n";
        }
        const std::string expected = textOf(cmarkHtml(markdown));
        const std::string html = textOf(MarkdownHtmlRenderer::render(u16(markdown)));
        for (const std::string& shown : words) {
            if (expected.find(shown) != std::string::npos) {
                EXPECT_NE(html.find(shown), std::string::npos)
                    << shown << " in " << escaped(u16(markdown)) << "\ncmark-gfm: " << expected
                    << "\nours: " << html;
            }
        }
    }
}

// Random texts of front-matter look-alikes, deep prefixes, links, addresses and non-ASCII
// text: the preview's positions always lie inside the text and start before they end (run
// under the address sanitizer, this also checks every index the mapping uses).
TEST(PreviewPositionsTest, RandomTextsMapInsideTheText)
{
    static const char* const kPieces[] = {
        "---\n", "...\n", "k: v\n", "  - x\n", "\n", "\n\n", "> ", ">>>>", "- ", "1. ", "    ",
        "\t", "# ", "**", "*", "_", "`", "``", "[", "]", "(", ")", "](", "http://a.b/", "www.c.d",
        "x@y.z", "@", "$", "$$", "^", "~", "~~", "<b>", "<div>\n", "|", "|---|\n", "中文", "😀",
        "word", " ", "\r\n", "&amp;"};
    static const std::regex position("data-u16-start=\"([0-9]+)\" data-u16-end=\"([0-9]+)\"");
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::string markdown = random() % 3 == 0 ? "---\n" : "";
        const int count = 1 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) {
            markdown += kPieces[random() % std::size(kPieces)];
        }
        const std::u16string text = u16(markdown);
        const std::string html = MarkdownHtmlRenderer::render(text);
        for (auto it = std::sregex_iterator(html.begin(), html.end(), position);
             it != std::sregex_iterator(); ++it) {
            const auto start = std::stoul((*it)[1].str());
            const auto end = std::stoul((*it)[2].str());
            ASSERT_LE(start, end) << markdown;
            ASSERT_LE(end, text.size()) << markdown;
        }
    }
}

// The preview renders note after note on one thread, and each render keeps its memory for the
// next and leaves out the scan when the text holds nothing of our own syntax: none of that may
// change the HTML. Texts large and small, with and without math, metadata and task items, in
// a row on one thread, each against a render on a thread of its own.
TEST(PreviewReuseTest, RendersInARowMatchRendersOnFreshThreads)
{
    static const char* const kPieces[] = {
        "> ", ">>", "- ", "- [ ] ", "- [x] ", "1. ", "\n", "\n\n", "\r\n", "# ", "**", "*", "`",
        "[", "]", "[^a]", "[^a]: n\n", "$", "$$", "^", "~", "~~", "<b>", "|a|\n|-|\n", "中文",
        "😀", "word ", "http://a.b ", "&#94;"};
    std::mt19937 random(20261217);
    std::vector<std::u16string> texts;
    for (int round = 0; round < 40; ++round) {
        std::string markdown = round % 5 == 0 ? "---\nk: v\n---\n" : "";
        const bool plain = round % 2 == 1; // none of "$^~": the render scans nothing
        const int count = 1 + static_cast<int>(random() % (round % 7 == 0 ? 3000 : 40));
        for (int k = 0; k < count; ++k) {
            const std::string_view piece = kPieces[random() % std::size(kPieces)];
            if (!plain || piece.find_first_of("$^~") == std::string_view::npos) {
                markdown += piece;
            }
        }
        texts.push_back(u16(markdown));
    }
    for (const std::u16string& text : texts) {
        std::string fresh;
        std::string freshWithAnalysis;
        std::thread([&] {
            fresh = MarkdownHtmlRenderer::render(text);
        }).join();
        std::thread([&] {
            freshWithAnalysis = MarkdownHtmlRenderer::render(text, scanned(text));
        }).join();
        EXPECT_EQ(MarkdownHtmlRenderer::render(text), fresh) << toUtf8(text);
        EXPECT_EQ(MarkdownHtmlRenderer::render(text, scanned(text)), fresh) << toUtf8(text);
        EXPECT_EQ(freshWithAnalysis, fresh) << toUtf8(text);
    }
}

// A link closes every link bracket still open before it, however many images lie between; a
// bracket opened after that may be a link again.
TEST(LinksInLinksTest, OnlyTheInnermostLinkAndImagesAroundItStay)
{
    const struct {
        const char* text;
        const char* links;
    } cases[] = {
        {"[a [b](c) d](e)", "link [b](c)"},
        {"[a ![b [c](d)](e) f](g)", "image ![b [c](d)](e) | link [c](d)"},
        {"[x [y](z)] [p](q)", "link [y](z) | link [p](q)"},
        {"[x [y](z)] [p [q](r) s](t)", "link [y](z) | link [q](r)"},
        {"[![[a](b)](c)](d) [e](f)", "image ![[a](b)](c) | link [a](b) | link [e](f)"},
        {"![![[a](b) [c](d)](e)](f)",
         "image ![![[a](b) [c](d)](e)](f) | image ![[a](b) [c](d)](e) | link [a](b) | link [c](d)"},
    };
    for (const auto& c : cases) {
        const std::u16string text = u16(c.text);
        const MarkdownDocument document = scanned(text);
        std::string links;
        for (const MdNode& node : document.nodes) {
            if (node.kind == MdNodeType::link || node.kind == MdNodeType::image) {
                links += (links.empty() ? "" : " | ") + std::string(mdNodeTypeName(node.kind)) +
                         " " + toUtf8(text.substr(node.start, node.end - node.start));
            }
        }
        EXPECT_EQ(links, c.links) << c.text;
    }
}

} // namespace

// Line ends and stretches of text are found several code units at a time: lines of every
// length up to well past one step, ended by "\n", "\r\n" or "\r", break where they end, and
// text of every such length between two code spans, or before the white space that ends a
// paragraph, is one text node of exactly that extent.
TEST(LongRunsTest, LineEndsAndTextStretchesOfEveryLengthKeepTheirExtents)
{
    const std::u16string ends[] = {u"\n", u"\r\n", u"\r"};
    std::u16string text;
    std::vector<std::uint32_t> breaks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> texts;
    for (std::uint32_t length = 1; length <= 20; ++length) {
        if (!text.empty()) {
            breaks.push_back(static_cast<std::uint32_t>(text.size()));
            text += ends[length % 3];
        }
        text += u"`x`";
        const auto start = static_cast<std::uint32_t>(text.size());
        text += std::u16string(length, u'a');
        texts.emplace_back(start, start + length);
        text += u"`y`";
    }
    // Nor does text run on into the white space that ends a paragraph.
    text += u"\n\n";
    const auto last = static_cast<std::uint32_t>(text.size());
    text += u"bbbbbbbbbbb" + std::u16string(16, u'\t');
    texts.emplace_back(last, last + 11);
    const MarkdownDocument document = scanned(text);
    std::vector<std::uint32_t> foundBreaks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> foundTexts;
    for (const MdNode& node : document.nodes) {
        if (node.kind == MdNodeType::softBreak) {
            foundBreaks.push_back(node.start);
        } else if (node.kind == MdNodeType::text) {
            foundTexts.emplace_back(node.start, node.end);
        }
    }
    EXPECT_EQ(foundBreaks, breaks) << dump(text, document);
    EXPECT_EQ(foundTexts, texts) << dump(text, document);
}

// A note that is one very long line starting with "---" is still looked at as metadata, and one
// that does not is not.
TEST(LongRunsTest, AVeryLongFirstLineIsOrIsNotMetadataAsAShortOne)
{
    const std::u16string body(100'000, u'a');
    EXPECT_EQ(rootKinds(scanned(u"---\ntitle: x\n---\n" + body)), "metadataBlock paragraph");
    EXPECT_EQ(rootKinds(scanned(body + u"\n---\n")), "h2");
    EXPECT_EQ(rootKinds(scanned(u"--" + body)), "paragraph");
}

namespace {

std::size_t occurrences(std::string_view text, std::string_view what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

std::u16string pipeRow(std::size_t cells, std::u16string_view cell)
{
    std::u16string row;
    for (std::size_t k = 0; k < cells; ++k) {
        row += u"|";
        row += cell;
    }
    return row + u"|\n";
}

} // namespace

// The preview opens no more quotes on one line than the editor does, and shows the markers past
// them as text: a line of ">" is not millions of nested quotes.
TEST(WorkCapsTest, OneLineOfQuoteMarkersOpensWhatTheEditorOpens)
{
    const std::u16string text = std::u16string(400'000, u'>') + u" a";
    const std::string html = MarkdownHtmlRenderer::render(text);
    EXPECT_EQ(occurrences(html, "<blockquote"), 99u);
    EXPECT_EQ(occurrences(html, "&gt;"), 400'000u - 99u);
}

// A table is set as a table up to 256 columns; past it, its rows are text with every pipe kept,
// since cmark-gfm's time grows with the square of a row's cells.
TEST(WorkCapsTest, TablesPastTheColumnCapAreText)
{
    const std::u16string wide = pipeRow(256, u" a ") + pipeRow(256, u"-") + pipeRow(256, u" b ");
    const std::string table = MarkdownHtmlRenderer::render(wide);
    EXPECT_EQ(occurrences(table, "</th>"), 256u);
    EXPECT_EQ(occurrences(table, "</td>"), 256u);

    const std::u16string tooWide =
        pipeRow(40'000, u"a") + pipeRow(40'000, u"-") + pipeRow(40'000, u"b");
    const std::string text = MarkdownHtmlRenderer::render(tooWide);
    EXPECT_EQ(occurrences(text, "<table"), 0u);
    EXPECT_EQ(occurrences(text, "|"), 3u * 40'001u);
    EXPECT_EQ(occurrences(text, "b"), 40'000u);
}

// A pipe past the cap prints as the pipe it is wherever it lands: in text, code, an address.
TEST(WorkCapsTest, PipesPastTheCapKeepTheirPlace)
{
    const std::u16string pipes(300, u'|');
    for (const auto& [tail, expected] : std::vector<std::pair<std::u16string, std::string>>{
             {u"`a|b`", "<code>a|b</code>"},
             {u"<http://a.b/c|d>", "href=\"http://a.b/c%7Cd\""},
             {u"[x](http://a.b/e|f)", "href=\"http://a.b/e%7Cf\""},
             {u"![a|b](c.png)", "alt=\"a|b\""},
             {u"x|y", "x|y"},
         }) {
        SCOPED_TRACE(toUtf8(tail));
        const std::string html = MarkdownHtmlRenderer::render(pipes + u" " + tail);
        EXPECT_NE(html.find(expected), std::string::npos) << html.substr(html.size() - 200);
        EXPECT_EQ(occurrences(html, "\xEF\xB7"), 0u); // no placeholder left over
    }
}
