// The editor's regular expressions follow ECMAScript, not PCRE, where the two differ.

#include "platform/ecma_regex.h"

#include <gtest/gtest.h>

using mirt::platform::EcmaRegex;

namespace {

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
    ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString() << " / "
                                 << regex.translatedPattern().toStdString();
    const QRegularExpressionMatch match = regex.match(c.subject);
    if (c.expected.isNull()) {
        EXPECT_FALSE(match.hasMatch()) << match.captured(0).toStdString();
        return;
    }
    ASSERT_TRUE(match.hasMatch());
    const int group = match.lastCapturedIndex() >= 1 ? 1 : 0;
    EXPECT_EQ(match.captured(group), c.expected);
}

const QString kLone = QString(QChar(0xD800));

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
                  u"intro\n## Word\r\nbody"_qs, u"Word"_qs}),
    [](const ::testing::TestParamInfo<RegexCase>& info) { return std::string(info.param.name); });

TEST(EcmaRegexTest, OffsetsStayValidInTheOriginalTextAroundLoneSurrogates)
{
    const QString text = kLone + u"xy"_qs + QChar(0xDC00) + u"z"_qs;
    const EcmaRegex regex(u"z");
    const QRegularExpressionMatch match = regex.match(text);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.capturedStart(), 4);
    EXPECT_EQ(EcmaRegex::withoutLoneSurrogates(text).size(), text.size());
    // A proper pair is left alone.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EcmaRegex::withoutLoneSurrogates(pair), pair);
}

} // namespace
