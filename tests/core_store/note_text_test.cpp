/*
 * Tables of small Markdown notes check how a title, a plain summary and a search excerpt with
 * marked hits are derived from the text. The summary and excerpt tables first derive the title
 * from the same content and pass it on, so a change to the title rule can make their rows fail as
 * well. The last test covers the substring search on its own, where the needle must be folded
 * before it is compared.
 */
#include "store/note_text.h"
#include "store/search_functions.h"

#include <gtest/gtest.h>

namespace vesko::store {
namespace {

struct TitleCase {
    const char* name;
    std::string content;
    std::string title;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would not be shown by its name.
void PrintTo(const TitleCase& row, std::ostream* out)
{
    *out << row.name;
}

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, DerivesTheEditorsTitle)
{
    EXPECT_EQ(NoteText::deriveTitle(GetParam().content), GetParam().title);
}

// A heading wins over earlier plain lines, but `#tag` without a blank is no heading and does not
// serve as a title either, which leaves the placeholder. Fifty characters stay whole; with
// fifty-one, the first fifty are kept and "..." is added. Only the marks are removed from
// `[link](x)`, so the target stays and gives "linkx".
INSTANTIATE_TEST_SUITE_P(
    Table, TitleRule,
    ::testing::Values(
        TitleCase{"empty_text", "", "无标题文档"},
        TitleCase{"heading_then_body", "# Word\n\nbody text", "Word"},
        TitleCase{"bold_line_after_empty_line", "\n**bold words**\nmore", "bold words"},
        TitleCase{"hash_lines_that_are_no_headings", "#tag\n#another", "无标题文档"},
        TitleCase{"heading_anywhere_wins", "plain first\n## Later heading  ", "Later heading"},
        TitleCase{"chinese_heading", "# 我的笔记\n内容", "我的笔记"},
        TitleCase{"fifty_one_characters", std::string(51, 'x'), std::string(50, 'x') + "..."},
        TitleCase{"fifty_characters", std::string(50, 'y'), std::string(50, 'y')},
        TitleCase{"marks_removed", "- [link](x) `code`", "linkx code"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
    const char* name;
    std::string content;
    std::string summary;
};

void PrintTo(const SummaryCase& row, std::ostream* out)
{
    *out << row.name;
}

class SummaryRule : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryRule, IsPlainTextWithoutTheTitleLine)
{
    const std::string& content = GetParam().content;
    EXPECT_EQ(NoteText::summary(content, NoteText::deriveTitle(content)), GetParam().summary);
}

// Unlike a title, a summary drops link targets. The fence lines go together with their language
// word while the code between them stays. Underscores are removed around a word, as in `_here_`,
// but kept inside `my_var`.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaryRule,
    ::testing::Values(
        SummaryCase{"inline_marks", "# Title\n\nSome **bold** and `code` text",
                    "Some bold and code text"},
        SummaryCase{"lists_and_tasks", "# T\n- item one\n- [x] done\n1. first",
                    "item one done first"},
        SummaryCase{"links_and_images", "# T\n[site](http://x) ![pic](a.png)", "site pic"},
        SummaryCase{"quote_and_fence", "# T\n> quoted\n```cpp\nint x;\n```", "quoted int x;"},
        SummaryCase{"front_matter_skipped", "---\na: 1\n---\n# T\nbody", "body"},
        SummaryCase{"snake_case_kept", "# T\nuse my_var _here_", "use my_var here"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SummaryRule, IsCutAtTheSummaryLength)
{
    const std::string content = "# T\n" + std::string(500, 'a');
    // The size counts bytes, which equal characters here because the text is ASCII. The body of
    // 500 must stay longer than the summary length for this to test the cut.
    EXPECT_EQ(NoteText::summary(content, "T").size(),
              static_cast<std::size_t>(NoteText::kSummaryLength));
}

// Excerpts mark hits with `<b>`, so the same tag written in a note must not come through
// unchanged; the words between the tags are kept.
TEST(SummaryRule, LiteralMarksInTheTextAreNotSearchMarks)
{
    const std::string summary = NoteText::summary("# T\nsee <b>this</b>", "T");
    EXPECT_EQ(summary.find("<b>"), std::string::npos);
    EXPECT_EQ(summary.find("</b>"), std::string::npos);
    EXPECT_NE(summary.find("this"), std::string::npos);
}

struct ExcerptCase {
    const char* name;
    std::string content;
    std::vector<std::string> terms;
    std::string excerpt;
};

void PrintTo(const ExcerptCase& row, std::ostream* out)
{
    *out << row.name;
}

class SearchExcerpt : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(SearchExcerpt, MarksEveryHit)
{
    const std::string& content = GetParam().content;
    EXPECT_EQ(NoteText::searchSummary(content, NoteText::deriveTitle(content), GetParam().terms),
              GetParam().excerpt);
}

// "abc" and "cde" share the letter c in "abcdef", so their ranges join into one mark around
// "abcde". The title line is normally left out, yet a hit found only there is still shown. A
// literal tag beside a hit gets a zero-width space after its `<`, which keeps it apart from real
// marks.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchExcerpt,
    ::testing::Values(
        ExcerptCase{"english_any_case",
                    "# T\nHello World and world",
                    {"world"},
                    "Hello <b>World</b> and <b>world</b>"},
        ExcerptCase{"chinese_two_characters",
                    "# 标题\n今天学习中文搜索功能",
                    {"中文"},
                    "今天学习<b>中文</b>搜索功能"},
        ExcerptCase{"overlapping_terms_merge", "# T\nabcdef", {"abc", "cde"}, "<b>abcde</b>f"},
        ExcerptCase{"hit_only_in_title_line", "one line only", {"line"}, "one <b>line</b> only"},
        ExcerptCase{"literal_mark_beside_hit",
                    "# T\nx <b>y</b> needle",
                    {"needle"},
                    "x <\u200Bb>y<\u200B/b> <b>needle</b>"},
        ExcerptCase{"no_hit_gives_summary", "# T\nbody", {"zzz"}, "body"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchExcerptWindow, StartsNearAHitFarIntoTheText)
{
    // The needle comes after 300 letters and a blank, so an excerpt that starts at the beginning
    // of the body could miss it. The leading ellipsis shows that text was skipped.
    const std::string content = "# T\n" + std::string(300, 'a') + " needle";
    const std::string excerpt = NoteText::searchSummary(content, "T", {"needle"});
    EXPECT_EQ(excerpt.rfind("…", 0), 0u);
    EXPECT_NE(excerpt.find("<b>needle</b>"), std::string::npos);
}

TEST(SearchFunctions, ContainsFoldsCaseOfEveryScript)
{
    // The needle is folded here and the text is passed as it is, so `contains` has to deal with
    // the case of the text itself.
    const auto contains = [](std::string_view text, std::string_view needle) {
        return SearchFunctions::contains(text, SearchFunctions::foldNeedle(needle));
    };
    EXPECT_TRUE(contains("The Quick fox", "quick"));
    // The repeated first letter gives several false starts before the match at the very end; the
    // row with only a's has the same false starts and no match.
    EXPECT_TRUE(contains("aaaaAb", "AB"));
    EXPECT_TRUE(contains("今天学习中文", "中文"));
    // An empty needle is found in any text.
    EXPECT_TRUE(contains("x", ""));
    EXPECT_FALSE(contains("quic", "quick"));
    EXPECT_FALSE(contains("aaaaaaaa", "ab"));
    // The percent sign and the underscore are ordinary characters here, not wildcards.
    EXPECT_FALSE(contains("%_", "a%"));
    EXPECT_TRUE(contains("Το ΓΆΜΜΑ εδώ", "γάμμα"));
    EXPECT_TRUE(contains("Το γάμμα εδώ", "ΓΆΜΜΑ"));
    EXPECT_TRUE(contains("Über alles", "üb"));
    EXPECT_TRUE(contains("ПРИВЕТ мир", "привет"));
    // The Kelvin sign takes three bytes in UTF-8 and the k it folds to takes one, so a match
    // cannot rely on equal byte lengths.
    EXPECT_TRUE(contains("20 \u212A", "k"));         // the Kelvin sign folds to k
    EXPECT_TRUE(contains("ſtraße", "STR"));           // long s folds to s
    EXPECT_FALSE(contains("Übel", "üba"));
    // The byte C3 alone is only the first half of the two-byte "ü".
    EXPECT_FALSE(contains("\xC3", "ü"));              // a cut sequence is not a letter
}

} // namespace
} // namespace vesko::store
