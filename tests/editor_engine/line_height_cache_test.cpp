/*
 * Checks the cache that stores how many rows each line wraps to and converts between line numbers
 * and vertical offsets. resetAll gives the lines one row each with a unit height and a wrap width,
 * setCount then records measured rows, and offsets are sums of rows times the unit height. When
 * the text changes, reconcile compares the old and new line lists and carries over the counts of
 * lines that stayed.
 */
#include "editor_engine/model/code_lines_edit.h"
#include "editor_engine/model/line_height_cache.h"
#include "test_printers.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// Counts 1, 3, 1 at a unit height of 20.
LineHeightCache threeLines()
{
    LineHeightCache cache;
    cache.resetAll(3, 20, 300);
    cache.setCount(1, 3);
    return cache;
}

struct OffsetCase {
    const char* name;
    int line;
    double offset;
};

class OffsetOfTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetOfTest, SumsTheRowsBefore)
{
    EXPECT_DOUBLE_EQ(threeLines().offsetOf(GetParam().line), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(LineHeights, OffsetOfTest,
                         ::testing::Values(OffsetCase{"first", 0, 0}, OffsetCase{"second", 1, 20},
                                           OffsetCase{"after_three_rows", 2, 80},
                                           OffsetCase{"end", 3, 100},
                                           OffsetCase{"past_the_end", 7, 100},
                                           OffsetCase{"negative", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IndexCase {
    const char* name;
    double offset;
    int line;
};

class IndexAtOffsetTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexAtOffsetTest, FindsTheLineHoldingTheRow)
{
    EXPECT_EQ(threeLines().indexAtOffset(GetParam().offset), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(LineHeights, IndexAtOffsetTest,
                         ::testing::Values(IndexCase{"zero", 0, 0}, IndexCase{"in_first", 19, 0},
                                           IndexCase{"boundary_belongs_below", 20, 1},
                                           IndexCase{"last_row_of_second", 79, 1},
                                           IndexCase{"third", 80, 2},
                                           IndexCase{"past_the_end", 5000, 2},
                                           IndexCase{"negative", -5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineHeightCacheTest, CountsStayAtLeastOneAndIgnoreUnknownLines)
{
    LineHeightCache cache = threeLines();
    // A line takes up one row even when empty, so a count of 0 is stored as 1.
    cache.setCount(1, 0);
    EXPECT_EQ(cache.countOf(1), 1);
    cache.setCount(5, 2);
    EXPECT_EQ(cache.totalUnits(), 3);
    EXPECT_EQ(cache.countOf(-1), 1);
    EXPECT_EQ(cache.countOf(cache.length()), 1);
}

TEST(LineHeightCacheTest, StartsInvalidAndMatchesNoWidth)
{
    LineHeightCache cache;
    EXPECT_EQ(cache.unitHeight(), 0);
    // NaN compares unequal to every number, so a new cache cannot be mistaken for one that was
    // measured at the current width.
    EXPECT_TRUE(std::isnan(cache.wrapWidth()));
    // With no lines and a unit height of 0 the lookup still answers 0 and must not divide by that
    // height.
    EXPECT_EQ(cache.indexAtOffset(100), 0);
    cache.resetAll(2, 10, 100);
    cache.invalidate();
    EXPECT_EQ(cache.unitHeight(), 0);
}

CodeLines numbered(int count)
{
    std::vector<CodeLine> lines;
    for (int i = 0; i < count; ++i)
        lines.emplace_back(u"line %1"_qs.arg(i));
    return CodeLines::of(std::move(lines));
}

// Every line i of the cache has i % 3 + 1 rows.
LineHeightCache knownCounts(int count)
{
    LineHeightCache cache;
    cache.resetAll(count, 10, 300);
    // The counts repeat as 1, 2, 3, so a count that ends up one line off shows as a wrong value.
    for (int i = 0; i < count; ++i)
        cache.setCount(i, i % 3 + 1);
    return cache;
}

TEST(LineHeightCacheTest, TypingKeepsEveryOtherLinesCount)
{
    const CodeLines before = numbered(1000);
    const CodeLines after = CodeLinesEdit::replaceLine(before, 500, CodeLine(u"typed"_qs));
    LineHeightCache cache = knownCounts(1000);
    cache.reconcile(before, after);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(cache.countOf(i), i == 500 ? 1 : i % 3 + 1) << i;
}

TEST(LineHeightCacheTest, InsertingAndDeletingShiftTheLaterCounts)
{
    const CodeLines before = numbered(30);
    const CodeLines inserted =
        CodeLinesEdit::replaceRange(before, 10, 10, {before[10], CodeLine(u"new"_qs)});
    LineHeightCache cache = knownCounts(30);
    cache.reconcile(before, inserted);
    EXPECT_EQ(cache.length(), 31);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(cache.countOf(i), i % 3 + 1);
    EXPECT_EQ(cache.countOf(11), 1);
    for (int i = 12; i < 31; ++i)
        EXPECT_EQ(cache.countOf(i), (i - 1) % 3 + 1);

    LineHeightCache again = knownCounts(31);
    const CodeLines deleted = CodeLinesEdit::replaceRange(inserted, 11, 11, {});
    again.reconcile(inserted, deleted);
    EXPECT_EQ(again.length(), 30);
    EXPECT_EQ(again.countOf(12), 13 % 3 + 1);
}

// With no line in common nothing can be carried over, so the 40 new lines start at one row each.
TEST(LineHeightCacheTest, ANewTextSharingNoLineCountsOneRowEach)
{
    LineHeightCache cache = knownCounts(50);
    std::vector<CodeLine> other;
    for (int i = 0; i < 40; ++i)
        other.emplace_back(u"other %1"_qs.arg(i));
    cache.reconcile(numbered(50), CodeLines::of(std::move(other)));
    EXPECT_EQ(cache.length(), 40);
    EXPECT_EQ(cache.totalUnits(), 40);
}

// The cache knows 5 lines but the old list has 6, so counts and lines cannot be paired. The cache
// then takes the new length, 7, with one row per line.
TEST(LineHeightCacheTest, ReconcileAgainstAnotherLengthStartsOver)
{
    LineHeightCache cache = knownCounts(5);
    cache.reconcile(numbered(6), numbered(7));
    EXPECT_EQ(cache.length(), 7);
    EXPECT_EQ(cache.totalUnits(), 7);
}

TEST(LineHeightCacheTest, TreeAgreesWithALinearSumAfterManyUpdates)
{
    LineHeightCache cache;
    cache.resetAll(257, 2, 100);
    int expectedTotal = 257;
    for (int i = 0; i < 257; i += 7) {
        cache.setCount(i, 4);
        // Each of these lines goes from one row to four, so the total grows by three: 37 lines
        // give 257 + 111 = 368.
        expectedTotal += 3;
    }
    EXPECT_EQ(cache.totalUnits(), expectedTotal);
    double offset = 0;
    for (int i = 0; i < 257; ++i) {
        ASSERT_DOUBLE_EQ(cache.offsetOf(i), offset) << i;
        // The offset is the exact top of line i, so the lookup has to return i and not the line
        // above.
        ASSERT_EQ(cache.indexAtOffset(offset), i) << i;
        offset += cache.countOf(i) * 2;
    }
}

} // namespace
