/*
 * Checks how Markdown becomes a flat list of PDF blocks, each with a kind and, where they apply,
 * markup, list marker, depth, links or table rows. Most tests convert a short text and compare the
 * blocks, using a root directory that is not meant to exist, since they need no pictures. Heading
 * links need a second pass over the finished blocks before their targets can be compared. The
 * picture test builds a real directory tree, with a decoy file just outside it, to show which
 * addresses resolve.
 */
#include "pdf/pdf_links.h"
#include "pdf/pdf_markdown_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using vesko::pdf::PdfBlock;
using vesko::pdf::PdfBlockKind;
using vesko::pdf::PdfLinks;
using vesko::pdf::PdfMarkdownConverter;

namespace {

// Each call makes its own converter, so nothing such as heading counts can carry over from one
// document to the next.
std::vector<PdfBlock> convert(const std::string& markdown, bool numbering = false)
{
    PdfMarkdownConverter converter("/nonexistent-root", numbering);
    return converter.convert(markdown);
}

// Gives each test a documents root on disk with pictures in three places, and one file beside the
// root that no address may reach.
class ConverterRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix keeps runs that share the temporary directory from using the same
        // root.
        std::random_device random;
        m_root = std::filesystem::temp_directory_path()
                 / ("pdf-converter-" + std::to_string(random()));
        std::filesystem::create_directories(m_root / "assets");
        std::filesystem::create_directories(m_root / "notes" / "pics");
        // A 64-digit name that the test addresses by its first 12 digits.
        touch(m_root / "assets" / "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.png");
        touch(m_root / "assets" / "plain.png");
        // The two directory levels repeat the first two digit pairs of the file name: fe, then dc.
        std::filesystem::create_directories(m_root / "uploads" / "fe" / "dc");
        touch(m_root / "uploads" / "fe" / "dc" / "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210.jpg");
        touch(m_root / "notes" / "pics" / "a b.png");
        // This file really exists, so when "../" addresses come back empty it is because of the
        // root's boundary and not because the file is absent.
        touch(m_root.parent_path() / "outside-secret.png");
    }
    void TearDown() override
    {
        // Removing the root does not reach the decoy in its parent directory, which needs its own
        // call.
        std::filesystem::remove_all(m_root);
        std::filesystem::remove(m_root.parent_path() / "outside-secret.png");
    }

    // The directory must exist already, since ofstream creates none. The temporary stream closes
    // at the end of the statement.
    static void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    std::filesystem::path m_root;
};

} // namespace

TEST(PdfMarkdownConverterTest, InlineMarkupIsEscapedAndStyled)
{
    struct Case {
        const char* markdown;
        const char* markup;
    };
    // An entity already in the source stays "&amp;" and is not escaped twice. Web links set an
    // underline colour, while the link to a note does not. Two spaces before a newline force a
    // line break, and a bare newline becomes a space. The formula literals are split because a hex
    // escape would otherwise swallow the "a" that follows it.
    const Case cases[] = {
        {"a <b>&amp; \"q\"", "a &lt;b&gt;&amp; &quot;q&quot;"},
        {"**b** *i* ~~s~~", "<b>b</b> <i>i</i> <s>s</s>"},
        {"\\*not\\* H~2~O", "*not* H<sub>2</sub>O"},
        {"[link](http://a.b \"t\") and <http://x.y> [page](notes/b.md)",
         "<span foreground=\"#1a5fb4\" underline=\"single\" underline_color=\"#1a5fb4\">link</span> and "
         "<span foreground=\"#1a5fb4\" underline=\"single\" underline_color=\"#1a5fb4\">http://x.y</span> "
         "<span foreground=\"#1a5fb4\" underline=\"single\">page</span>"},
        {"line  \nbreak\nsoft", "line\nbreak soft"},
        {"中文 *强调*", "中文 <i>强调</i>"},
        {"$a<b$", "\xEE\x80\x80" "a&lt;b" "\xEE\x80\x82"}, // the formula markers
        {"x $$y$$ z", "x \xEE\x80\x81" "y" "\xEE\x80\x82 z"},
    };
    for (const auto& c : cases) {
        const auto blocks = convert(c.markdown);
        // ASSERT, because the next lines index the first block.
        ASSERT_EQ(blocks.size(), 1u) << c.markdown;
        EXPECT_EQ(blocks[0].kind, PdfBlockKind::paragraph);
        EXPECT_EQ(blocks[0].markup, c.markup) << c.markdown;
    }
}

TEST(PdfMarkdownConverterTest, BlocksCarryStructure)
{
    // One document yields nine blocks: a heading, three list items, a quote, code, a table, a rule
    // and a formula. Containers produce no block of their own; they show only as depths and
    // markers.
    const auto blocks = convert("# T\n\n"
                                "- [x] done\n- [ ] open\n  1. deep\n\n"
                                "> quoted `<tt>`\n\n"
                                "```js\nlet a = 1;\n\nb();\n```\n\n"
                                "| a | b |\n|:-:|--:|\n| 1 | 2 |\n\n"
                                "---\n\n$$\nx^2\n$$\n");
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(blocks[0].kind, PdfBlockKind::heading);
    // A checked box replaces the bullet as the marker, and an open one does the same below.
    EXPECT_EQ(blocks[1].marker, "\u2611");
    EXPECT_EQ(blocks[1].listDepth, 1);
    // Tight because no blank line separates the items.
    EXPECT_TRUE(blocks[1].tight);
    EXPECT_EQ(blocks[2].marker, "\u2610");
    EXPECT_EQ(blocks[3].marker, "1.");
    // Depth starts at 1 for the outermost list, so the item nested under "open" has 2.
    EXPECT_EQ(blocks[3].listDepth, 2);
    EXPECT_EQ(blocks[4].quoteDepth, 1);
    // Inside the code span the tag is escaped, so it prints as text and does not act as markup.
    EXPECT_NE(blocks[4].markup.find("&lt;tt&gt;"), std::string::npos);
    EXPECT_EQ(blocks[5].kind, PdfBlockKind::code);
    EXPECT_EQ(blocks[5].language, "js");
    // The blank line inside the fence is kept, but the newline before the closing fence adds no
    // empty line.
    EXPECT_EQ(blocks[5].codeLines, (std::vector<std::string>{"let a = 1;", "", "b();"}));
    ASSERT_EQ(blocks[6].kind, PdfBlockKind::table);
    // The header is simply row 0; the delimiter row yields only the alignments, ":-:" for centre
    // and "--:" for right.
    EXPECT_EQ(blocks[6].rows, (std::vector<std::vector<std::string>>{{"a", "b"}, {"1", "2"}}));
    EXPECT_EQ(blocks[6].align, (std::vector<vesko::pdf::PdfCellAlign>{
                                   vesko::pdf::PdfCellAlign::center, vesko::pdf::PdfCellAlign::right}));
    EXPECT_EQ(blocks[7].kind, PdfBlockKind::rule);
    EXPECT_EQ(blocks[8].kind, PdfBlockKind::displayMath);
    EXPECT_EQ(blocks[8].markup, "\xEE\x80\x81" "x^2" "\xEE\x80\x82");
}

TEST(PdfMarkdownConverterTest, LinksLeadToAddressesAndHeadings)
{
    struct Case {
        const char* markdown;
        const char* uri;
        const char* heading; // the anchor of the heading the link jumps to
    };
    // Anchors follow position, so "Set up" is heading-2. Both "#set-up" and "#Set%20Up" find it,
    // which takes percent-decoding and a match that ignores case and treats space and hyphen
    // alike. A link to a missing heading stays in the list with both targets empty.
    const Case cases[] = {
        {"[a](https://example.org/p?q=1&r=2)", "https://example.org/p?q=1&r=2", ""},
        {"<https://x.y/z>", "https://x.y/z", ""},
        {"[a](<http://x.y/a b>)", "http://x.y/a b", ""},
        {"<me@example.com>", "mailto:me@example.com", ""},
        {"[a](MAILTO:me@example.com)", "MAILTO:me@example.com", ""},
        {"[a](#set-up)", "", "heading-2"},
        {"[a](#Set%20Up)", "", "heading-2"},
        {"[a](#intro-介绍)", "", "heading-1"},
        {"[a](#missing)", "", ""},
    };
    for (const auto& c : cases) {
        // The two headings come first, which puts the link under test in block 2.
        auto blocks = convert(std::string("# Intro 介绍\n\n## Set up\n\n") + c.markdown + "\n");
        PdfLinks::resolveHeadings(blocks);
        ASSERT_EQ(blocks.size(), 3u) << c.markdown;
        EXPECT_EQ(blocks[0].anchor, "heading-1");
        ASSERT_EQ(blocks[2].links.size(), 1u) << c.markdown;
        EXPECT_EQ(blocks[2].links[0].uri, c.uri) << c.markdown;
        EXPECT_EQ(blocks[2].links[0].destination, c.heading) << c.markdown;
    }
    // Addresses only the application opens, and links in table cells and captions, stay text.
    for (const char* text : {"[a](notes/b.md)", "[a](vesko://note/1)", "| [a](https://x.y) |\n|---|",
                             "![[a](https://x.y)](pic.png)"}) {
        for (const auto& block : convert(text)) {
            EXPECT_TRUE(block.links.empty()) << text;
        }
    }
}

TEST(PdfMarkdownConverterTest, HeadingsAreNumberedFromTheTopLevelUsed)
{
    // Level two is the highest used, so A is "1" and not "0.1". D raises the first count to 2 and
    // restarts those below it; E skips a level, which is filled with 0 to give "2.0.1".
    const auto blocks = convert("## A\n### B\n### C\n## D\n#### E\n", true);
    std::vector<std::string> numbers;
    for (const auto& b : blocks) numbers.push_back(b.number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.0.1"}));
    EXPECT_EQ(convert("# A\n", false)[0].number, "");
}

TEST(PdfMarkdownConverterTest, CodeInsideContainersLosesTheContainerPrefix)
{
    // The "> " is part of the quote and not of the code, so "> one" must come out as "one".
    const auto blocks = convert("> ```\n> one\n> two\n> ```\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].codeLines, (std::vector<std::string>{"one", "two"}));
}

// An HTML comment is the writer's note to self and leaves no trace; other raw HTML, and a
// comment that never closes, is shown as its source in a code box.
TEST(PdfMarkdownConverterTest, HtmlCommentsLeaveNoTrace)
{
    // "p:markup" for a paragraph (with its list marker, if any), "code:line|line" for code.
    const auto shown = [](const std::vector<PdfBlock>& blocks) {
        std::string out;
        for (const auto& b : blocks) {
            out += out.empty() ? "" : " / ";
            if (b.kind == PdfBlockKind::code) {
                out += "code:";
                for (std::size_t i = 0; i < b.codeLines.size(); ++i) {
                    // An empty code line shows as two bars in a row, as in "<!-- note||b".
                    out += (i ? "|" : "") + b.codeLines[i];
                }
            } else {
                out += "p:" + b.marker + b.markup;
            }
        }
        return out;
    };
    struct Case {
        const char* markdown;
        const char* blocks;
    };
    // Removing a comment between words leaves one space, not two. A list item holding only a
    // comment keeps its bullet. Comments at the start of a raw HTML line are cut and the rest is
    // shown as code, but a comment inside a div stays, as part of that block's source.
    const Case cases[] = {
        {"a\n\n<!-- note to self -->\n\nb", "p:a / p:b"},
        {"<!--\nnote\nto self\n-->\nb", "p:b"},
        {"   <!-->\nb", "p:b"},
        {"a <!-- note --> b", "p:a b"},
        {"a <!-- no\nte -->b", "p:a b"},
        {"<!-- note --> <!-- more --> <i>x</i> y", "code:<i>x</i> y"},
        {"<!-- note\n\nb", "code:<!-- note||b"},
        {"- <!-- note -->\n- b\n\n> <!-- note -->\n> c", "p:\u2022 / p:\u2022b / p:c"},
        {"<div>\n<!-- note -->\n</div>", "code:<div>|<!-- note -->|</div>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(convert(c.markdown)), c.blocks) << c.markdown;
    }
}

TEST_F(ConverterRootTest, PicturesResolveInsideTheDocumentsRootOnly)
{
    PdfMarkdownConverter converter(m_root, false);
    // The temporary directory may be reached through a symbolic link, so the expected paths are
    // built from the canonical root.
    const auto canonical = std::filesystem::weakly_canonical(m_root);
    struct Case {
        const char* address;
        std::filesystem::path expected;
    };
    // An empty path means no picture. A short address must match both the leading digits and the
    // extension: "0123456789ab" finds the .png, but with .jpg it finds nothing. "%20" is decoded
    // to reach "a b.png".
    const Case cases[] = {
        {"vesko://assets/0123456789ab.png",
         canonical / "assets" / "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.png"},
        {"vesko://assets/plain.png", canonical / "assets" / "plain.png"},
        // The content store the editor writes to.
        {"vesko://assets/fedcba987654.jpg",
         canonical / "uploads" / "fe" / "dc" / "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210.jpg"},
        {"vesko://assets/../outside-secret.png", {}},
        {"vesko://assets/0123456789ab.jpg", {}},
        {"notes/pics/a%20b.png", canonical / "notes" / "pics" / "a b.png"},
        {"../outside-secret.png", {}},
        {"/etc/passwd", {}},
        {"https://example.com/a.png", {}},
        {"notes/pics/missing.png", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(converter.resolveImage(c.address), c.expected) << c.address;
    }
    // A picture in the middle of a sentence splits the paragraph into text, image and text, and
    // the space after the picture is dropped.
    const auto blocks = converter.convert("Text ![pic](vesko://assets/plain.png) after");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].kind, PdfBlockKind::image);
    EXPECT_EQ(blocks[1].imagePath, (canonical / "assets" / "plain.png").string());
    EXPECT_EQ(blocks[2].markup, "after");
}
