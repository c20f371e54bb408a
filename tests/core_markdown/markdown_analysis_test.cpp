// The highlight analysis through a buffer: the FlatBuffers result, its ranges, the limits of
// the shared buffer, and cursor context and parent range over the kept analysis.

#include "markdown/highlight_result_writer.h"
#include "markdown/markdown_analyzer.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown_test_support.h"
#include "schema/md_highlight_generated.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace markdown_test;
using namespace vesko::markdown;
namespace fbs = md_highlight_fbs;

namespace {

// A buffer with a guard zone behind the capacity the analysis is given.
class GuardedBuffer final {
public:
    // Bytes behind the capacity that belong to the vector, so a write past the limit lands in
    // owned memory and is seen by guardIntact() instead of corrupting the heap. A stray write of
    // 0xA5 itself, or one more than 256 bytes past the capacity, goes unnoticed.
    static constexpr std::size_t kGuard = 256;
    // The guard also keeps the vector non-empty for a capacity of 0, so data() is still a real
    // pointer and a test of that case doesn't turn into a test of a null buffer.
    explicit GuardedBuffer(std::size_t capacity) : m_capacity(capacity), m_bytes(capacity + kGuard, 0xA5) {}

    std::uint8_t* data() { return m_bytes.data(); }
    // The limit to hand to the analysis, which is 256 less than what is allocated. Passing the
    // size of m_bytes instead would make the guard part of the permitted range.
    std::size_t capacity() const { return m_capacity; }
    // Looks only at the bytes from m_capacity on; whatever lies before them may have changed, even
    // when the analysis answered 0.
    bool guardIntact() const
    {
        return std::all_of(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_capacity), m_bytes.end(),
                           [](std::uint8_t b) { return b == 0xA5; });
    }

private:
    std::size_t m_capacity;
    std::vector<std::uint8_t> m_bytes;
};

// Gives the root only when size is positive and the whole buffer passes the FlatBuffers verifier,
// otherwise null. Tests assert on the pointer first, as reading an unverified buffer could follow
// offsets out of it. The root points into data and is valid only while those bytes stay in place
// and unchanged.
const fbs::FbsMdHighlightResult* verified(const std::uint8_t* data, std::int32_t size)
{
    // The last two arguments limit the nesting depth of tables and their number. The number is
    // raised far above the library's default of one million, so that a result with very many
    // ranges isn't refused merely for its count.
    flatbuffers::Verifier verifier(data, static_cast<std::size_t>(size), 16, 1u << 30);
    if (size <= 0 || !fbs::VerifyFbsMdHighlightResultBuffer(verifier)) {
        return nullptr;
    }
    return fbs::GetFbsMdHighlightResult(data);
}

// Holds the result together with the bytes it lives in. Moving an Analysis keeps root valid, since
// a moved vector hands over its storage; a copy would have a root that still points into the bytes
// of the source.
struct Analysis {
    std::vector<std::uint8_t> bytes;
    // Null when the analysis answered 0 or less, or when the verifier refused the bytes.
    const fbs::FbsMdHighlightResult* root = nullptr;
};

// Runs one analysis into a private buffer as large as the shared one, cuts the bytes down to the
// size reported and verifies exactly those. The defaults place a caret at offset 0. The analyzer
// keeps its analysis afterwards, so tests can go on to ask it for cursor contexts and parent
// ranges of the same text.
Analysis analyse(MarkdownAnalyzer& analyzer, std::u16string_view text, std::uint32_t selStart = 0,
                 std::uint32_t selEnd = 0)
{
    Analysis analysis;
    analysis.bytes.resize(SharedHighlightBuffer::kCapacity);
    const std::int32_t size = analyzer.analyze(text, selStart, selEnd, analysis.bytes.data(),
                                               analysis.bytes.size());
    // A negative size would become a huge one in the cast, hence the clamp. The cut comes before
    // the root is taken, so the verifier sees no bytes beyond the result and no later resize
    // touches the storage root points into.
    analysis.bytes.resize(static_cast<std::size_t>(std::max(size, 0)));
    analysis.root = verified(analysis.bytes.data(), size);
    return analysis;
}

// "kind,kind,…" of the range that covers offset, or "" when none does.
std::string tagsAt(const fbs::FbsMdHighlightResult& root, std::uint32_t offset)
{
    // Ranges are half-open: for "**b**" the first marker is 0 to 2 and covers offsets 0 and 1,
    // while 2 belongs to the text. As ranges don't overlap, the first match is the only one.
    for (const auto* range : *root.ranges()) {
        if (static_cast<std::uint32_t>(range->start()) <= offset &&
            offset < static_cast<std::uint32_t>(range->end())) {
            std::string tags;
            for (const auto kind : *range->tags()) {
                tags += (tags.empty() ? "" : ",") +
                        std::string(mdNodeTypeName(static_cast<MdNodeType>(kind)));
            }
            return tags;
        }
    }
    return {};
}

// One row of the table below. The name becomes part of the test name, for which GoogleTest accepts
// only letters, digits and underscores, and each name once.
struct RangeCase {
    const char* name;
    const char* markdown;
    const char* needle; // the styled text looked at (UTF-8)
    const char* tags;   // the tags of the range at the needle's first unit
};

class RangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, TagsRunOutermostToInnermost)
{
    const RangeCase& c = GetParam();
    // The search runs on the UTF-16 text because range offsets count UTF-16 units. In the last
    // case the emoji takes two units, so the needle is at 2 + 1 + 2 = 5, not at 4. Only the first
    // occurrence is looked at, so a needle has to be long enough to be unique up to there: "> b"
    // picks the marker of the second quoted line, where ">" alone would find the first.
    const std::u16string text = u16(c.markdown);
    const std::size_t at = text.find(u16(c.needle));
    // Without this a mistyped needle would be looked up at the largest 32-bit offset and show as
    // an empty tag list, which reads like a fault of the analysis.
    ASSERT_NE(at, std::u16string::npos);
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    EXPECT_EQ(tagsAt(*analysis.root, static_cast<std::uint32_t>(at)), c.tags);
}

// Tags are compared as one string, so a missing, extra or reordered level fails. The three dashes
// cases share one text: the opening dashes are a rule, since "Foo" doesn't make the block
// metadata, and the second dashes turn "Foo" into a setext h2. The two metadata cases show the
// counterpart, with "k: v" between the same dashes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RangeTest,
    testing::Values(
        RangeCase{"heading_marker", "## Title", "##", "h2,headingMarker"},
        RangeCase{"strong_in_italic", "*a **b** c*", "b", "paragraph,italic,strong,text"},
        RangeCase{"strong_marker", "**b**", "**", "paragraph,strong,strongMarker"},
        RangeCase{"strike_marker", "~~gone~~", "~~", "paragraph,strikethrough,strikethroughMarker"},
        RangeCase{"inline_code", "a `x` b", "`x", "paragraph,code,inlineCodeMarker"},
        RangeCase{"code_content", "```py\nprint()\n```", "print", "codeBlock,codeBlockContent"},
        RangeCase{"code_lang", "```py\nprint()\n```", "py", "codeBlock,codeLang"},
        RangeCase{"quote_marker", "> quoted", ">", "blockQuote,blockquoteMarker"},
        RangeCase{"nested_quote_prefix", "> a\n> b", "> b", "blockQuote,blockquoteMarker"},
        RangeCase{"list_marker", "- item", "-", "list,listItem,listMarker"},
        RangeCase{"task_marker", "- [ ] todo", "[ ]", "list,listItem,taskListMarker"},
        RangeCase{"link_destination", "[t](http://x)", "http", "paragraph,link,linkDestination"},
        RangeCase{"image_marker", "![a](p.png)", "!", "paragraph,image,imageMarker"},
        RangeCase{"inline_math", "x $a+b$ y", "$a", "paragraph,inlineMath,inlineMathMarker"},
        RangeCase{"display_math", "$$\nx\n$$", "$$", "paragraph,displayMath,displayMathMarker"},
        RangeCase{"superscript", "x^2^", "^2", "paragraph,superscript,superscriptMarker"},
        RangeCase{"subscript", "H~2~O", "~2", "paragraph,subscript,subscriptMarker"},
        RangeCase{"footnote_reference", "a[^1]\n\n[^1]: b", "[^1]", "paragraph,footnoteReference"},
        RangeCase{"table_cell", "| a | b |\n|---|---|\n| **c** | d |", "c",
                  "table,tableRow,tableCell,strong,text"},
        RangeCase{"table_head", "| a | b |\n|---|---|\n| c | d |", "a", "table,tableHead,tableCell,text"},
        RangeCase{"metadata", "---\nk: v\n---\n", "k", "metadataBlock,metadataBlockContent"},
        RangeCase{"metadata_marker", "---\nk: v\n---\n", "---", "metadataBlock,metadataBlockMarker"},
        RangeCase{"dashes_then_rule", "---\nFoo\n---\nBar\n", "---", "rule"},
        RangeCase{"dashes_then_setext", "---\nFoo\n---\nBar\n", "Foo", "h2,text"},
        RangeCase{"dashes_then_text", "---\nFoo\n---\nBar\n", "Bar", "paragraph,text"},
        RangeCase{"html_block", "<div>\nx\n</div>", "<div>", "htmlBlock,html"},
        RangeCase{"inline_html", "a <b>x</b>", "<b>", "paragraph,inlineHtml"},
        RangeCase{"heading_attributes", "# T {#id .c}", ".c", "h1,extAttrClass"},
        RangeCase{"rule", "a\n\n***", "***", "rule"},
        RangeCase{"chinese_after_emoji", "😀 **粗体**", "粗", "paragraph,strong,text"}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(AnalysisTest, RangesAreSortedAndDoNotOverlap)
{
    const std::u16string text = u16(readFile(std::string(VESKO_MARKDOWN_TEST_DATA) + "/gfm.md") +
                                    readFile(std::string(VESKO_MARKDOWN_TEST_DATA) + "/lists.md"));
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    // Each range is held against the end of the one before, which proves order and absence of
    // overlap in a single pass. Equal values are fine for neighbours that touch, and gaps are
    // allowed too.
    int previousEnd = 0;
    for (const auto* range : *analysis.root->ranges()) {
        EXPECT_GE(range->start(), previousEnd);
        EXPECT_LT(range->start(), range->end());
        ASSERT_NE(range->tags(), nullptr);
        EXPECT_GT(range->tags()->size(), 0u);
        previousEnd = range->end();
    }
    // With the ranges in order the last end is the largest, so this one check bounds them all.
    EXPECT_LE(previousEnd, static_cast<int>(text.size()));
}

// A heading's range leaves out the "# " before it, the closing " #" and the setext underline. In
// the first one the text starts at 2 and is 8 units long, with two for the emoji, so it ends at
// 10; counting code points would end it at 9 and cut off the last character.
TEST(AnalysisTest, HeadingsCoverTheTextOnlyInUtf16)
{
    const std::u16string text = u16("# 中文 😀 标题 #\n\nSetext 😀\n===\n");
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    ASSERT_EQ(analysis.root->headings()->size(), 2u);
    const auto* first = analysis.root->headings()->Get(0);
    const auto* second = analysis.root->headings()->Get(1);
    EXPECT_EQ(first->level(), 1);
    EXPECT_EQ(text.substr(first->start(), first->end() - first->start()), u16("中文 😀 标题"));
    EXPECT_EQ(second->level(), 1);
    EXPECT_EQ(text.substr(second->start(), second->end() - second->start()), u16("Setext 😀"));
}

// The emoji stands before the reference so that a wrong unit shows: in UTF-16 units "[^注]" covers
// 11 to 15, while an offset in code points would start at 10, inside the emoji.
TEST(AnalysisTest, TaskMarkersAndFootnoteReferencesSpanExactly)
{
    const std::u16string text = u16("- [x] 完成 😀[^注]\n\n[^注]: 内容\n");
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    bool sawTask = false;
    bool sawReference = false;
    for (const auto* range : *analysis.root->ranges()) {
        const auto kinds = range->tags();
        // Tags run from outermost to innermost, so the last one is the kind of the range itself;
        // the ones before it only say what encloses it.
        const auto last = static_cast<MdNodeType>(kinds->Get(kinds->size() - 1));
        const std::u16string piece = text.substr(range->start(), range->end() - range->start());
        if (last == MdNodeType::taskListMarker) {
            sawTask = true;
            EXPECT_EQ(piece, u"[x]");
            ASSERT_NE(range->meta(), nullptr);
            ASSERT_NE(range->meta()->task(), nullptr);
            EXPECT_TRUE(range->meta()->task()->checked());
        }
        if (last == MdNodeType::footnoteReference) {
            sawReference = true;
            EXPECT_EQ(piece, u16("[^注]"));
        }
    }
    // The expectations in the loop run only for matching ranges. Without these flags a result that
    // lacks both kinds would pass.
    EXPECT_TRUE(sawTask);
    EXPECT_TRUE(sawReference);
}

// The language stands on the fence line, outside the content, and has to be reachable from the
// content range through its meta. The count makes sure that the content was found, and as one
// range.
TEST(AnalysisTest, CodeContentCarriesItsLanguage)
{
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, u16("```rust\nfn x() {}\n```\n"));
    ASSERT_NE(analysis.root, nullptr);
    int withLanguage = 0;
    for (const auto* range : *analysis.root->ranges()) {
        const auto kinds = range->tags();
        if (static_cast<MdNodeType>(kinds->Get(kinds->size() - 1)) == MdNodeType::codeBlockContent) {
            ASSERT_NE(range->meta(), nullptr);
            ASSERT_NE(range->meta()->codeBlock(), nullptr);
            EXPECT_EQ(range->meta()->codeBlock()->lang()->str(), "rust");
            ++withLanguage;
        }
    }
    EXPECT_EQ(withLanguage, 1);
}

// A buffer that can't hold even a minimal result gives 0, not a partial result. Each capacity gets
// a fresh buffer, so a damaged guard belongs to the capacity printed with the failure.
TEST(AnalysisTest, TooSmallABufferAnswersZeroAndWritesNothingBeyondIt)
{
    const std::u16string text = u16(std::string(200, '*') + " **a** _b_ `c`\n- x\n");
    for (const std::size_t capacity : {0u, 16u, 100u}) {
        GuardedBuffer buffer(capacity);
        MarkdownAnalyzer analyzer;
        EXPECT_EQ(analyzer.analyze(text, 0, 0, buffer.data(), buffer.capacity()), 0) << capacity;
        EXPECT_TRUE(buffer.guardIntact()) << capacity;
    }
}

TEST(AnalysisTest, BufferProtocolLimits)
{
    MarkdownAnalyzer analyzer;
    std::vector<std::uint8_t> buffer(SharedHighlightBuffer::kCapacity);
    // An odd byte count or more bytes than the buffer holds is refused.
    EXPECT_EQ(analyzer.analyzeBuffer(buffer.data(), buffer.size(), 3, 0, 0), 0);
    // One whole code unit too many, so the length and not a split unit is the reason for the
    // refusal.
    EXPECT_EQ(analyzer.analyzeBuffer(buffer.data(), buffer.size(), buffer.size() + 2, 0, 0), 0);
    // The byte count is a valid one here, which leaves the null pointer as the only reason to
    // answer 0.
    EXPECT_EQ(analyzer.analyzeBuffer(nullptr, buffer.size(), 2, 0, 0), 0);
}

TEST(AnalysisTest, TheLargestTextTheBufferTakesIsAnalysed)
{
    // 1,572,864 code units of mixed content: the whole buffer.
    std::u16string text;
    const std::u16string unit = u16("## 标题\n\n- [ ] item **b** 😀\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    // A unit is 59 code units long, so 26,658 of them fit and make 1,572,822.
    while (text.size() + unit.size() <= SharedHighlightBuffer::kMaxCodeUnits) {
        text += unit;
    }
    // Fills the last 42 code units, so the text ends exactly at the limit and not merely close to
    // it.
    text.append(SharedHighlightBuffer::kMaxCodeUnits - text.size(), u'x');
    ASSERT_EQ(text.size(), 1'572'864u);

    std::uint8_t* shared = SharedHighlightBuffer::data();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shared) % SharedHighlightBuffer::kAlignment, 0u);
    // Text and result share this memory: the analysis reads the UTF-16 from the start of the
    // buffer and leaves its result at the same address. The text is gone from there afterwards, so
    // anything that still needs it must use the local copy.
    std::memcpy(shared, text.data(), text.size() * 2);
    MarkdownAnalyzer analyzer;
    const std::int32_t size = analyzer.analyzeBuffer(shared, SharedHighlightBuffer::kCapacity,
                                                     text.size() * 2, 0, 0);
    ASSERT_GT(size, 0);
    ASSERT_LE(static_cast<std::size_t>(size), SharedHighlightBuffer::kCapacity);
    const auto* root = verified(shared, size);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->success());
    // The hash in the result is the one the analyzer expects in later calls to cursorContext() and
    // parentRange(), so the two must agree.
    EXPECT_EQ(root->contentsHash(), static_cast<std::int64_t>(analyzer.contentsHash()));
    // The text has 26,658 headings, one for each unit. The bound is far lower because a result may
    // carry only the first of them, to leave room for ranges.
    EXPECT_GT(root->headings()->size(), 1000u);
}

// A result too large for the buffer keeps as many ranges as fit: what is left over could not
// hold one more range.
TEST(AnalysisTest, AnOversizedResultFillsTheBuffer)
{
    std::u16string text;
    // A line is 12 code units, so this makes 100,000 task items. The text itself is within the
    // limit; it is the ranges of its markers and code that don't fit.
    while (text.size() < 1'200'000) {
        text += u"- [ ] a `b`\n";
    }
    MarkdownAnalyzer analyzer;
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    const std::int32_t size = analyzer.analyze(text, 0, 0, out.data(), out.size());
    ASSERT_GT(size, 0);
    const auto* root = verified(out.data(), size);
    ASSERT_NE(root, nullptr);
    // Shows that ranges really were left out. If a more compact result ever held them all, this
    // would fail, and the text would have to grow for the test to mean anything.
    EXPECT_LT(root->ranges()->Get(root->ranges()->size() - 1)->end(), static_cast<int>(text.size()));
    // A size beyond the buffer would fail as well, since the unsigned difference would wrap to a
    // huge value.
    EXPECT_LT(out.size() - static_cast<std::size_t>(size), 64u);
}

// More plain ranges than a result could hold: it carries every styled range, to the last one,
// and none of the plain text around them.
TEST(AnalysisTest, TooManyPlainRangesLeaveEveryStyledOne)
{
    std::u16string text;
    for (int k = 0; k < 200'000; ++k) {
        text += k == 100'000 ? u"**a**\n" : u"![\n";
    }
    text += u"**b**";
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    const auto* ranges = analysis.root->ranges();
    ASSERT_GE(ranges->size(), 2u);
    // Two bold spans need a few ranges each, for their markers and content. Twenty leaves room for
    // these but not for the plain lines.
    EXPECT_LT(ranges->size(), 20u);
    // The last range ends with the text, so "**b**" was kept although it comes after all the plain
    // lines; the next check shows that nothing plain was kept before "**a**".
    EXPECT_EQ(ranges->Get(ranges->size() - 1)->end(), static_cast<int>(text.size()));
    EXPECT_EQ(ranges->Get(0)->start(), static_cast<int>(text.find(u"**a**")));
}

// A caret 200,000 levels deep, or 390,000 headings, still give a result: the innermost nodes
// around the caret and the first headings, as many as leave room for the ranges.
TEST(AnalysisTest, HugeContextOrOutlineStillGivesAResult)
{
    // Each half is 600,000 code units, so the text stays within the limit and half its size is the
    // point between the last opening and the first closing emphasis.
    std::u16string deep;
    for (int k = 0; k < 200'000; ++k) {
        deep += u"*a ";
    }
    for (int k = 0; k < 200'000; ++k) {
        deep += u" a*";
    }
    std::u16string headings;
    // Four code units a heading fill the limit exactly, with 393,216 headings.
    while (headings.size() + 4 <= SharedHighlightBuffer::kMaxCodeUnits) {
        headings += u"# a\n";
    }
    MarkdownAnalyzer analyzer;
    const auto caret = static_cast<std::uint32_t>(deep.size() / 2);
    const Analysis nested = analyse(analyzer, deep, caret, caret);
    ASSERT_NE(nested.root, nullptr);
    // The lower bound shows that the context was shortened and not dropped, the upper one that it
    // really was too long to be carried whole.
    ASSERT_GT(nested.root->ancestorTags()->size(), 1000u);
    EXPECT_LT(nested.root->ancestorTags()->size(), 200'000u);
    // Innermost first: the text at the caret, then the emphasis around it.
    EXPECT_EQ(static_cast<MdNodeType>(nested.root->ancestorTags()->Get(0)->tag()), MdNodeType::text);
    EXPECT_EQ(static_cast<MdNodeType>(nested.root->ancestorTags()->Get(1)->tag()), MdNodeType::italic);

    const Analysis outline = analyse(analyzer, headings);
    ASSERT_NE(outline.root, nullptr);
    // Headings and ranges compete for the same buffer; both must be present, so neither may use up
    // all the room. The first heading starts at 2, behind its "# ", which shows that the outline
    // is cut at its end.
    EXPECT_GT(outline.root->headings()->size(), 50'000u);
    EXPECT_GT(outline.root->ranges()->size(), 0u);
    EXPECT_EQ(outline.root->headings()->Get(0)->start(), 2);
}

// A node nested deeper than 65,535 levels keeps every level in its tags, outermost first.
TEST(AnalysisTest, TagsOfNestingDeeperThanSixteenBits)
{
    // Above 65,535, so a level held in 16 bits would wrap: 70,000 would become 4,464 and the tag
    // list would come out short.
    constexpr std::uint32_t kDepth = 70'000;
    MarkdownDocument document;
    document.textLength = 1;
    // Builds the tree by hand, without the parser: 70,000 quotes, each the only child of the one
    // before, and a text node at the end. Nodes are in document order, a parent before its child.
    // All of them cover 0 to 1, and as each subtree runs to the end of the chain, subtreeEnd is
    // one past the last node for every one.
    for (std::uint32_t i = 0; i <= kDepth; ++i) {
        MdNode node;
        node.start = 0;
        node.end = 1;
        node.parent = i == 0 ? kNoNode : i - 1;
        node.subtreeEnd = kDepth + 1;
        node.kind = i == kDepth ? MdNodeType::text : MdNodeType::blockQuote;
        document.nodes.push_back(node);
    }
    document.roots.push_back(0);
    HighlightResultWriter writer;
    std::vector<std::uint8_t> out(1 << 20);
    const std::size_t size = writer.write(document, {}, 7, out.data(), out.size());
    const auto* root = verified(out.data(), static_cast<std::int32_t>(size));
    ASSERT_NE(root, nullptr);
    // Only the single character at the bottom needs styling, so the whole chain collapses into one
    // range whose tags list all 70,001 levels.
    ASSERT_EQ(root->ranges()->size(), 1u);
    const auto* tags = root->ranges()->Get(0)->tags();
    ASSERT_EQ(tags->size(), kDepth + 1);
    EXPECT_EQ(static_cast<MdNodeType>(tags->Get(0)), MdNodeType::blockQuote);
    EXPECT_EQ(static_cast<MdNodeType>(tags->Get(kDepth - 1)), MdNodeType::blockQuote);
    EXPECT_EQ(static_cast<MdNodeType>(tags->Get(kDepth)), MdNodeType::text);
}

// Random texts built from Markdown fragments: every result is well-formed, fits, names only
// known kinds, and nothing is written past the capacity.
TEST(AnalysisTest, RandomTextsGiveWellFormedResults)
{
    static const char* const kPieces[] = {
        "# ", "## ", "> ", "- ", "1. ", "* ", "+ ", "[ ] ", "[x] ", "```", "~~~", "    ", "\t",
        "\n", "\n\n", "**", "*", "_", "__", "~~", "~", "^", "`", "``", "$", "$$", "[", "]", "(",
        ")", "![", "](", "<", ">", "<div>", "</div>", "<b>", "|", "|---|", ":--", "---", "===",
        "[^1]", "[^1]: ", "{#a .b c=d}", "\\", "&amp;", "http://x.y", "www.a.b", "a@b.c", "中文",
        "😀", "word", " ", "  \n", "\r\n", ": "};
    // A fixed seed gives the same texts on every run, so a failure can be repeated. Another call
    // to random() in the loop, or a changed piece list, changes the texts that follow.
    std::mt19937 random(20240611);
    // One analyzer for all rounds, so anything left over from an earlier text would get its chance
    // to spoil a later result.
    MarkdownAnalyzer analyzer;
    for (int round = 0; round < 400; ++round) {
        std::string markdown;
        const int count = 1 + static_cast<int>(random() % 80);
        for (int k = 0; k < count; ++k) {
            markdown += kPieces[random() % std::size(kPieces)];
        }
        const std::u16string text = u16(markdown);
        // The remainder goes up to text.size() + 1, so a selection can lie one past the end of the
        // text, and its start can come after its end. The analysis has to cope with both.
        const auto selStart = static_cast<std::uint32_t>(random() % (text.size() + 2));
        const auto selEnd = static_cast<std::uint32_t>(random() % (text.size() + 2));
        for (const std::size_t capacity : {std::size_t{64}, std::size_t{1024}, std::size_t{1 << 16}}) {
            GuardedBuffer buffer(capacity);
            const std::int32_t size =
                analyzer.analyze(text, selStart, selEnd, buffer.data(), buffer.capacity());
            ASSERT_TRUE(buffer.guardIntact()) << markdown;
            ASSERT_LE(static_cast<std::size_t>(std::max(size, 0)), capacity);
            // Too small a buffer is a legitimate reason for 0, and there is nothing to verify
            // then. The guard has been checked by this point, as it must hold for refused results
            // too.
            if (size == 0) {
                continue;
            }
            const auto* root = verified(buffer.data(), size);
            ASSERT_NE(root, nullptr) << markdown;
            int previousEnd = 0;
            for (const auto* range : *root->ranges()) {
                ASSERT_GE(range->start(), previousEnd) << markdown;
                ASSERT_LT(range->start(), range->end()) << markdown;
                ASSERT_LE(range->end(), static_cast<int>(text.size())) << markdown;
                for (const auto kind : *range->tags()) {
                    ASSERT_LE(static_cast<int>(kind), 65);
                }
                previousEnd = range->end();
            }
            for (const auto* tag : *root->ancestorTags()) {
                ASSERT_LE(static_cast<int>(tag->tag()), 65);
                // An enclosing node may be empty, unlike a range, which must cover at least one
                // unit.
                ASSERT_LE(tag->start(), tag->end());
            }
        }
    }
}

// Turns a context into pairs of kind and covered text, in the order of the context, so tests can
// compare words instead of offsets. The text must be the one the context was asked for; with
// another, the offsets cut out the wrong pieces.
std::vector<std::pair<MdNodeType, std::u16string>> describe(std::u16string_view text,
                                                              const CursorContext& context)
{
    std::vector<std::pair<MdNodeType, std::u16string>> out;
    for (const AstTag& tag : context.ancestorTags) {
        out.emplace_back(tag.tag, std::u16string(text.substr(tag.start, tag.end - tag.start)));
    }
    return out;
}

TEST(SyntaxContextTest, CursorContextListsEnclosingNodesInnermostFirst)
{
    const std::u16string text = u16("Some **bold 词** here\n\n- [ ] task\n");
    MarkdownAnalyzer analyzer;
    const Analysis analysis = analyse(analyzer, text);
    ASSERT_NE(analysis.root, nullptr);
    const std::uint64_t hash = analyzer.contentsHash();
    // Offset 9 is before the "l" of "bold". The strong node runs from 5 to 15 and includes its
    // markers, while the text node inside it doesn't.
    const auto inStrong = describe(text, analyzer.cursorContext(hash, 9, 9));
    ASSERT_EQ(inStrong.size(), 3u);
    EXPECT_EQ(inStrong[0].first, MdNodeType::text);
    EXPECT_EQ(inStrong[1], std::make_pair(MdNodeType::strong, u16("**bold 词**")));
    EXPECT_EQ(inStrong[2].first, MdNodeType::paragraph);

    // Anywhere in a task item the context names its marker, with the checked state.
    const auto taskOffset = static_cast<std::uint32_t>(text.find(u"task"));
    // The caret is in the middle of "task", outside the marker. The marker is therefore in the
    // list without enclosing the caret, and is looked up by kind, not by its place in the order.
    const CursorContext task = analyzer.cursorContext(hash, taskOffset + 2, taskOffset + 2);
    const auto marker = std::find_if(task.ancestorTags.begin(), task.ancestorTags.end(),
                                     [](const AstTag& t) { return t.tag == MdNodeType::taskListMarker; });
    ASSERT_NE(marker, task.ancestorTags.end());
    EXPECT_EQ(text.substr(marker->start, marker->end - marker->start), u"[ ]");
    ASSERT_TRUE(marker->meta && marker->meta->task);
    EXPECT_FALSE(marker->meta->task->checked);
}

// A caret deep in a nesting gets the innermost nodes, as many as an analysis carries for it.
TEST(SyntaxContextTest, ADeepCaretGetsTheInnermostNodesAsAnAnalysisCarries)
{
    // Taken from the writer itself, so the test follows when the share of the buffer given to
    // ancestors changes. The nesting is 100 levels deeper, which forces a cut.
    const std::size_t limit = HighlightResultWriter::maxAncestors(SharedHighlightBuffer::kCapacity);
    const std::size_t depth = limit + 100;
    std::u16string text;
    for (std::size_t i = 0; i < depth; ++i) text += u"*a ";
    const auto middle = static_cast<std::uint32_t>(text.size());
    for (std::size_t i = 0; i < depth; ++i) text += u" a*";
    MarkdownAnalyzer analyzer;
    ASSERT_NE(analyse(analyzer, text).root, nullptr);
    // The analysis was made with its caret at 0, so this answer has to be worked out from the kept
    // analysis and can't be the context found along with it.
    const CursorContext context = analyzer.cursorContext(analyzer.contentsHash(), middle - 1, middle - 1);
    ASSERT_EQ(context.ancestorTags.size(), limit);
    EXPECT_EQ(context.ancestorTags[0].tag, MdNodeType::text);
    EXPECT_EQ(context.ancestorTags[1].tag, MdNodeType::italic);
    // The innermost emphasis opens with the last "*a ", three units before the middle. Together
    // with the exact count this shows that the outer levels were dropped.
    EXPECT_EQ(context.ancestorTags[1].start, middle - 3);
}

TEST(SyntaxContextTest, AStaleHashGivesNoContextAndNoParentRange)
{
    MarkdownAnalyzer analyzer;
    (void)analyse(analyzer, u"first text");
    const std::uint64_t old = analyzer.contentsHash();
    (void)analyse(analyzer, u"second text");
    EXPECT_NE(analyzer.contentsHash(), old);
    EXPECT_TRUE(analyzer.cursorContext(old, 0, 0).ancestorTags.empty());
    EXPECT_TRUE(analyzer.cursorContext(0, 0, 0).ancestorTags.empty());
    // An outdated hash is answered in two ways: cursorContext() returns an empty context, while
    // parentRange() throws, so callers of the latter must be ready to catch.
    EXPECT_THROW((void)analyzer.parentRange(old, 0, 0), StaleContentError);
    // The counterpart with the current hash: offset 0 does have a context, so the empty answers
    // above are due to the hash.
    EXPECT_FALSE(analyzer.cursorContext(analyzer.contentsHash(), 0, 0).ancestorTags.empty());
}

TEST(SyntaxContextTest, ContextAtTheAnalysedCaretFollowsTheLatestText)
{
    // The same caret in texts of different shapes, and selections around it: each answer is
    // that of the text analysed last, whatever was asked before.
    const std::u16string first = u16("**bold words**\n");
    const std::u16string second = u16("> quoted *words*\n");
    MarkdownAnalyzer analyzer;
    (void)analyse(analyzer, first, 9, 9);
    const std::uint64_t firstHash = analyzer.contentsHash();
    // "bold words" is 2 to 12 and "words" is 7 to 12. The wider step is asked for before the
    // narrower one, so neither answer may depend on the other having been given first.
    EXPECT_EQ(analyzer.parentRange(firstHash, 7, 12), (SelectionRange{2, 12}));
    EXPECT_EQ(analyzer.parentRange(firstHash, 9, 9), (SelectionRange{7, 12}));
    EXPECT_EQ(describe(first, analyzer.cursorContext(firstHash, 9, 9))[1],
              std::make_pair(MdNodeType::strong, u16("**bold words**")));

    (void)analyse(analyzer, second, 9, 9);
    const std::uint64_t hash = analyzer.contentsHash();
    const auto inQuote = describe(second, analyzer.cursorContext(hash, 9, 9));
    ASSERT_EQ(inQuote.size(), 4u);
    EXPECT_EQ(inQuote[1], std::make_pair(MdNodeType::italic, u16("*words*")));
    EXPECT_EQ(inQuote[3].first, MdNodeType::blockQuote);
    EXPECT_EQ(analyzer.parentRange(hash, 12, 12), (SelectionRange{10, 15}));
    // The selection 9 to 16 is exactly "*words*". A node that just covers the selection counts as
    // enclosing it, and the text inside, being shorter, drops out.
    EXPECT_EQ(describe(second, analyzer.cursorContext(hash, 9, 16)).front().first,
              MdNodeType::italic);
    // The same question again after others in between must give the same answer, so a remembered
    // position may speed up a lookup but not change its result.
    EXPECT_EQ(describe(second, analyzer.cursorContext(hash, 9, 9)), inQuote);
}

TEST(SyntaxContextTest, ParentRangeWalksOutwardWordStrongParagraphDocument)
{
    const std::u16string text = u16("Intro line\n\nSome **bold 中文 word** here\n");
    MarkdownAnalyzer analyzer;
    (void)analyse(analyzer, text);
    const std::uint64_t hash = analyzer.contentsHash();
    const auto caret = static_cast<std::uint32_t>(text.find(u"word") + 1);
    std::vector<std::u16string> steps;
    // Starts as a caret at 28, inside "word". Each answer is fed back as the next selection: 27 to
    // 31, 19 to 31, 17 to 33, 12 to 38 and in the end the whole text, 0 to 39.
    SelectionRange range{static_cast<std::int32_t>(caret), static_cast<std::int32_t>(caret)};
    // The bound ends the walk if a step fails to grow the range; normally the break at the whole
    // document comes first.
    for (int k = 0; k < 6; ++k) {
        range = analyzer.parentRange(hash, static_cast<std::uint32_t>(range.base),
                                     static_cast<std::uint32_t>(range.extent));
        steps.push_back(text.substr(range.base, range.extent - range.base));
        if (range.base == 0 && range.extent == static_cast<std::int32_t>(text.size())) {
            break;
        }
    }
    // Guards the indexes 0 to 3 used below. The last step is checked through back(), so further
    // steps between paragraph and document would be accepted.
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0], u"word");
    EXPECT_EQ(steps[1], u16("bold 中文 word"));
    EXPECT_EQ(steps[2], u16("**bold 中文 word**"));
    EXPECT_EQ(steps[3], u16("Some **bold 中文 word** here"));
    EXPECT_EQ(steps.back(), text);
    // A backwards selection is treated like a forward one.
    EXPECT_EQ(analyzer.parentRange(hash, caret + 2, caret - 1),
              analyzer.parentRange(hash, caret - 1, caret + 2));
}

} // namespace
