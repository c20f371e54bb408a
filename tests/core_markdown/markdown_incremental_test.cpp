// The incremental analysis against a full one: after every edit the kept analyzer, which
// re-scans only around the edit, must give the same syntax tree and the same result bytes
// as a fresh analyzer given the whole text.

#include "markdown/markdown_analyzer.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace markdown_test;
using namespace vesko::markdown;

namespace {

// Every field of a document, one record per line, so that a difference names its place.
std::vector<std::string> records(const MarkdownDocument& document)
{
    std::vector<std::string> lines;
    std::ostringstream out;
    const auto flush = [&] {
        lines.push_back(out.str());
        out.str({});
    };
    out << "length " << document.textLength;
    flush();
    for (std::size_t i = 0; i < document.nodes.size(); ++i) {
        const MdNode& node = document.nodes[i];
        out << "node " << i << ' ' << mdNodeTypeName(node.kind) << " [" << node.start << ','
            << node.end << ") parent " << node.parent << " subtree " << node.subtreeEnd
            << " meta " << node.meta << " flags " << int(node.flags);
        flush();
    }
    for (const std::uint32_t root : document.roots) {
        out << "root " << root;
        flush();
    }
    for (const LinePrefix& prefix : document.prefixes) {
        out << "prefix [" << prefix.start << ',' << prefix.end << ") owner " << prefix.owner
            << " marker [" << prefix.markerStart << ',' << prefix.markerEnd << ')';
        flush();
    }
    for (const HeadingSpan& heading : document.headings) {
        out << "heading " << heading.level << " [" << heading.start << ',' << heading.end << ')';
        flush();
    }
    for (const std::string& language : document.languages) {
        out << "language " << language;
        flush();
    }
    return lines;
}

struct Edit {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::u16string inserted;
};

std::u16string applied(std::u16string text, const Edit& edit)
{
    text.replace(std::min(edit.at, text.size()), edit.removed, edit.inserted);
    return text;
}

class Differential {
public:
    // A small capacity makes the writer cut its walk short, as a huge note does.
    explicit Differential(std::size_t capacity = SharedHighlightBuffer::kCapacity)
        : m_kept(capacity), m_fresh(capacity)
    {}

    // Analyses text with the kept analyzer and with a fresh one; any difference fails.
    void check(const std::u16string& text, const std::string& context)
    {
        const auto selection = static_cast<std::uint32_t>(text.size() / 2);
        const std::int32_t keptSize = m_analyzer.analyze(text, selection, selection, m_kept.data(), m_kept.size());
        MarkdownAnalyzer fresh;
        const std::int32_t freshSize = fresh.analyze(text, selection, selection, m_fresh.data(), m_fresh.size());
        if (m_analyzer.lastScannedUnits() < text.size()) {
            ++m_incremental;
        }
        const std::vector<std::string> kept = records(m_analyzer.document());
        const std::vector<std::string> full = records(fresh.document());
        std::size_t i = 0;
        while (i < kept.size() && i < full.size() && kept[i] == full[i]) {
            ++i;
        }
        ASSERT_TRUE(i == kept.size() && i == full.size())
            << context << "\ntext: \"" << escaped(text) << "\"\nfirst difference, incremental: "
            << (i < kept.size() ? kept[i] : "<none>") << "\n                        full: "
            << (i < full.size() ? full[i] : "<none>");
        ASSERT_EQ(keptSize, freshSize) << context;
        ASSERT_EQ(0, std::memcmp(m_kept.data(), m_fresh.data(), static_cast<std::size_t>(keptSize)))
            << context << "\ntext: \"" << escaped(text) << '"';
    }

    [[nodiscard]] int incrementalCount() const { return m_incremental; }
    [[nodiscard]] const MarkdownAnalyzer& analyzer() const { return m_analyzer; }

private:
    MarkdownAnalyzer m_analyzer;
    std::vector<std::uint8_t> m_kept;
    std::vector<std::uint8_t> m_fresh;
    int m_incremental = 0;
};

struct EditCase {
    const char* name;
    const char* before; // UTF-8
    const char* anchor; // the edit starts at its first occurrence ("" = the text end)
    std::size_t removed;
    const char* inserted;
};

void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

class IncrementalEditTest : public testing::TestWithParam<EditCase> {};

// Blocks around the edited one, so that there is something to keep on both sides.
const char* const kSurroundBefore = "# Top\n\nfirst paragraph with *words*\n\n- a\n- b\n\n";
const char* const kSurroundAfter = "\n\nlast paragraph [link][ref]\n\n> quoted\n\n[ref]: /x\n";

TEST_P(IncrementalEditTest, MatchesFullAnalysis)
{
    const EditCase& c = GetParam();
    const std::u16string before = u16(std::string(kSurroundBefore) + c.before + kSurroundAfter);
    const std::u16string anchor = u16(c.anchor);
    const std::size_t head = u16(kSurroundBefore).size();
    const std::size_t at = anchor.empty() ? head + u16(c.before).size()
                                          : before.find(anchor, head);
    ASSERT_NE(at, std::u16string::npos);
    Differential differential;
    differential.check(before, "before");
    const std::u16string after = applied(before, {at, c.removed, u16(c.inserted)});
    differential.check(after, "after the edit");
    // And back again.
    differential.check(before, "after undoing it");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, IncrementalEditTest,
    testing::Values(
        EditCase{"type_in_paragraph", "some text here", "text", 0, "x"},
        EditCase{"blank_line_splits_paragraph", "one\ntwo", "two", 0, "\n"},
        EditCase{"remove_blank_line_joins", "one\n\ntwo", "\ntwo", 1, ""},
        EditCase{"open_fence_swallows_rest", "text", "text", 0, "```\n"},
        EditCase{"close_fence_removed", "```py\ncode\n```\n\nafter", "```\n\nafter", 3, ""},
        EditCase{"type_inside_fence", "```py\ncode\n\nmore\n```", "more", 0, "# not a heading "},
        EditCase{"change_fence_language", "```py\ncode\n```", "py", 2, "rust"},
        EditCase{"add_fence_language", "```\ncode\n```", "\ncode", 0, "js"},
        EditCase{"tilde_fence", "~~~\na\n~~~", "a", 0, "~~~\n"},
        EditCase{"setext_underline_added", "Title\nbody", "body", 4, "==="},
        EditCase{"setext_underline_removed", "Title\n---\n", "---", 3, "x"},
        EditCase{"dash_line_after_paragraph", "para\n", "", 0, "---\n"},
        EditCase{"list_item_added", "- one\n- two", "- two", 0, "- new\n"},
        EditCase{"list_becomes_loose", "- one\n- two", "- two", 0, "\n"},
        EditCase{"ordered_list_renumbered", "1. a\n2. b", "2.", 1, "7"},
        EditCase{"task_checked", "- [ ] todo\n- [ ] other", "[ ] other", 3, "[x]"},
        EditCase{"nested_list_indent", "- a\n- b", "- b", 0, "  "},
        EditCase{"table_delimiter_added", "| a | b |\n", "", 0, "| - | - |\n| 1 | 2 |"},
        EditCase{"table_cell_typed", "| a | b |\n| - | - |\n| 1 | 2 |", "2 |", 0, "3"},
        EditCase{"table_delimiter_broken", "| a | b |\n| - | - |\n| 1 | 2 |", "| - |", 2, "x"},
        EditCase{"definition_added", "see [it][d]", "", 0, "\n\n[d]: /u"},
        EditCase{"definition_label_changed", "[ref2]: /y\n\nsee [ref2]", "ref2]:", 4, "zz"},
        EditCase{"definition_removed_uses_elsewhere", "[other]: /z", "[other]", 1, ""},
        EditCase{"quote_lazy_continuation", "> quote\nlazy", "lazy", 0, "> "},
        EditCase{"quote_ended_by_blank", "> quote\n> more", "> more", 0, "\n"},
        EditCase{"indented_code", "text\n\n    code", "    code", 4, ""},
        EditCase{"html_block_opened", "para", "para", 0, "<div>\n"},
        EditCase{"html_block_closed", "<!--\nnote", "note", 0, "-->\n"},
        EditCase{"footnote_definition", "text[^1]", "", 0, "\n\n[^1]: note"},
        EditCase{"atx_heading_level", "## Head", "##", 0, "#"},
        EditCase{"heading_to_text", "## Head", "## ", 3, ""},
        EditCase{"display_math", "$$\nx\n$$", "x", 0, "$$\n"},
        EditCase{"crlf_lines", "a\r\n\r\nb\r\nc", "c", 0, "d\r\n"},
        EditCase{"insert_between_cr_and_lf", "a\r\n\r\nb", "\nb", 0, "x"},
        EditCase{"delete_across_blocks", "one\n\n- two\n\n```\nthree", "\n\n- two", 9, ""},
        EditCase{"byte_order_mark_mid_text", "a\n\nb", "b", 0, "\xEF\xBB\xBF"},
        EditCase{"emphasis_across_lines", "*one\ntwo*", "two", 0, "**"},
        EditCase{"edit_at_text_end", "tail", "", 0, " more"},
        EditCase{"type_in_open_fence", "```\none\ntwo\nthree", "two", 0, "x"},
        EditCase{"line_break_in_open_fence", "```\none\ntwo\nthree", "wo", 0, "\n"},
        EditCase{"open_fence_closed_by_typing", "```\none\ntwo\nthree", "two", 0, "```\n"},
        EditCase{"closing_fence_typed_at_line_end", "~~~\none\n~~\nthree", "\nthree", 0, "~"},
        EditCase{"short_fence_does_not_close", "````\none\ntwo\nthree", "two", 0, "```\n"},
        EditCase{"closing_fence_indented", "```\none\ntwo\nthree", "two", 0, "   ```"},
        EditCase{"fence_line_changed_to_content", "```\na\n```\nb\n", "```\nb", 1, "x"},
        EditCase{"indented_fence_strips_first_line", "  ```\n x\ny\n", "x", 0, " "},
        EditCase{"open_fence_last_line_end", "```\none\ntwo", "", 0, "\n"},
        EditCase{"open_fence_first_line", "```\none\ntwo\n", "one", 0, "z"},
        EditCase{"cr_before_lf_in_fence", "```\none\ntwo\n", "\ntwo", 0, "\r"},
        EditCase{"lf_after_cr_in_fence", "```\r\none\rtwo\r", "two", 0, "\n"},
        EditCase{"item_marker_removed_lazy", "- a\n- b\n- c\n- d\n- e", "- c", 2, ""},
        EditCase{"item_made_nested", "- a\n- b\n- c\n- d", "- c", 0, "  "},
        EditCase{"item_became_rule", "- a\n- b\n- c\n- d", "- c", 3, "***"},
        EditCase{"item_bullet_changed", "- a\n- b\n- c\n- d", "- c", 1, "*"},
        EditCase{"item_fence_opened", "- a\n- b\n- c\n- d", "c\n", 0, "```"},
        EditCase{"item_fence_line_break", "- a\n- b\n- c\n- d", "c\n", 0, "\n```"},
        EditCase{"item_setext_underline", "- a\n- b\n- c\n- d", "\n- d", 0, "\n  ---"},
        EditCase{"item_html_block", "- a\n- b\n- c\n- d", "c\n", 0, "<div>"},
        EditCase{"item_quote", "- a\n- b\n- c\n- d", "c\n", 0, "\n  > q"},
        EditCase{"item_table", "- a\n- b\n- c|x\n- d", "\n- d", 0, "\n  |-|-|"},
        EditCase{"item_indented_code", "- a\n- b\n- c\n- d", "c\n", 1, "\n\n      code\n"},
        EditCase{"item_ordered_lazy", "1. a\n2. b\n3. c\n4. d", "3.", 0, "x\n"},
        EditCase{"item_emptied", "- a\n- b\n- c\n- d", "c\n", 1, ""},
        EditCase{"item_lazy_line_typed", "- a\n- b\n- c\n- d", "- c", 0, "lazy\n"},
        EditCase{"item_task_typed", "- a\n- b\n- c\n- d", "c\n", 0, "[ ] "},
        EditCase{"item_definition", "- a\n- b\n- c\n- d", "c\n", 1, "[ref]: /q"},
        EditCase{"item_blank_line", "- a\n- b\n- c\n- d", "c\n", 1, "\n"},
        EditCase{"item_crlf", "- a\r\n- b\r\n- c\r\n- d", "c", 0, "\r\nx"},
        EditCase{"fence_after_heading_in_fence", "# H\n\n```\na\nb\n```\n\n## K", "b", 0, "c"},
        // One line inside a long paragraph: what stays inside it and what reaches beyond.
        EditCase{"quote_line_typed", "> one\n> two words\n> three", "words", 0, "x"},
        EditCase{"quote_line_shortened", "> one\n> two words\n> three", "wo words", 7, ""},
        EditCase{"lazy_quote_line_typed", "> one\ntwo words\n> three", "words", 0, "x"},
        EditCase{"paragraph_line_becomes_heading", "one\ntwo\nthree", "two", 0, "# "},
        EditCase{"paragraph_line_becomes_item", "> one\n> 1 words\n> three", " words", 0, "."},
        EditCase{"trailing_spaces_make_break", "one\ntwo words\nthree", "\nthree", 0, "  "},
        EditCase{"trailing_spaces_removed", "one\ntwo words  \nthree", "  \nthree", 2, ""},
        EditCase{"backslash_at_line_end", "one\ntwo words\nthree", "\nthree", 0, "\\"},
        EditCase{"www_autolink_typed", "one\ntwo words\nthree", "words", 0, "www.example.com "},
        EditCase{"www_typed_at_line_end", "one\ntwo words\nthree", "\nthree", 0, " www."},
        EditCase{"www_link_typed_at_line_end", "one\ntwo words\nthree", "\nthree", 0,
                 " www.a.io"},
        EditCase{"www_autolink_edited", "one\ntwo www.example.com\nthree", "ample", 0, "x"},
        EditCase{"url_autolink_typed", "one\ntwo words\nthree", "words", 0, "http://x.io "},
        EditCase{"email_typed", "one\ntwo words\nthree", "words", 0, "me@x.io "},
        EditCase{"entity_typed", "one\ntwo words\nthree", "words", 0, "&amp; "},
        EditCase{"emphasis_closed_on_line", "*one\ntwo words\nthree", "words", 0, "x* "},
        EditCase{"typed_inside_code_span", "one `code\nspans words\nlines` end", "words", 0, "x"},
        EditCase{"typed_inside_emphasis", "one *emph\nspans words\nlines* end", "words", 0, "x"},
        EditCase{"typed_inside_strike", "one ~~gone\nspans words\nlines~~ end", "words", 0, "x"},
        EditCase{"typed_inside_math", "one $math\nspans words\nlines$ end", "words", 0, "x"},
        EditCase{"typed_inside_link_text", "one [link\nspans words\nlines](/u) end", "words", 0,
                 "x"},
        EditCase{"typed_inside_link_title", "one [a](/u \"title\nspans words\nlines\") end",
                 "words", 0, "x"},
        EditCase{"typed_inside_raw_html", "one <span\nclass=x words\ny=z> end", "words", 0, "x"},
        EditCase{"html_attribute_made_valid", "<a\nfoo 9bar\nz=\"1\">", "9bar", 1, ""},
        EditCase{"html_attribute_made_invalid", "<a\nfoo bar\nz=\"1\">", "bar", 0, "9"},
        EditCase{"reference_label_made_to_match", "[foo bar qux]: /u\n\n[foo\nbaz\nqux] x",
                 "baz", 3, "bar"},
        EditCase{"reference_label_made_to_miss", "[foo bar qux]: /u\n\n[foo\nbar\nqux] x",
                 "bar\n", 3, "baz"},
        EditCase{"destination_made_valid", "[a](\nu rl\n) end", " rl", 1, ""},
        EditCase{"destination_made_invalid", "[a](\nurl\n) end", "rl", 0, " "},
        EditCase{"attribute_block_across_lines", "`c`{.a\nkey words\n} end", "words", 0, "x"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Edits at the very start, where a leading metadata block may appear or go.
TEST(IncrementalAnalysis, LeadingMetadataBlockComesAndGoes)
{
    Differential differential;
    std::u16string text = u16("---\ntitle: x\n\ntags: y\n\n- a\n");
    differential.check(text, "no closing line");
    text += u16("---\n");
    differential.check(text, "closing line added at the end");
    text = u16("---\ntitle: x\n---\n\nbody\n\nmore");
    differential.check(text, "metadata");
    text.insert(text.find(u"more"), u"x");
    differential.check(text, "edit below the metadata");
    text.insert(5, u"y");
    differential.check(text, "edit inside it");
    text.erase(0, 1);
    differential.check(text, "opening line broken");
    text.insert(0, u"\xFEFF");
    differential.check(text, "byte order mark");
}

// A long note whose middle is typed into re-scans only a few blocks, and stays exact.
TEST(IncrementalAnalysis, TypingInALongNoteScansAroundTheEdit)
{
    std::string note;
    for (int i = 0; i < 200; ++i) {
        note += "## Section " + std::to_string(i) + "\n\n- [ ] item with **bold** and `code`\n"
                "- [x] done [link](x)\n\nA paragraph of words.\n\n";
    }
    std::u16string text = u16(note);
    Differential differential;
    differential.check(text, "whole note");
    const std::size_t middle = text.find(u"Section 100");
    for (int i = 0; i < 5; ++i) {
        text.insert(middle + 8 + static_cast<std::size_t>(i), u"x");
        differential.check(text, "typed " + std::to_string(i));
        EXPECT_LT(differential.analyzer().lastScannedUnits(), 200u);
    }
    text.erase(middle, 1);
    differential.check(text, "deleted");
    EXPECT_LT(differential.analyzer().lastScannedUnits(), 200u);
}

// Every kind of block.
const std::vector<std::string> kMixedBlocks = {
        "# Heading *one*\n",
        "Setext\n===\n",
        "plain paragraph with **strong**, `code`, $x^2$ and ~~gone~~\n",
        "- item\n- [ ] task\n  - nested\n",
        "1. first\n2. second\n",
        "> quote\n> > nested quote\nlazy line\n",
        "```python\nprint('x')\n\nmore\n```\n",
        "~~~\ntilde fence\n~~~\n",
        "    indented code\n",
        "| a | b |\n| --- | :-: |\n| 1 | 2 |\n",
        "[ref]: https://example.org \"title\"\n",
        "use [ref] and [text][ref] and [^n]\n",
        "[^n]: footnote text\n",
        "<div>\nhtml block\n</div>\n",
        "<!-- comment\nstill -->\n",
        "$$\ndisplay math\n$$\n",
        "---\n",
        "Term\n: definition\n",
        "text {.class #id key=value}\n",
};

// Lines that, with no blank line between them, make long lists and quotes, with fences that
// stay open to the end of the note.
const std::vector<std::string> kLinesWithoutBlanks = {
    "- item with *emphasis*\n", "- [ ] task\n", "  - nested item\n", "  continued line\n",
    "1. ordered\n", "> quoted line\n", "> > deeper quote\n", "> - quoted item\n",
    "```\n", "~~~ text\n", "code line with `tick`\n", "plain line\n",
};

// Fences of several kinds and indentations, open ones among them, with lines that close
// some and not others.
const std::vector<std::string> kFenceLines = {
    "```\n", "  ```js\n", "~~~~\n", "code line\n", "   indented code\n", "\tcode after a tab\n",
    "``` not closing\n", "- item\n", "> quote\n", "plain\n", "\n", "````\n", "<div>\n",
};

// Paragraphs and quotes of several lines: plain prose, and constructs that span lines.
const std::vector<std::string> kParagraphBlocks = {
    "plain line of words\nanother line of words\nthird line here\n",
    "> quoted words here\n> more quoted words\n> still quoted\n",
    "lazy words after a quote\n",
    "line with `code\nspanning words\nlines` done\n",
    "line with *emphasis\nspanning words\nlines* done\n",
    "line with $math\nspanning words\nlines$ done\n",
    "line with [link\nspanning words\nlines](/u) done\n",
    "line with <span\nclass=x words\ny=z> done\n",
    "words www.example.com here\n",
    "hard break line  \nnext line\\\nafter escape\n",
    "- item line\n  continued words\n",
};

// What is typed into paragraphs: words (most often), every character that reaches beyond
// its line, autolink text, breaks.
const std::vector<std::u16string> kParagraphInsertions = {
    u"x", u"y", u"z", u"e", u"word ", u"more words", u" and ", u"www.b.io", u"s www.c.io",
    u"x", u"y", u"z", u"e", u"word ", u"more words", u" and ", u" ", u"  ", u"\n", u"\n\n", u"\\", u"`", u"*", u"_", u"~", u"~~", u"[", u"]",
    u"!", u"<", u">", u"$", u"^", u"|", u"(", u")", u"&", u":", u"@", u"\"", u"'", u"{", u"}",
    u"www.", u"www.a.io ", u"http://a.io ", u"1. ", u"# ", u"- ", u"---", u"===", u"9", u"\r\n",
    u"](/v)", u"<b x=1>", u"[ref]", u"[ref]: /v\n",
};

// Mostly words, with now and then a character that reaches beyond its line.
const std::vector<std::u16string> kProseInsertions = {
    u"x", u"y", u"word ", u"more words", u" and ", u"www.b.io", u"s www.c.io", u" www.", u"x",
    u"word ", u"e", u"z", u"*", u"`", u"$", u"  ", u"\\", u"\n", u"<", u"[", u"1. ", u"@",
};

// Lines of top-level lists and what can break into them, without blank lines.
const std::vector<std::string> kListLines = {
    "- item *one*\n", "- [ ] task\n", "  - nested\n", "  continued\n", "lazy line\n",
    "* star item\n", "1. ordered\n", "2) paren\n", "- ```\n", "  code\n", "- > quoted\n",
    "-\n", "  ---\n", "- | a |\n  | - |\n", "    indented\n", "- <div>\n", "- # heading\n",
};

const std::vector<std::u16string> kInsertions = {
        u"x", u" ", u"\n", u"\n\n", u"```", u"```\n", u"- ", u"> ", u"# ", u"|", u"| - |",
        u"---", u"===", u"*", u"**", u"`", u"[", u"]", u"](u)", u"[ref]: /v\n", u"    ",
        u"\t", u"<div>", u"-->", u"$$", u"1. ", u"\r\n", u"[^n]", u"\xD83D\xDE00",
        u"~~~", u"  ```\n", u"````", u"\r", u"\n    ", u"<!--\n", u"\n> ", u"\n- ", u"\n---\n",
        u"\n===", u"| a |\n| - |\n",
};

// What is typed into lists: markers, indentation, lazy lines, underlines, blank lines, but no
// fence at the margin, which would turn the rest of the note into code.
const std::vector<std::u16string> kListInsertions = {
    u"x", u" ", u"\n", u"\n\n", u"- ", u"* ", u"1. ", u"> ", u"  ", u"    ", u"\t", u"\n- ",
    u"\n  - ", u"\n  ---", u"\n===", u"---", u"|", u"\n  | - |", u"`", u"*", u"[ ] ",
    u"[ref]: /v\n", u"<div>", u"\r\n", u"lazy ", u"# ", u"\n- ```", u"\n    ```",
};

// Random edits with a fixed seed over a note made of the given blocks, with a blank line
// after two in three of them when blankLines is set. Returns how many went the incremental way.
int runRandomEdits(const std::vector<std::string>& blocks, bool blankLines, int blockCount,
                    std::size_t capacity, int steps, int minIncremental,
                    const std::vector<std::u16string>& insertions = kInsertions,
                    std::uint32_t seed = 20261216)
{
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::string note;
    for (int i = 0; i < blockCount; ++i) {
        note += blocks[pick(blocks.size())];
        if (blankLines && pick(3) != 0) {
            note += "\n";
        }
    }
    std::u16string text = u16(note);
    Differential differential(capacity);
    differential.check(text, "initial note");
    for (int step = 0; step < steps; ++step) {
        Edit edit;
        if (pick(3) == 0) {
            // At a line start, where blocks begin and end.
            std::size_t lineStart = text.rfind(u'\n', pick(text.size() + 1));
            edit.at = lineStart == std::u16string::npos ? 0 : lineStart + 1;
        } else {
            edit.at = pick(text.size() + 1);
        }
        edit.removed = pick(4) == 0 ? pick(12) : 0;
        if (edit.removed == 0 || pick(2) == 0) {
            edit.inserted = insertions[pick(insertions.size())];
        }
        text = applied(text, edit);
        differential.check(text, "step " + std::to_string(step) + " at " + std::to_string(edit.at));
        if (testing::Test::HasFatalFailure()) {
            return differential.incrementalCount();
        }
    }
    // The edits did go the incremental way, not only the full one.
    EXPECT_GT(differential.incrementalCount(), minIncremental);
    return differential.incrementalCount();
}

TEST(IncrementalAnalysis, RandomEditsMatchFullAnalysis)
{
    runRandomEdits(kMixedBlocks, true, 40, SharedHighlightBuffer::kCapacity, 600, 300);
}

// Long lists and quotes without blank lines, and fences left open to the end.
TEST(IncrementalAnalysis, RandomEditsInListsQuotesAndOpenFencesMatchFullAnalysis)
{
    runRandomEdits(kLinesWithoutBlanks, false, 120, SharedHighlightBuffer::kCapacity, 600, 300);
}

TEST(IncrementalAnalysis, RandomEditsInAndAroundFencesMatchFullAnalysis)
{
    runRandomEdits(kFenceLines, false, 120, SharedHighlightBuffer::kCapacity, 600, 300);
}

TEST(IncrementalAnalysis, RandomEditsInListsWithoutBlankLinesMatchFullAnalysis)
{
    runRandomEdits(kListLines, false, 120, SharedHighlightBuffer::kCapacity, 600, 300,
                   kListInsertions);
    // Short runs on fresh notes, before the edits have worn the lists away.
    for (std::uint32_t seed = 1; seed <= 40 && !HasFatalFailure(); ++seed) {
        runRandomEdits(kListLines, false, 60, SharedHighlightBuffer::kCapacity, 40, 5,
                       kListInsertions, seed);
    }
}

// Long paragraphs and quotes, with and without constructs spanning their lines.
TEST(IncrementalAnalysis, RandomEditsInLongParagraphsMatchFullAnalysis)
{
    runRandomEdits(kParagraphBlocks, true, 60, SharedHighlightBuffer::kCapacity, 600, 300,
                   kParagraphInsertions);
    // Long paragraphs and quotes of prose, without brackets or raw HTML in them at first.
    const std::vector<std::string> withoutOpeners = {
        kParagraphBlocks[0], kParagraphBlocks[1], kParagraphBlocks[2], kParagraphBlocks[4],
        kParagraphBlocks[8], kParagraphBlocks[0], kParagraphBlocks[1]};
    int incremental = 0;
    for (std::uint32_t seed = 1; seed <= 40 && !HasFatalFailure(); ++seed) {
        incremental += runRandomEdits(withoutOpeners, false, 30, SharedHighlightBuffer::kCapacity,
                                      40, -1, kProseInsertions, seed);
    }
    EXPECT_GT(incremental, 200);
}

// Typing in a line of a long quote without blank lines reads that line, not the quote; so
// does typing in a long plain paragraph.
TEST(IncrementalAnalysis, TypingInALongParagraphScansTheEditedLine)
{
    for (const char* line : {"> a quoted line of words\n", "a plain line of words\n"}) {
        std::string note = "# Title\n\n";
        for (int i = 0; i < 400; ++i) {
            note += line;
        }
        note += "\nafter\n";
        std::u16string text = u16(note);
        Differential differential;
        differential.check(text, "whole note");
        const std::size_t middle = text.find(u"line of", text.size() / 2);
        for (const char16_t* typed : {u"y", u"www.a.io ", u"z"}) {
            text.insert(middle + 2, typed);
            differential.check(text, "typed " + escaped(typed));
            EXPECT_LT(differential.analyzer().lastScannedUnits(), 40u) << escaped(typed);
        }
        text.insert(middle + 2, u"*");
        differential.check(text, "a star");
        text.erase(middle + 2, 1);
        differential.check(text, "no star");
        text.erase(middle + 2, 3);
        differential.check(text, "erased");
    }
}

// Typing in an item of a long list reads a few items, not the list.
TEST(IncrementalAnalysis, TypingInALongListScansAFewItems)
{
    std::string note = "Intro\n\n";
    for (int i = 0; i < 400; ++i) {
        note += "- item " + std::to_string(i) + " with *words*\n";
    }
    std::u16string text = u16(note);
    Differential differential;
    differential.check(text, "whole note");
    const std::size_t middle = text.find(u"item 200 ");
    for (int i = 0; i < 3; ++i) {
        text.insert(middle + 5, u"y");
        differential.check(text, "typed " + std::to_string(i));
        EXPECT_LT(differential.analyzer().lastScannedUnits(), 120u);
    }
    text.erase(middle - 2, 2);
    differential.check(text, "marker removed");
    text.insert(middle - 2, u"- ");
    differential.check(text, "marker back");
}

// Items typed at the end of a note that ends in a list, and taken back.
TEST(IncrementalAnalysis, TypingAtTheEndOfAListMatchesFullAnalysis)
{
    Differential differential;
    std::u16string text = u16("para\n\n- a\n- b\n- c");
    differential.check(text, "start");
    for (const char16_t* typed : {u"d", u"\n", u"- e", u"\n", u"  - f", u"\n", u"\n", u"g",
                                  u"\n---", u"\n```", u"\r\n", u"> q", u"\n* h"}) {
        text += typed;
        differential.check(text, "typed \"" + escaped(typed) + '"');
    }
    while (text.size() > 12) {
        text.pop_back();
        differential.check(text, "erased to " + std::to_string(text.size()));
    }
}

// Typing in a long fence that is never closed reads the edited line, not the rest of the note.
TEST(IncrementalAnalysis, TypingInAnOpenFenceScansTheEditedLine)
{
    std::string note = "# Title\n\n```\n";
    for (int i = 0; i < 400; ++i) {
        note += "line " + std::to_string(i) + " of code\n";
    }
    std::u16string text = u16(note);
    Differential differential;
    differential.check(text, "whole note");
    const std::size_t middle = text.find(u"line 200 ");
    for (int i = 0; i < 3; ++i) {
        text.insert(middle + 5, u"y");
        differential.check(text, "typed " + std::to_string(i));
        EXPECT_LT(differential.analyzer().lastScannedUnits(), 40u);
    }
    text.insert(middle, u"```\n");
    differential.check(text, "closed");
    text.erase(middle, 4);
    differential.check(text, "open again");
}

// At the end of a note that ends inside an open fence, line breaks typed and taken back.
TEST(IncrementalAnalysis, TypingAtTheEndOfAnOpenFenceMatchesFullAnalysis)
{
    Differential differential;
    std::u16string text = u16("para\n\n```js\n  ab");
    differential.check(text, "start");
    for (const char16_t* typed : {u"c", u"\n", u"\n", u"x", u" ", u"\r\n", u"\r", u"~~~"}) {
        text += typed;
        differential.check(text, "typed \"" + escaped(typed) + '"');
    }
    while (text.size() > 12) {
        text.pop_back();
        differential.check(text, "erased to " + std::to_string(text.size()));
    }
}

// The same where the result holds only the start of the ranges (the writer cuts its walk).
TEST(IncrementalAnalysis, RandomEditsMatchFullAnalysisWhenTheResultIsCut)
{
    runRandomEdits(kMixedBlocks, true, 400, 2000, 300, 150);
}

} // namespace
