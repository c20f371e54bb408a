// The editor's regular expressions follow ECMAScript, not PCRE, where the two differ.

#include "platform/ecma_regex.h"

#include <gtest/gtest.h>

using mirt::platform::EcmaRegex;

namespace {

// Runs patterns through EcmaRegex and checks the results against ECMAScript rules. The wrapper
// translates a pattern and hands back Qt match objects, so the first table compares matched text
// and the second expects rejection with an error message. The remaining tests pin down offsets
// around broken surrogates, the differences that are kept, the walk over successive matches and
// the end of a runaway search. A failed validity check prints the translated pattern, which shows
// what the Qt engine was really given.
struct RegexCase {
    const char* name;
    QString pattern;
    EcmaRegex::Flags flags;
    QString subject;
    // Null: no match; otherwise the whole match, or group 1 when the pattern has one.
    QString expected;
};

class EcmaRegexTable : public ::testing::TestWithParam<RegexCase> {};

TEST_P(EcmaRegexTable, MatchesAsEcmaScriptDoes)
{
    const RegexCase& c = GetParam();
    const EcmaRegex regex(c.pattern, c.flags);
    // Validity comes first because an invalid pattern matches nothing either, and the rows that
    // expect no match would then pass for the wrong reason.
    ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString() << " / "
                                 << regex.translatedPattern().toStdString();
    const QRegularExpressionMatch match = regex.match(c.subject);
    // Asks for null rather than empty, which leaves an empty non-null string free to stand for an
    // empty match.
    if (c.expected.isNull()) {
        EXPECT_FALSE(match.hasMatch()) << match.captured(0).toStdString();
        return;
    }
    ASSERT_TRUE(match.hasMatch());
    // lastCapturedIndex() is 0 when no group captured, and then the whole match is compared. With
    // more groups it is still group 1 that counts.
    const int group = match.lastCapturedIndex() >= 1 ? 1 : 0;
    EXPECT_EQ(match.captured(group), c.expected);
}

const QString kLone = QString(QChar(0xD800));

// In heading_title, "^" matches after the first newline, "#+\s+" takes "## ", and "(.+)" stops
// before the carriage return, where "$" also holds, so the title is "Word" without a trailing
// "\r". In many_groups_back_reference, "\10" means the tenth group: ten groups take "abcdefghij",
// the reference takes the last "j", and the row compares group 1, "a". The vertical tab rows
// matter because PCRE reads "\v" as any vertical space, newline included. Rows with a lone
// surrogate expect U+FFFD, since the match sees the replaced text.
INSTANTIATE_TEST_SUITE_P(
    Cases, EcmaRegexTable,
    ::testing::Values(
        RegexCase{"ideographic_space_is_space", u"a\\sb"_qs, {}, u"a\u3000b"_qs, u"a\u3000b"_qs},
        RegexCase{"bom_is_space", u"a\\sb"_qs, {}, u"a\uFEFFb"_qs, u"a\uFEFFb"_qs},
        RegexCase{"non_space_excludes_u3000", u"^\\S+"_qs, {}, u"\u3000x"_qs, QString()},
        RegexCase{"space_inside_class", u"a[\\s,]b"_qs, {}, u"a\u2029b"_qs, u"a\u2029b"_qs},
        RegexCase{"dot_stops_at_cr", u"a.b"_qs, {}, u"a\rb"_qs, QString()},
        RegexCase{"dot_stops_at_line_separator", u"a.b"_qs, {}, u"a\u2028b"_qs, QString()},
        RegexCase{"dot_stops_at_paragraph_separator", u"a.b"_qs, {}, u"a\u2029b"_qs,
                  QString()},
        RegexCase{"dot_takes_other_controls", u"a.b"_qs, {}, u"a\u0085b"_qs, u"a\u0085b"_qs},
        RegexCase{"dot_all_takes_newline", u"a.b"_qs, {.dotAll = true}, u"a\nb"_qs,
                  u"a\nb"_qs},
        RegexCase{"dollar_without_multiline_is_the_end", u"a$"_qs, {}, u"a\n"_qs, QString()},
        RegexCase{"dollar_multiline_before_cr", u"^b$"_qs, {.multiLine = true}, u"a\rb\rc"_qs,
                  u"b"_qs},
        RegexCase{"caret_multiline_after_u2028", u"^(x+)"_qs, {.multiLine = true},
                  u"a\u2028xx"_qs, u"xx"_qs},
        RegexCase{"caret_without_multiline", u"^x"_qs, {}, u"a\nx"_qs, QString()},
        RegexCase{"unicode_escape", u"\\u6807(.)"_qs, {}, u"标题"_qs, u"题"_qs},
        RegexCase{"empty_class_matches_nothing", u"a[]"_qs, {}, u"a]"_qs, QString()},
        RegexCase{"negated_empty_class_matches_all", u"a[^]b"_qs, {}, u"a\nb"_qs, u"a\nb"_qs},
        RegexCase{"case_insensitive", u"note not found"_qs, {.caseInsensitive = true},
                  u"Note NOT Found"_qs, u"Note NOT Found"_qs},
        RegexCase{"lone_surrogate_is_replacement", u"a\\uFFFDb"_qs, {}, u"a"_qs + kLone + u"b"_qs,
                  u"a\uFFFDb"_qs},
        RegexCase{"heading_title", u"^#+\\s+(.+)$"_qs, {.multiLine = true},
                  u"intro\n## Word\r\nbody"_qs, u"Word"_qs},
        RegexCase{"no_break_space_is_space", u"a\\sb"_qs, {}, u"a\u00A0b"_qs, u"a\u00A0b"_qs},
        RegexCase{"non_space_inside_class", u"[\\S]+"_qs, {}, u"\u3000ab\u3000"_qs, u"ab"_qs},
        RegexCase{"negated_non_space_class_is_space", u"[^\\S]"_qs, {}, u"a\u2028"_qs,
                  u"\u2028"_qs},
        RegexCase{"space_or_non_space_is_anything", u"a[\\s\\S]b"_qs, {}, u"a\nb"_qs,
                  u"a\nb"_qs},
        RegexCase{"vertical_tab_escape", u"a\\vb"_qs, {}, u"a\u000Bb"_qs, u"a\u000Bb"_qs},
        RegexCase{"vertical_tab_is_not_a_line_break", u"a\\vb"_qs, {}, u"a\nb"_qs, QString()},
        RegexCase{"control_escape", u"\\cJ"_qs, {}, u"a\nb"_qs, u"\n"_qs},
        RegexCase{"open_bracket_inside_class", u"[[:a]+"_qs, {}, u"x[:a"_qs, u"[:a"_qs},
        RegexCase{"surrogate_pair_escape", u"\\uD83D\\uDE00"_qs, {},
                  QString::fromUcs4(U"x\U0001F600"), QString::fromUcs4(U"\U0001F600")},
        RegexCase{"lone_surrogate_escape_finds_lone_surrogate", u"\\uD800"_qs, {},
                  u"a"_qs + kLone, QString(QChar(0xFFFD))},
        RegexCase{"dollar_is_literal_inside_class", u"[$]"_qs, {}, u"a$"_qs, u"$"_qs},
        RegexCase{"lookahead_may_be_quantified", u"a(?=b)?"_qs, {}, u"ac"_qs, u"a"_qs},
        RegexCase{"named_group", u"(?<w>o+)"_qs, {}, u"foo"_qs, u"oo"_qs},
        RegexCase{"many_groups_back_reference", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10"_qs, {},
                  u"abcdefghijj"_qs, u"a"_qs}),
    [](const ::testing::TestParamInfo<RegexCase>& info) { return std::string(info.param.name); });

TEST(EcmaRegexTest, OffsetsStayValidInTheOriginalTextAroundLoneSurrogates)
{
    // The code units are a lone high half at 0, "x" at 1, "y" at 2, a lone low half at 3 and "z"
    // at 4.
    const QString text = kLone + u"xy"_qs + QChar(0xDC00) + u"z"_qs;
    const EcmaRegex regex(u"z");
    const QRegularExpressionMatch match = regex.match(text);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.capturedStart(), 4);
    // Each lone half becomes one U+FFFD, also a single code unit. That equal length is what lets a
    // match offset be used on the original text.
    EXPECT_EQ(EcmaRegex::withoutLoneSurrogates(text).size(), text.size());
    // A proper pair is left alone.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EcmaRegex::withoutLoneSurrogates(pair), pair);
}

struct InvalidCase {
    const char* name;
    QString pattern;
};

class EcmaRegexInvalidTable : public ::testing::TestWithParam<InvalidCase> {};

// Syntax PCRE would accept but ECMAScript rejects is invalid here too.
TEST_P(EcmaRegexInvalidTable, RejectsWhatEcmaScriptRejects)
{
    const EcmaRegex regex(GetParam().pattern);
    EXPECT_FALSE(regex.isValid()) << regex.translatedPattern().toStdString();
    EXPECT_FALSE(regex.errorString().isEmpty());
}

// "a++" is a possessive quantifier to PCRE, while ECMAScript sees a second "+" with nothing to
// repeat. A lookbehind may not be quantified, unlike the lookahead accepted in the table above.
// The rows for a missing group, an unbalanced parenthesis, an open class and a trailing backslash
// are errors in PCRE as well, and check that these also end in a filled errorString().
INSTANTIATE_TEST_SUITE_P(
    Cases, EcmaRegexInvalidTable,
    ::testing::Values(InvalidCase{"inline_flags", u"(?i)a"_qs},
                      InvalidCase{"inline_comment", u"a(?#note)"_qs},
                      InvalidCase{"verb", u"(*ACCEPT)a"_qs},
                      InvalidCase{"subject_start", u"\\Aa"_qs},
                      InvalidCase{"subject_end", u"a\\Z"_qs},
                      InvalidCase{"quoted_run", u"\\Qa.b\\E"_qs},
                      InvalidCase{"possessive_star", u"a*+"_qs},
                      InvalidCase{"possessive_plus", u"a++"_qs},
                      InvalidCase{"possessive_question", u"a?+"_qs},
                      InvalidCase{"possessive_braces", u"a{2}+"_qs},
                      InvalidCase{"atomic_group", u"(?>a)"_qs},
                      InvalidCase{"unknown_letter_escape", u"\\h"_qs},
                      InvalidCase{"short_hex_escape", u"\\x4"_qs},
                      InvalidCase{"short_unicode_escape", u"\\u12"_qs},
                      InvalidCase{"braced_unicode_escape", u"\\u{41}"_qs},
                      InvalidCase{"control_without_letter", u"\\c1"_qs},
                      InvalidCase{"nothing_to_repeat", u"*a"_qs},
                      InvalidCase{"quantified_line_start", u"^*"_qs},
                      InvalidCase{"quantified_lookbehind", u"(?<=a)+"_qs},
                      InvalidCase{"missing_group", u"(a)\\2"_qs},
                      InvalidCase{"unbalanced", u"(a"_qs},
                      InvalidCase{"open_class", u"[a"_qs},
                      InvalidCase{"trailing_backslash", u"a\\"_qs}),
    [](const ::testing::TestParamInfo<InvalidCase>& info) { return std::string(info.param.name); });

// The differences left as PCRE has them; pinned so that a change shows.
TEST(EcmaRegexTest, LeftOverDifferencesStayAsPcreHasThem)
{
    // One character outside the basic plane, stored as two UTF-16 code units, hence the captured
    // length of 2.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // A surrogate pair is one character for ".", where ECMAScript takes one code unit.
    EXPECT_EQ(EcmaRegex(u"^.$").match(pair).capturedLength(), 2);
    // Unicode case folding: "ſ" matches "s" and the Kelvin sign "k".
    EXPECT_TRUE(EcmaRegex(u"s", {.caseInsensitive = true}).match(u"\u017F"_qs).hasMatch());
    EXPECT_TRUE(EcmaRegex(u"k", {.caseInsensitive = true}).match(u"\u212A"_qs).hasMatch());
    // A back-reference to a group that did not take part fails instead of matching empty.
    EXPECT_FALSE(EcmaRegex(u"(a)?b\\1").match(u"b"_qs).hasMatch());
}

TEST(EcmaRegexTest, WalksAsEcmaScriptAfterEmptyMatches)
{
    // The empty alternative comes first, so it wins at every position and "a" is never taken.
    const EcmaRegex regex(u"|a");
    QList<qsizetype> starts;
    QList<qsizetype> lengths;
    regex.forEachMatch(u"aa"_qs, [&](const QRegularExpressionMatch& m) {
        starts.append(m.capturedStart());
        lengths.append(m.capturedLength());
        return true;
    });
    // After an empty match the search moves on by one and does not retry the same place for a
    // longer match, as Perl-style global matching does. On "aa" that gives empty matches at 0, 1
    // and at the end, 2.
    EXPECT_EQ(starts, (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(lengths, (QList<qsizetype>{0, 0, 0}));
    // An empty match before a surrogate pair steps over the whole pair.
    int count = 0;
    EcmaRegex(u"x*").forEachMatch(QString::fromUcs4(U"\U0001F600"), [&](const auto&) {
        ++count;
        return true;
    });
    // One empty match lies before the pair and one at the end. Stepping by a single code unit
    // would add a third, inside the pair.
    EXPECT_EQ(count, 2);
}

TEST(EcmaRegexTest, RunawayPatternStopsWithoutAMatch)
{
    // Nested "+" can split a run of 40 letters in exponentially many ways, and the final "!" makes
    // each of them fail.
    const EcmaRegex regex(u"(a+)+$");
    const QString subject = QString(40, u'a') + u"!"_qs;
    int count = 0;
    regex.forEachMatch(subject, [&](const auto&) {
        ++count;
        return true;
    });
    // Zero is also the true answer for this subject, so what the test really shows is that the
    // walk returns at all.
    EXPECT_EQ(count, 0);
}

} // namespace
