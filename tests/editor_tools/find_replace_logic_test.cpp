// The find and replace engine: patterns from the find form, matches with their context, and
// replacements with escapes and group references.

#include "editor_tools/find/find_replace_format_error.h"
#include "editor_tools/find/find_replace_list_model.h"
#include "editor_tools/find/find_replace_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

using mirt::editor_tools::FindReplaceFormatError;
using mirt::editor_tools::FindReplaceListModel;
using mirt::editor_tools::FindReplaceLogic;
using mirt::editor_tools::FindReplaceSearchConfig;
using mirt::editor_tools::MatchResult;

namespace {

// Defaults to a case-sensitive literal search, so a test spells out only the options it is about.
// An invalid expression leaves here as a FindReplaceFormatError.
QList<MatchResult> search(const QString& text, const QString& query, bool regex = false,
                          bool word = false, bool ignoreCase = false)
{
    return FindReplaceLogic::performTextSearch(
        text, FindReplaceSearchConfig{.query = query,
                                      .ignoreCase = ignoreCase,
                                      .matchWordBoundary = word,
                                      .useRegex = regex});
}

// Reduces matches to their start offsets, which count UTF-16 units as QString positions do.
QList<int> starts(const QList<MatchResult>& matches)
{
    QList<int> out;
    for (const MatchResult& m : matches)
        out.append(m.start);
    return out;
}

struct SearchCase {
    // Also becomes the GoogleTest name of the row, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    QString text;
    QString query;
    bool regex;
    bool word;
    bool ignoreCase;
    QList<int> starts;
};

class FindSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindSearchTable, FindsTheseMatchStarts)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(starts(search(c.text, c.query, c.regex, c.word, c.ignoreCase)), c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindSearchTable,
    ::testing::Values(
        SearchCase{"literal_dot_is_itself", u"a.b axb"_qs, u"a.b"_qs, false, false, false, {0}},
        SearchCase{"regex_dot_is_any", u"a.b axb a\nb"_qs, u"a.b"_qs, true, false, false, {0, 4}},
        SearchCase{"dash_and_slash_stay", u"x-y/z"_qs, u"-y/"_qs, false, false, false, {1}},
        SearchCase{"whole_word", u"cat concat cat_ cat."_qs, u"cat"_qs, false, true, false,
                   {0, 16}},
        SearchCase{"whole_word_chinese_finds_nothing", u"我的猫 猫咪"_qs, u"猫"_qs, false, true,
                   false, {}},
        SearchCase{"whole_word_ignored_with_regex", u"concat"_qs, u"cat"_qs, true, true, false,
                   {3}},
        SearchCase{"caret_is_multiline", u"#a\n#b\nc#"_qs, u"^#"_qs, true, false, false, {0, 3}},
        SearchCase{"ignore_case", u"Cat cAT dog"_qs, u"cat"_qs, false, false, true, {0, 4}},
        SearchCase{"case_sensitive", u"Cat cat"_qs, u"cat"_qs, false, false, false, {4}},
        SearchCase{"spaces_are_a_query", u"a  b"_qs, u" "_qs, false, false, false, {1, 2}},
        SearchCase{"empty_query", u"abc"_qs, QString(), false, false, false, {}},
        SearchCase{"empty_text", QString(), u"a"_qs, false, false, false, {}},
        // Empty matches up to and including the text end.
        SearchCase{"empty_matches_to_the_end", u"ab"_qs, u"x*"_qs, true, false, false,
                   {0, 1, 2}},
        // After an empty match the next attempt starts one unit on, not at the same place.
        SearchCase{"empty_alternative_first", u"a"_qs, u"|a"_qs, true, false, false, {0, 1}},
        SearchCase{"ideographic_space", u"a\u3000b"_qs, u"\\s"_qs, true, false, false, {1}},
        SearchCase{"dot_stops_at_cr", u"a\rb"_qs, u"a.b"_qs, true, false, false, {}},
        SearchCase{"unicode_escape", u"标中"_qs, u"\\u4e2d"_qs, true, false, false, {1}},
        SearchCase{"negated_empty_class_takes_newline", u"a\nb"_qs, u"a[^]b"_qs, true, false,
                   false, {0}},
        SearchCase{"lone_surrogate_note", u"x"_qs + QChar(0xD800) + u"yx"_qs, u"x"_qs, false,
                   false, false, {0, 3}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(FindReplaceLogicTest, InvalidExpressionsRaise)
{
    // Besides the unclosed group, these are an inline flag, a possessive quantifier and \A.
    // QRegularExpression would accept those three, so a query must be checked against the find
    // form's own dialect and not just compiled.
    for (const QString& query : {u"("_qs, u"(?i)a"_qs, u"a++"_qs, u"\\A"_qs}) {
        EXPECT_THROW((void)search(u"abc"_qs, query, true), FindReplaceFormatError)
            << query.toStdString();
    }
    // The same text is a plain query in literal mode.
    EXPECT_EQ(search(u"f(x)"_qs, u"("_qs).size(), 1);
}

TEST(FindReplaceLogicTest, MatchesCarryTheirTextAndEmptyMatchesNone)
{
    const QList<MatchResult> found = search(u"me@host"_qs, u"\\w+"_qs, true);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].text(), u"host"_qs);
    // The end is exclusive: "host" covers 3 to 7 in a text of seven units.
    EXPECT_EQ(found[1].end, 7);
    const QList<MatchResult> empty = search(u"ab"_qs, u"$"_qs, true);
    ASSERT_EQ(empty.size(), 1);
    // The match of $ lies behind the last character, so a start equal to the text length is valid
    // and must not be used to index the text.
    EXPECT_EQ(empty[0].start, 2);
    EXPECT_TRUE(empty[0].text().isEmpty());
}

TEST(FindReplaceLogicTest, EscapesTheFourteenMetaCharactersOnly)
{
    // Each meta character gets exactly one backslash, the backslash itself included. The dash and
    // slash stay as they are, as neither is special outside a character class.
    EXPECT_EQ(FindReplaceLogic::escapeRegex(u".*+?^${}()|[]\\-/a"_qs),
              u"\\.\\*\\+\\?\\^\\$\\{\\}\\(\\)\\|\\[\\]\\\\-/a"_qs);
    // The word boundaries go around the query after it is escaped; escaping them as well would
    // search for a literal \b.
    EXPECT_EQ(FindReplaceLogic::buildRegexPattern({.query = u"a.b"_qs, .matchWordBoundary = true}),
              u"\\ba\\.b\\b"_qs);
    // With useRegex the query passes through untouched: no escaping, and matchWordBoundary is
    // ignored.
    EXPECT_EQ(FindReplaceLogic::buildRegexPattern(
                  {.query = u"a.b"_qs, .matchWordBoundary = true, .useRegex = true}),
              u"a.b"_qs);
}

struct ContextCase {
    const char* name;
    QString text;
    int start;
    int end;
    QString before;
    QString after;
    // In the rows below a flag is true where the 20 units on that side reach the edge of the text,
    // or where no line break lies on that side. It does not say that the match touches the line's
    // edge: a match at 50 in the first line has lineStart true.
    bool lineStart;
    bool lineEnd;
};

class MatchContextTable : public ::testing::TestWithParam<ContextCase> {};

TEST_P(MatchContextTable, CutsTheContextAtTheWindowOrTheLine)
{
    const ContextCase& c = GetParam();
    const auto context = FindReplaceLogic::extractMatchContext(c.text, c.start, c.end);
    EXPECT_EQ(context.beforeText, c.before);
    EXPECT_EQ(context.afterText, c.after);
    EXPECT_EQ(context.isAtLineStart, c.lineStart);
    EXPECT_EQ(context.isAtLineEnd, c.lineEnd);
    // A search keeps only the range; the row reads the same context from the match, and the
    // same text, without the trimmed white space between them.
    const QList<MatchResult> found = search(c.text, c.text.mid(c.start, c.end - c.start));
    // A literal query may also occur elsewhere in the text, so the match is picked by its start
    // and not taken as the first.
    const auto it = std::find_if(found.cbegin(), found.cend(),
                                 [&](const MatchResult& m) { return m.start == c.start; });
    // A row with an empty range would search for an empty query, which finds nothing, so only
    // extractMatchContext is checked for it.
    if (c.end > c.start) {
        ASSERT_NE(it, found.cend());
        EXPECT_EQ(it->context(), context);
        EXPECT_EQ(it->text(), c.text.mid(c.start, c.end - c.start));
    }
}

// The X stands at 50 with 40 units behind it on its line, so both sides are longer than the window
// of 20.
const QString kLine50 = QString(50, u'a') + u"X"_qs + QString(40, u'b') + u"\n"_qs + QString(30, u'c');
// The X stands at 62, with line breaks at 1 and 123.
const QString kFarBreaks =
    u"a\n"_qs + QString(60, u'b') + u"X"_qs + QString(60, u'c') + u"\nz"_qs;
// The X stands at 32; only five units follow, and no line break.
const QString kLastLine = u"a\n"_qs + QString(30, u'b') + u"X"_qs + QString(5, u'c');
// The X stands at 41, ten units into the line that starts at 31, so the line start cuts the
// context before the window does.
const QString kTwoLines = QString(30, u'a') + u"\n"_qs + QString(10, u'b') + u"X"_qs + QString(30, u'c') + u"\nz"_qs;

// The context stops at the nearer of 20 units and the line break, and is then trimmed. In "  x  y
// " the match at 5 has two spaces, x and two more spaces before it, which gives "x", and only
// spaces after it, which gives an empty text. In "ab\ncd X" the flag for the line start is true
// despite the break at 2, because 20 units back from 6 reach the start of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchContextTable,
    ::testing::Values(
        // No line break before, so no "…" although the line was cut.
        ContextCase{"fifty_into_line_one", kLine50, 50, 51, QString(20, u'a'), QString(20, u'b'),
                    true, false},
        // The context starts at the line start, yet the flag says a line break lies before.
        ContextCase{"ten_into_line_two", kTwoLines, 41, 42, QString(10, u'b'), QString(20, u'c'),
                    false, false},
        ContextCase{"before_a_line_break", u"word\nnext line here that is long enough"_qs, 0, 4,
                    QString(), QString(), true, false},
        ContextCase{"trimmed_edges", u"  x  y  "_qs, 5, 6, u"x"_qs, QString(), true, true},
        ContextCase{"empty_match_at_text_start_before_break", u"\nabc"_qs, 0, 0, QString(),
                    QString(), true, true},
        // The nearest line breaks lie far outside the window: cut at the window, "…" on both
        // sides.
        ContextCase{"breaks_far_outside_the_window", kFarBreaks, 62, 63, QString(20, u'b'),
                    QString(20, u'c'), false, false},
        ContextCase{"last_line_without_break_after", kLastLine, 32, 33, QString(20, u'b'),
                    QString(5, u'c'), false, true},
        ContextCase{"match_ends_the_text", u"ab\ncd X"_qs, 6, 7, u"cd"_qs, QString(), true, true}),
    [](const ::testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

struct UnescapeCase {
    const char* name;
    QString typed;
    QString expected;
};

class ReplaceEscapeTable : public ::testing::TestWithParam<UnescapeCase> {};

// The four are \n, \t, \r and the doubled backslash. Any other backslash stays in the text, also
// one at the very end.
TEST_P(ReplaceEscapeTable, AppliesTheFourEscapes)
{
    EXPECT_EQ(FindReplaceLogic::unescapeReplaceText(GetParam().typed), GetParam().expected);
}

// The text must be read once from left to right. Two backslashes and an n become one backslash and
// an n; replacing \n in a separate pass could turn the second backslash and the n into a line
// break.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceEscapeTable,
    ::testing::Values(UnescapeCase{"line_break", u"a\\nb"_qs, u"a\nb"_qs},
                      UnescapeCase{"tab_and_return", u"\\t\\r"_qs, u"\t\r"_qs},
                      UnescapeCase{"backslash_then_n", u"\\\\n"_qs, u"\\n"_qs},
                      UnescapeCase{"other_escape_kept", u"\\%"_qs, u"\\%"_qs},
                      UnescapeCase{"trailing_backslash", u"a\\"_qs, u"a\\"_qs},
                      UnescapeCase{"empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<UnescapeCase>& info) { return std::string(info.param.name); });

struct GroupCase {
    const char* name;
    QString replacement;
    QString expected;
};

class GroupReferenceTable : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupReferenceTable, ResolvesAgainstMeAtHost)
{
    // Group 1 is "me" and group 2 is "host"; the rows below refer to these and to no further
    // group.
    const QList<MatchResult> found = search(u"me@host"_qs, u"(\\w+)@(\\w+)"_qs, true);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(FindReplaceLogic::resolveReplaceText(GetParam().replacement, found[0]),
              GetParam().expected);
}

// $12 asks for group 12, which does not exist and gives nothing; it is not group 1 followed by a
// 2. $$ is used up as one dollar sign before the digit is looked at, so $$1 gives $1. A dollar
// with no reference after it stays, and so does a number too large for 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupReferenceTable,
    ::testing::Values(GroupCase{"swap", u"$2 at $1"_qs, u"host at me"_qs},
                      GroupCase{"missing_group_is_empty", u"[$3]"_qs, u"[]"_qs},
                      GroupCase{"digit_run_taken_whole", u"[$12]"_qs, u"[]"_qs},
                      GroupCase{"double_dollar", u"$$1"_qs, u"$1"_qs},
                      GroupCase{"whole_match", u"<$&>"_qs, u"<me@host>"_qs},
                      GroupCase{"group_zero", u"$0"_qs, u"me@host"_qs},
                      GroupCase{"dollar_before_letter", u"$x$"_qs, u"$x$"_qs},
                      GroupCase{"beyond_64_bits_stays", u"$99999999999999999999"_qs,
                                u"$99999999999999999999"_qs}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(FindReplaceLogicTest, ResolvesGroupsOnlyInRegexMode)
{
    const QString text = u"me@host"_qs;
    const QList<MatchResult> regex = search(text, u"(\\w+)@(\\w+)"_qs, true);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, regex, {0}, u"$2 at $1"_qs, true),
              u"host at me"_qs);
    // Literal matches replaced with the regex flag off take the replacement as typed, so a user
    // can insert text such as $2.
    const QList<MatchResult> literal = search(text, u"me@host"_qs);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, literal, {0}, u"$2 at $1"_qs, false),
              u"$2 at $1"_qs);
}

TEST(FindReplaceLogicTest, MatchesKeepTheTextTheyWereFoundIn)
{
    // The results outlive the caller's text and its later edits: the rows and a replacement
    // read the note as it was searched.
    QString text = u"one two one"_qs;
    const QList<MatchResult> found = search(text, u"(o)ne"_qs, true);
    // The edit and then the reset leave the caller's string with none of the searched text.
    // Reading words, context and groups from the matches afterwards works only if they hold the
    // searched text themselves, not a view of the caller's string.
    text.replace(0, 3, u"ONE"_qs);
    text = QString();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].text(), u"one"_qs);
    EXPECT_EQ(found[0].context().afterText, u"two one"_qs);
    EXPECT_TRUE(found[1].spaceBeforeMatch());
    EXPECT_EQ(found[1].captured(1), u"o"_qs);
}

// $& and $0 need no groups in the expression, while $1 has no group to name and becomes empty: the
// match "22" turns into <22|22|>.
TEST(FindReplaceLogicTest, AnExpressionWithoutGroupsStillResolvesTheWholeMatch)
{
    const QString text = u"a1 b22"_qs;
    const QList<MatchResult> found = search(text, u"\\d+"_qs, true);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {0, 1}, u"<$&|$0|$1>"_qs, true),
              u"a<1|1|> b<22|22|>"_qs);
}

// A row is put together from the context before, the match and the context after. The context is
// trimmed, so "call me@host" shows as "callme@host", and the line break keeps the second line out
// of the first row.
TEST(FindReplaceLogicTest, ResultRowsReadTheirTextAndPreviewFromTheMatch)
{
    FindReplaceListModel model;
    model.showMatches(search(u"call me@host\nthen you@there now"_qs, u"(\\w+)@(\\w+)"_qs, true));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), u"callme@host"_qs);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), u"thenyou@therenow"_qs);
    // Row numbers equal match indices, so row 1 previews the second match, with "you" as group 1
    // and "there" as group 2.
    model.setReplacement(u"$2:$1"_qs, true);
    EXPECT_EQ(model.previewAt(1), u"there:you"_qs);
}

// The x's lie at 0, 3 and 6 of the searched text. Those offsets stay fixed while a replacement may
// change the length, so the result must not depend on the order in which the indices are given.
TEST(FindReplaceLogicTest, ReplacesTheChosenMatchesWhateverTheirOrder)
{
    const QString text = u"x1 x2 x3"_qs;
    const QList<MatchResult> found = search(text, u"x"_qs);
    ASSERT_EQ(found.size(), 3);
    const QString expected = u"Y1 x2 Y3"_qs;
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {0, 2}, u"Y"_qs, false), expected);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {2, 0}, u"Y"_qs, false), expected);
    // Out-of-range indices are skipped; no selection changes nothing; empty deletes.
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {-1, 7, 1}, u"Y"_qs, false),
              u"x1 Y2 x3"_qs);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {}, u"Y"_qs, false), text);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {0, 1, 2}, QString(), false),
              u"1 2 3"_qs);
}

// An empty match removes nothing, so the replacement is inserted at its offset. Matches at 0, 1
// and 2 in "ab" give "-a-b-", the last one behind the final character. With ^ the matches are the
// line starts 0 and 2, which puts a prefix before each line.
TEST(FindReplaceLogicTest, EmptyMatchesTakeTheReplacementAtEachOffset)
{
    const QString text = u"ab"_qs;
    const QList<MatchResult> found = search(text, u"x*"_qs, true);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(text, found, {0, 1, 2}, u"-"_qs, true),
              u"-a-b-"_qs);
    const QList<MatchResult> lines = search(u"a\nb"_qs, u"^"_qs, true);
    EXPECT_EQ(FindReplaceLogic::performTextReplace(u"a\nb"_qs, lines, {0, 1}, u"> "_qs, true),
              u"> a\n> b"_qs);
}

} // namespace
