/*
 * Guards the table of operations: names and numbers are unique, sample rows hold the expected
 * values, and the table hash reacts to edits. The hash cases change a copy of the table and
 * compare its hash with that of the untouched one. The totals are literals, so adding or removing
 * an operation means updating them here.
 */
#include "vesko/wire/operations.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace vesko::wire;

namespace {

TEST(OperationTableTest, NamesAndNumbersAreUnique)
{
    std::set<std::string_view> names;
    std::set<int32_t> numbers;
    for (const OperationInfo& op : kOperations) {
        // insert() reports false in second when the value is already in the set, so a duplicate
        // fails and is printed.
        EXPECT_TRUE(names.insert(op.name).second) << op.name;
        EXPECT_TRUE(numbers.insert(op.number).second) << op.number;
    }
    EXPECT_EQ(names.size(), 63u);
}

TEST(OperationTableTest, RowsMatchTheIndex)
{
    // Whole rows are compared, so a lookup that lands on a neighbouring row fails.
    EXPECT_EQ(operationInfo(Op::noteMaskAsPinned),
              (OperationInfo{"noteMaskAsPinned", "note", 48, OpKind::Async, ErrorStyle::Message}));
    EXPECT_EQ(operationInfo(Op::verifyOtaArtifact),
              (OperationInfo{"verifyOtaArtifact", "ota", 101, OpKind::Sync, ErrorStyle::Text}));
    EXPECT_EQ(operationInfo(Op::deployRun),
              (OperationInfo{"deployRun", "deploy", 13, OpKind::Stream, ErrorStyle::Message}));
    EXPECT_EQ(findOperation("getTimeZone")->number, 21);
    EXPECT_FALSE(findOperation(1000).has_value());

    int sync = 0;
    int stream = 0;
    int noDecoder = 0;
    for (const OperationInfo& op : kOperations) {
        // A comparison adds 1 when true and 0 when false, so each sum counts the matching rows.
        sync += op.kind == OpKind::Sync;
        stream += op.kind == OpKind::Stream;
        noDecoder += op.errorStyle == ErrorStyle::None;
    }
    EXPECT_EQ(sync, 6);
    EXPECT_EQ(stream, 2);
    EXPECT_EQ(noDecoder, 6);
}

TEST(OperationTableTest, HashIsTheCompiledConstant)
{
    // A constant that no longer fits the table stops the build here, before any test runs.
    static_assert(kContentHash == static_cast<int32_t>(operationTableHash(kOperations)));
    EXPECT_NE(kContentHash, 0);
}

struct TableEdit {
    const char* name;
    std::function<void(std::array<OperationInfo, kOperations.size()>&)> apply;
};
// Cases print as their names, which keeps CTest's test names short.
inline void PrintTo(const TableEdit& c, std::ostream* os) { *os << c.name; }


class HashChangeTest : public testing::TestWithParam<TableEdit> {};

TEST_P(HashChangeTest, AnyEditChangesTheHash)
{
    // auto drops the const, which gives a copy that the edit may change while kOperations stays as
    // the reference.
    auto table = kOperations;
    GetParam().apply(table);
    EXPECT_NE(operationTableHash(table), operationTableHash(kOperations));
}

INSTANTIATE_TEST_SUITE_P(
    Wire, HashChangeTest,
    testing::Values(TableEdit{"renamed", [](auto& t) { t[5].name = "noteLists"; }},
                    TableEdit{"moduleChanged", [](auto& t) { t[5].module = "notes"; }},
                    TableEdit{"renumbered", [](auto& t) { t[5].number = 142; }},
                    TableEdit{"kindChanged", [](auto& t) { t[5].kind = OpKind::Sync; }},
                    TableEdit{"errorStyleChanged",
                              [](auto& t) { t[5].errorStyle = ErrorStyle::Text; }},
                    TableEdit{"rowsSwapped", [](auto& t) { std::swap(t[0], t[1]); }},
                    TableEdit{"characterMovedBetweenFields",
                              [](auto& t) {
                                  // Run together, the two fields read "localApiStartlocal_api",
                                  // the same characters as "localApiStart" followed by
                                  // "local_api". A hash that joined fields without marking where
                                  // one ends would miss this edit.
                                  t[4].name = "localApiStartl";
                                  t[4].module = "ocal_api";
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HashChangeTest, DroppingTheLastRowChangesTheHash)
{
    EXPECT_NE(operationTableHash(std::span(kOperations).first(kOperations.size() - 1)),
              operationTableHash(kOperations));
}

} // namespace
