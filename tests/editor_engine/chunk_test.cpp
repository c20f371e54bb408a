/*
 * Checks how bracket pairs become foldable chunks, first in the analyzer alone and then through a
 * controller that analyses a document in the background. The analyzer tests are synchronous: text
 * is cut into lines and the returned list is compared. The controller tests attach a chunk
 * controller to an editing controller and must run the event loop with waitFor before they read a
 * settled value. Data flows both ways there, since edits start an analysis and an analysis may
 * unfold lines in the document.
 */
#include "editor_engine/model/code_chunk_controller.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/default_code_chunk_analyzer.h"
#include "event_loop.h"
#include "marked_text.h"
#include "test_printers.h"
#include "typing.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// A chunk is a pair of zero-based line indexes, opening line first and closing line last. The
// comparison is on lists, so the order of chunks counts as well.
struct AnalyzerCase {
    const char* name;
    QString text;
    QList<CodeChunk> chunks;
};

class ChunkAnalyzerTest : public ::testing::TestWithParam<AnalyzerCase> {};

TEST_P(ChunkAnalyzerTest, PairsBracketsAcrossLines)
{
    EXPECT_EQ(DefaultCodeChunkAnalyzer().run(CodeLineExtension::codeLines(GetParam().text)),
              GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Folding, ChunkAnalyzerTest,
    ::testing::Values(
        AnalyzerCase{"brace_over_lines", u"f {\n1\n2\n3\n}"_qs, {{0, 4}}},
        AnalyzerCase{"pair_on_one_line", u"f {}\nx\ny"_qs, {}},
        AnalyzerCase{"first_closing_wins", u"{(\n1\n)\n}"_qs, {{0, 2}}},
        AnalyzerCase{"closing_without_opening", u")\n{\n}"_qs, {{1, 2}}},
        AnalyzerCase{"unmatched_opening_is_dropped", u"{\n(\n2\n3\n4\n}"_qs, {{0, 5}}},
        AnalyzerCase{"mismatch_empties_the_stack", u"{\n]\n}"_qs, {}},
        AnalyzerCase{"nested_sorted_by_start", u"a {\n b [\n ]\n}"_qs, {{0, 3}, {1, 2}}},
        AnalyzerCase{"brackets_in_quotes_are_ignored", u"x = '{' \"(\"\ny\n}"_qs, {}},
        AnalyzerCase{"escaped_quote_opens_no_quote", u"s \\\" {\n}"_qs, {}},
        AnalyzerCase{"unescaped_quote_after_escape_ends_the_line", u"\\'{'\n}"_qs, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkAnalyzerTest, ParseReportsSymbolsOfTrimmedLines)
{
    const auto symbols =
        DefaultCodeChunkAnalyzer().parse(CodeLineExtension::codeLines(u"  a(b) \n\n  \"[\" {"_qs));
    EXPECT_EQ(symbols, (QList<CodeChunkSymbol>{{u"("_qs, 0}, {u")"_qs, 0}, {u"{"_qs, 2}}));
    EXPECT_EQ((CodeChunk{3, 8}).toString(), u"[3, 8]"_qs);
}

// Builds an opening line, filler and a closing line. The loop leaves room for the two ends, so
// block(5) has three filler lines and the chunk {0, 4}; the result never has fewer than two lines.
QString block(int lines)
{
    QStringList text{u"f {"_qs};
    for (int i = 1; i + 1 < lines; ++i)
        text.append(u"  x"_qs);
    text.append(u"}"_qs);
    return text.join(u'\n');
}

TEST(ChunkControllerTest, AnalysesAtConstructionAndAfterEachTextChange)
{
    CodeLineEditingControllerImpl editing(CodeLineExtension::codeLines(block(5)));
    CodeChunkController chunks(editing);
    EXPECT_TRUE(chunks.isAnalysisPending());
    ASSERT_TRUE(waitFor([&] { return !chunks.isAnalysisPending(); }));
    EXPECT_EQ(chunks.value(), (QList<CodeChunk>{{0, 4}}));

    // Moving the caret leaves the lines as they were, so no new analysis starts.
    editing.setSelection(CodeLineSelection::fromPosition({2, 1}));
    EXPECT_FALSE(chunks.isAnalysisPending());

    editing.setSelection(CodeLineSelection::fromPosition({3, 3}));
    editing.applyNewLine();
    EXPECT_TRUE(chunks.isAnalysisPending());
    ASSERT_TRUE(waitFor([&] { return !chunks.isAnalysisPending(); }));
    EXPECT_EQ(chunks.value(), (QList<CodeChunk>{{0, 5}}));
}

TEST(ChunkControllerTest, ShortDocumentsWithoutChunksAreNotAnalysed)
{
    CodeLineEditingControllerImpl editing(CodeLineExtension::codeLines(u"{\n}"_qs));
    CodeChunkController chunks(editing);
    ASSERT_TRUE(waitFor([&] { return !chunks.isAnalysisPending(); }));
    EXPECT_EQ(chunks.value(), (QList<CodeChunk>{{0, 1}}));

    // With chunks known, a two-line document is still analysed.
    typeText(editing, u"a"_qs);
    EXPECT_TRUE(chunks.isAnalysisPending());

    CodeLineEditingControllerImpl plain(CodeLineExtension::codeLines(u"ab"_qs));
    CodeChunkController none(plain);
    ASSERT_TRUE(waitFor([&] { return !none.isAnalysisPending(); }));
    // With no chunks known and a single line, no pair can span lines, so the edit starts no
    // analysis.
    typeText(plain, u"{"_qs);
    EXPECT_FALSE(none.isAnalysisPending());
    EXPECT_TRUE(none.value().isEmpty());
}

TEST(ChunkControllerTest, AnAnswerForAChangedDocumentIsDropped)
{
    CodeLineEditingControllerImpl editing(CodeLineExtension::codeLines(block(4)));
    CodeChunkController chunks(editing);
    int calls = 0;
    const Listener listener = makeListener([&] { ++calls; });
    chunks.addListener(listener);
    // The text changes before the event loop has run, so the answer {0, 3} for block(4) belongs to
    // lines that are gone. The new text has no brackets, the value stays empty, and the listener
    // is not called.
    editing.setText(u"a\nb\nc"_qs);
    ASSERT_TRUE(waitFor([&] { return !chunks.isAnalysisPending(); }));
    EXPECT_TRUE(chunks.value().isEmpty());
    EXPECT_EQ(calls, 0);
}

// Makes one top-level line that hides count lines beneath it.
CodeLine folded(const QString& text, int count)
{
    std::vector<CodeLine> chunks;
    for (int i = 0; i < count; ++i)
        chunks.emplace_back(u"  folded %1"_qs.arg(i));
    return CodeLine(text, std::move(chunks));
}

// Answers the same chunks for every document.
class FixedAnalyzer final : public CodeChunkAnalyzer {
public:
    explicit FixedAnalyzer(QList<CodeChunk> chunks) : m_chunks(std::move(chunks)) {}
    QList<CodeChunk> run(const CodeLines&) const override { return m_chunks; }

private:
    QList<CodeChunk> m_chunks;
};

TEST(ChunkControllerTest, ExpandShiftsLaterChunksAndAddsItsOwn)
{
    std::vector<CodeLine> lines;
    for (int i = 0; i < 12; ++i)
        lines.emplace_back(QString::number(i));
    lines[3] = folded(u"3"_qs, 4);
    CodeLineEditingControllerImpl editing(CodeLines::of(std::move(lines)));
    std::vector<QList<CodeChunk>> heard;
    // No chunk starts on line 3, so the analysis finds its fold invalid and expands it.
    CodeChunkController chunks(editing,
                               std::make_shared<FixedAnalyzer>(QList<CodeChunk>{{0, 2}, {6, 9}}));
    const Listener listener = makeListener([&] { heard.push_back(chunks.value()); });
    chunks.addListener(listener);
    ASSERT_TRUE(waitFor([&] { return heard.size() >= 3 && !chunks.isAnalysisPending(); }));
    EXPECT_EQ(heard[0], (QList<CodeChunk>{{0, 2}, {6, 9}}));
    EXPECT_EQ(heard[1], (QList<CodeChunk>{{0, 2}, {3, 8}, {10, 13}}));
    EXPECT_EQ(editing.codeLines().length(), 16);

    const std::size_t count = heard.size();
    chunks.expand(2);
    EXPECT_EQ(heard.size(), count);
    EXPECT_FALSE(chunks.isAnalysisPending());
}

TEST(ChunkControllerTest, InvalidFoldsAreUnfoldedByTheAnalysis)
{
    // Line 1 holds folded lines, but no bracket pair explains them.
    CodeLineEditingControllerImpl editing(
        CodeLines::of({CodeLine(u"a"_qs), folded(u"b"_qs, 2), CodeLine(u"c"_qs)}));
    CodeChunkController chunks(editing);
    // The unfolding alters the editing controller and not just the chunk list, so the wait also
    // asks for the final length: three top-level lines plus two revealed ones.
    ASSERT_TRUE(
        waitFor([&] { return !chunks.isAnalysisPending() && editing.codeLines().length() == 5; }));
    EXPECT_EQ(editing.text(), u"a\nb\n  folded 0\n  folded 1\nc"_qs);
}

TEST(ChunkControllerTest, AValidFoldStays)
{
    CodeLineEditingControllerImpl editing(
        CodeLines::of({folded(u"f {"_qs, 3), CodeLine(u"}"_qs), CodeLine(u"x"_qs)}));
    CodeChunkController chunks(editing);
    ASSERT_TRUE(waitFor([&] { return !chunks.isAnalysisPending(); }));
    EXPECT_EQ(chunks.value(), (QList<CodeChunk>{{0, 1}}));
    EXPECT_EQ(editing.codeLines().length(), 3);
}

} // namespace
