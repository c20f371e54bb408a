/*
 * Checks the storage of a document's lines: a list of segments holding up to 256 lines, which
 * several values may share until one of them is written. The tests follow lines from text through
 * cutting, appending and slicing, and use the segment lengths and dirty flags to see what was
 * shared and what was copied. A second group deals with folded lines, where a top-level index and
 * a flat line number differ. The last tests look at single lines, whose character operations work
 * on graphemes instead of code units.
 */
#include "editor_engine/model/code_line_extension.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/code_lines_error.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// The text of a line is its own number, so a test can tell from the text which line it got.
// Passing from lets a second list carry on where the first one ends.
std::vector<CodeLine> numberedLines(int count, int from = 0)
{
    std::vector<CodeLine> lines;
    for (int i = 0; i < count; ++i)
        lines.emplace_back(QString::number(from + i));
    return lines;
}

std::vector<int> segmentLengths(const CodeLines& lines)
{
    std::vector<int> lengths;
    for (const CodeLineSegment& segment : lines.segments())
        lengths.push_back(segment.length());
    return lengths;
}

// A dirty segment shares its storage with another value and must be replaced by a copy before it
// is written. A clean one can be changed in place.
std::vector<bool> segmentDirtyFlags(const CodeLines& lines)
{
    std::vector<bool> flags;
    for (const CodeLineSegment& segment : lines.segments())
        flags.push_back(segment.dirty());
    return flags;
}

struct TextLinesCase {
    const char* name;
    QString text;
    QStringList expected;
};

class TextLinesTest : public ::testing::TestWithParam<TextLinesCase> {};

TEST_P(TextLinesTest, SplitsAtEveryKindOfLineBreak)
{
    const TextLinesCase& c = GetParam();
    const CodeLines lines = CodeLineExtension::codeLines(c.text);
    QStringList texts;
    for (const CodeLine& line : lines)
        texts.append(line.text());
    EXPECT_EQ(texts, c.expected);
    // The pair has to be replaced before the lone carriage return. The other way round, "\r\n"
    // would turn into two line feeds and the expected text would have a line too many.
    EXPECT_EQ(lines.asString(),
              QString(c.text).replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n'));
}

// In "a\r\r\nb" the first carriage return is a break by itself and the second one belongs to the
// line feed, which leaves one empty line between a and b.
INSTANTIATE_TEST_SUITE_P(
    LineModel, TextLinesTest,
    ::testing::Values(
        TextLinesCase{"empty_text_is_one_empty_line", u""_qs, {u""_qs}},
        TextLinesCase{"trailing_line_feed_adds_empty_line", u"a\n"_qs, {u"a"_qs, u""_qs}},
        TextLinesCase{"crlf_and_lone_cr", u"a\r\nb\rc"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}},
        TextLinesCase{"cr_before_lf_pair", u"a\r\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

// No text still means one empty line, while empty() has no lines at all. Both are written out as
// an empty string, so asString cannot tell them apart.
TEST(CodeLinesTest, EmptyTextGivesTheInitialValue)
{
    EXPECT_EQ(CodeLineExtension::codeLines(QString()), CodeLines::initial());
    EXPECT_TRUE(CodeLines::empty().isEmpty());
    EXPECT_EQ(CodeLines::empty().asString(), QString());
    EXPECT_EQ(CodeLines::initial().asString(), QString());
}

// 600 lines are cut into 256 + 256 + 88. 768 is exactly three full segments, so one more line has
// to open a fourth.
TEST(CodeLinesTest, OfCutsSegmentsOf256AndAddOpensANewOne)
{
    CodeLines lines = CodeLines::of(numberedLines(600));
    EXPECT_EQ(segmentLengths(lines), (std::vector<int>{256, 256, 88}));
    EXPECT_EQ(lines.length(), 600);
    EXPECT_EQ(lines[599].text(), u"599"_qs);

    CodeLines full = CodeLines::of(numberedLines(768));
    full.add(CodeLine(u"x"_qs));
    EXPECT_EQ(segmentLengths(full), (std::vector<int>{256, 256, 256, 1}));
    EXPECT_EQ(full.last().text(), u"x"_qs);
}

struct AddFromCase {
    const char* name;
    int incoming;
    std::vector<int> expected;
};

class AddFromTest : public ::testing::TestWithParam<AddFromCase> {};

// 200 + 56 fills a segment exactly and is merged, but 57 would make 257, so the incoming lines
// stay in a segment of their own. A segment before the last can therefore be short, and a line's
// segment cannot be found by dividing its index by 256.
TEST_P(AddFromTest, MergesIntoTheLastSegmentOnlyWhenItFits)
{
    CodeLines lines = CodeLines::of(numberedLines(200));
    lines.addFrom(CodeLines::of(numberedLines(GetParam().incoming, 200)));
    EXPECT_EQ(segmentLengths(lines), GetParam().expected);
    EXPECT_EQ(lines.length(), 200 + GetParam().incoming);
    EXPECT_EQ(lines[lines.length() - 1].text(), QString::number(199 + GetParam().incoming));
}

INSTANTIATE_TEST_SUITE_P(LineModel, AddFromTest,
                         ::testing::Values(AddFromCase{"fits_exactly", 56, {256}},
                                           AddFromCase{"one_too_many", 57, {200, 57}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLinesTest, FromSharesUntilWrittenAndOnlyTheWrittenSegmentIsCopied)
{
    const CodeLines a = CodeLines::of(numberedLines(600));
    CodeLines copy = CodeLines::from(a);
    // Taking a value with from marks its segments as shared, though nothing has been copied yet.
    EXPECT_EQ(segmentDirtyFlags(copy), (std::vector<bool>{true, true, true}));
    copy.set(3, CodeLine(u"changed"_qs));
    EXPECT_EQ(a[3].text(), u"3"_qs);
    EXPECT_EQ(copy[3].text(), u"changed"_qs);
    EXPECT_EQ(segmentDirtyFlags(copy), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(copy.segments()[1].sharesStorageWith(a.segments()[1]));
}

// Ordinary copy construction must keep values apart too: neither a changed line nor an added one
// in a may show up in b.
TEST(CodeLinesTest, APlainCopyIsAValueTooWhenWritten)
{
    CodeLines a = CodeLines::of(numberedLines(10));
    const CodeLines b = a;
    a.set(0, CodeLine(u"mine"_qs));
    a.add(CodeLine(u"more"_qs));
    EXPECT_EQ(b[0].text(), u"0"_qs);
    EXPECT_EQ(b.length(), 10);
    EXPECT_EQ(a.length(), 11);
}

// A segment doesn't copy itself when it is shared; it refuses the write. Making the copy first is
// left to the list that holds the segment.
TEST(CodeLinesTest, WritingIntoADirtySegmentIsAnError)
{
    CodeLineSegment segment = CodeLineSegment::of({CodeLine(u"a"_qs)}).shared();
    EXPECT_THROW(segment.append(CodeLine(u"b"_qs)), CodeLinesSharedWriteError);
    EXPECT_THROW(segment.set(0, CodeLine(u"b"_qs)), CodeLinesSharedWriteError);
}

// The end is exclusive and may equal the length, so 600 would be accepted and 601 is not. Equal
// bounds give an empty list.
TEST(CodeLinesTest, SublinesSharesWholeSegmentsAndCopiesTheEdges)
{
    const CodeLines lines = CodeLines::of(numberedLines(600));
    EXPECT_TRUE(lines.sublines(5, 5).isEmpty());
    EXPECT_THROW((void)lines.sublines(0, 601), CodeLinesRangeError);
    try {
        (void)lines.sublines(4, 2);
        // Reached only if nothing was thrown. The try block is there because the message is
        // checked as well as the type.
        FAIL();
    } catch (const CodeLinesRangeError& error) {
        EXPECT_STREQ(error.what(), "start 4 should be less than end 2");
    }

    const CodeLines tail = lines.sublines(300);
    EXPECT_EQ(segmentLengths(tail), (std::vector<int>{212, 88}));
    EXPECT_EQ(segmentDirtyFlags(tail), (std::vector<bool>{false, true}));
    EXPECT_TRUE(tail.segments()[1].sharesStorageWith(lines.segments()[2]));
    EXPECT_EQ(tail[0].text(), u"300"_qs);

    const CodeLines middle = lines.sublines(10, 20);
    EXPECT_EQ(segmentLengths(middle), (std::vector<int>{10}));
    EXPECT_EQ(middle[9].text(), u"19"_qs);

    const CodeLines prefix = lines.sublines(0, 512);
    EXPECT_EQ(segmentDirtyFlags(prefix), (std::vector<bool>{true, true}));
}

TEST(CodeLinesTest, ReadingOutsideTheListIsAnError)
{
    const CodeLines lines = CodeLines::of(numberedLines(3));
    EXPECT_THROW((void)lines[3], CodeLinesRangeError);
    EXPECT_THROW((void)lines[-1], CodeLinesRangeError);
    EXPECT_THROW((void)CodeLines::empty().first(), CodeLinesNoElementError);
    EXPECT_THROW((void)CodeLines::empty().last(), CodeLinesNoElementError);
}

CodeLines documentWithFoldedLine2()
{
    std::vector<CodeLine> lines = numberedLines(5);
    lines[2] = lines[2].withChunks({CodeLine(u"f0"_qs), CodeLine(u"f1"_qs), CodeLine(u"f2"_qs)});
    return CodeLines::of(std::move(lines));
}

// The expected pair holds the top-level index and the position within its fold. The second part is
// -1 for a line that is not folded, and both are -1 when the flat number is out of range.
struct LineIndexCase {
    const char* name;
    int flat;
    CodeLineIndex expected;
};

class LineIndexTest : public ::testing::TestWithParam<LineIndexCase> {};

TEST_P(LineIndexTest, MapsFlatLinesToTopLevelLines)
{
    EXPECT_EQ(documentWithFoldedLine2().lineIndex2Index(GetParam().flat), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LineModel, LineIndexTest,
                         ::testing::Values(LineIndexCase{"negative", -1, {-1, -1}},
                                           LineIndexCase{"past_the_end", 8, {-1, -1}},
                                           LineIndexCase{"folding_line_itself", 2, {2, -1}},
                                           LineIndexCase{"first_folded_line", 3, {2, 0}},
                                           LineIndexCase{"last_folded_line", 5, {2, 2}},
                                           LineIndexCase{"line_after_fold", 6, {3, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLinesTest, IndexToFlatLineCountsFoldedLines)
{
    const CodeLines lines = documentWithFoldedLine2();
    EXPECT_EQ(lines.lineCount(), 8);
    EXPECT_EQ(lines.index2lineIndex(3), 6);
    EXPECT_EQ(lines.index2lineIndex(5), -1);
    EXPECT_EQ(lines.index2lineIndex(-1), -1);
}

TEST(CodeLinesTest, AsStringWritesFoldedLinesInDocumentOrder)
{
    const CodeLines lines = CodeLines::of(
        {CodeLine(u"one"_qs, {CodeLine(u"f1"_qs), CodeLine(u"f2"_qs)}), CodeLine(u"two"_qs)});
    EXPECT_EQ(lines.asString(), u"one\nf1\nf2\ntwo"_qs);
}

// equals compares the lines, whatever segments they lie in: 256 + 44 matches 100 + 200. The
// operator compares the segments too.
TEST(CodeLinesTest, ContentEqualityIgnoresTheCutStructuralEqualityDoesNot)
{
    const CodeLines whole = CodeLines::of(numberedLines(300));
    CodeLines built = CodeLines::of(numberedLines(100));
    built.addFrom(CodeLines::of(numberedLines(200, 100)));
    EXPECT_EQ(segmentLengths(built), (std::vector<int>{100, 200}));
    EXPECT_TRUE(whole.equals(built));
    EXPECT_FALSE(whole == built);

    CodeLines changed = CodeLines::from(whole);
    changed.set(150, CodeLine(u"x"_qs));
    EXPECT_FALSE(whole.equals(changed));
    EXPECT_FALSE(whole.equals(CodeLines::of(numberedLines(299))));
    EXPECT_TRUE(CodeLines::empty().equals(CodeLines::empty()));
    EXPECT_FALSE(CodeLines::empty().equals(whole));
    EXPECT_TRUE(CodeLines::from(whole).equals(whole));
    // Lines and cut are the same here, but the segments from from() are marked as shared, which is
    // enough to make the two unequal.
    EXPECT_FALSE(CodeLines::from(whole) == whole);
}

TEST(CodeLineTest, GraphemeOperationsCountUserPerceivedCharacters)
{
    // A family emoji joined by zero-width joiners is one character of eleven code units.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    // Three characters in 1 + 8 + 2 = 11 code units: a plain letter, the joined emoji, and a
    // letter with a combining accent. Cutting by code unit could split the last two.
    const CodeLine line(u"a"_qs + family + u"e\u0301"_qs);
    EXPECT_EQ(line.characterLength(), 3);
    EXPECT_EQ(line.takeCharacter(), u"a"_qs);
    EXPECT_EQ(line.takeLastCharacter(), u"e\u0301"_qs);
    EXPECT_EQ(line.skipCharacter(), family + u"e\u0301"_qs);
    EXPECT_EQ(line.skipLastCharacter(2), u"a"_qs);
    // The index counts back from the end, with 0 as the last character, so 1 is the emoji.
    EXPECT_EQ(line.takeCharacterAtLastIndex(1), family);
}

// An end past the text is cut to its length, and a start at or after the end gives an empty
// string. None of these calls throws.
TEST(CodeLineTest, SubstringClampsItsEnd)
{
    const CodeLine line(u"hello"_qs);
    EXPECT_EQ(line.substring(1, 3), u"el"_qs);
    EXPECT_EQ(line.substring(3, 99), u"lo"_qs);
    EXPECT_EQ(line.substring(3, 1), QString());
    EXPECT_EQ(line.substring(5), QString());
    EXPECT_EQ(line.substring(9), QString());
}

TEST(CodeLineTest, LineCountAndFlatIncludeNestedFolds)
{
    const CodeLine line(u"a"_qs, {CodeLine(u"b"_qs, {CodeLine(u"c"_qs)}), CodeLine(u"d"_qs)});
    EXPECT_EQ(line.lineCount(), 4);
    // Nested folds are written depth first, so c, hidden under b, comes before d.
    EXPECT_EQ(line.flat(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));
    EXPECT_EQ(line.asString(0), u"a\nb\nc\nd"_qs);
    // Equal lines built separately must hash alike, so the hash has to come from the content,
    // nested folds included.
    EXPECT_EQ(qHash(line), qHash(CodeLine(u"a"_qs, {CodeLine(u"b"_qs, {CodeLine(u"c"_qs)}),
                                                    CodeLine(u"d"_qs)})));
}

} // namespace
