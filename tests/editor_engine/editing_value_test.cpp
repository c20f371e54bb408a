/*
 * Checks the plain value types of the editor without a controller: positions, ranges, selections
 * and the editing value that combines lines, selection and composing range. Selections keep a base
 * and an extent in the order the user made them, while start and end give document order, and the
 * tests move between these two views. The last tests show which parts of the line storage count
 * when values are compared or tested for being initial.
 */
#include "editor_engine/model/code_line_editing_value.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

constexpr auto up = TextAffinity::upstream;
constexpr auto down = TextAffinity::downstream;

// Takes base before extent and may run backward. The affinities are left at their default,
// downstream, as the text form tested below shows.
CodeLineSelection range(int baseIndex, int baseOffset, int extentIndex, int extentOffset)
{
    return {baseIndex, baseOffset, extentIndex, extentOffset};
}

// The expected positions are written in document order, whichever way the selection runs.
struct OrderCase {
    const char* name;
    CodeLineSelection selection;
    CodeLinePosition start;
    CodeLinePosition end;
};

class SelectionOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SelectionOrderTest, StartAndEndFollowDocumentOrder)
{
    EXPECT_EQ(GetParam().selection.start(), GetParam().start);
    EXPECT_EQ(GetParam().selection.end(), GetParam().end);
}

// The line decides before the column: with base (3,5) and extent (1,2) the selection starts at
// (1,2). On one line the columns decide, so 7 back to 4 starts at 4.
INSTANTIATE_TEST_SUITE_P(
    Values, SelectionOrderTest,
    ::testing::Values(OrderCase{"backward_over_lines", range(3, 5, 1, 2), {1, 2}, {3, 5}},
                      OrderCase{"backward_on_one_line", range(2, 7, 2, 4), {2, 4}, {2, 7}},
                      OrderCase{"forward", range(1, 0, 4, 0), {1, 0}, {4, 0}},
                      // A collapsed selection starts at its extent and ends at its base.
                      OrderCase{"collapsed_keeps_each_affinity",
                                {2, 3, 2, 3, up, down},
                                {2, 3, down},
                                {2, 3, up}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLineSelectionTest, CollapsedIgnoresAffinity)
{
    EXPECT_TRUE((CodeLineSelection{2, 3, 2, 3, up, down}).isCollapsed());
    EXPECT_FALSE(range(2, 3, 3, 3).isCollapsed());
}

// The other selection is held against a fixed outer one from (1,0) to (4,0).
struct ContainsCase {
    const char* name;
    CodeLineSelection other;
    bool contained;
};

class SelectionContainsTest : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(SelectionContainsTest, ContainsIncludesBothEnds)
{
    EXPECT_EQ(range(1, 0, 4, 0).contains(GetParam().other), GetParam().contained);
}

// Both ends belong to the outer selection, so a caret at (4,0) is inside and (4,1) is one column
// too far. A start at (0,9) lies outside although its column is large, because its line comes
// first. The reversed case runs from (3,1) back to (2,9), so containment must look at start and
// end, not at base and extent.
INSTANTIATE_TEST_SUITE_P(Values, SelectionContainsTest,
                         ::testing::Values(ContainsCase{"itself", range(1, 0, 4, 0), true},
                                           ContainsCase{"inner_lines", range(2, 9, 3, 1), true},
                                           ContainsCase{"collapsed_at_end", range(4, 0, 4, 0),
                                                        true},
                                           ContainsCase{"reversed_inner", range(3, 1, 2, 9), true},
                                           ContainsCase{"starts_before", range(0, 9, 2, 0), false},
                                           ContainsCase{"ends_after", range(1, 0, 4, 1), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLineSelectionTest, FactoriesAndTextForm)
{
    // A range has no direction: its start becomes the base, its end the extent, and both get the
    // downstream affinity.
    EXPECT_EQ(CodeLineSelection::fromRange({6, 2, 5}), (CodeLineSelection{6, 2, 6, 5, down, down}));
    // A text selection keeps its direction, so base 4 and extent 1 stay backward, and its single
    // affinity is given to both ends.
    EXPECT_EQ(CodeLineSelection::fromTextSelection(3, {4, 1, up}),
              (CodeLineSelection{3, 4, 3, 1, up, up}));
    EXPECT_EQ(CodeLineSelection::fromPosition({2, 3, up}), (CodeLineSelection{2, 3, 2, 3, up, up}));
    EXPECT_EQ(range(1, 2, 3, 4).toString(),
              u"CodeLineSelection(baseIndex: 1, baseOffset: 2, baseAffinity: "
              "TextAffinity.downstream, extentIndex: 3, extentOffset: 4, extentAffinity: "
              "TextAffinity.downstream)"_qs);
    EXPECT_EQ((CodeLinePosition{1, 2, up}).toString(),
              u"CodeLinePosition(index: 1, offset: 2, affinity: TextAffinity.upstream)"_qs);
    EXPECT_EQ((CodeLineRange{1, 2, 3}).toString(), u"CodeLineRange(index: 1 start: 2, end: 3)"_qs);
}

TEST(CodeLineEditingValueTest, InitialOnlyWhileTheSegmentIsUnshared)
{
    // A list that was merely given one empty line counts as initial too, so it need not come from
    // CodeLines::initial().
    CodeLines built = CodeLines::empty();
    built.add(CodeLine());
    EXPECT_TRUE((CodeLineEditingValue{built}).isInitial());
    // A list taken over from the initial one no longer counts as initial, so content alone does
    // not decide the answer.
    EXPECT_FALSE((CodeLineEditingValue{CodeLines::from(CodeLines::initial())}).isInitial());
    EXPECT_FALSE((CodeLineEditingValue{CodeLines::of({CodeLine(u"a"_qs)})}).isInitial());
}

TEST(CodeLineEditingValueTest, EqualityComparesTheTextNotItsSegmentation)
{
    std::vector<CodeLine> lines;
    for (int i = 0; i < 300; ++i)
        lines.emplace_back(QString::number(i));
    const CodeLines whole = CodeLines::of(lines);
    CodeLines cut = CodeLines::of({lines.begin(), lines.begin() + 100});
    cut.addFrom(CodeLines::of({lines.begin() + 100, lines.end()}));
    const CodeLineSelection selection = range(1, 0, 2, 1);
    EXPECT_EQ((CodeLineEditingValue{whole, selection, {0, 1}}),
              (CodeLineEditingValue{cut, selection, {0, 1}}));
    // Equal text is not enough: here only the end of the composing range differs, and below only
    // the column of the extent.
    EXPECT_NE((CodeLineEditingValue{whole, selection, {0, 1}}),
              (CodeLineEditingValue{cut, selection, {0, 2}}));
    EXPECT_NE((CodeLineEditingValue{whole, selection}),
              (CodeLineEditingValue{whole, range(1, 0, 2, 2)}));
}

} // namespace
