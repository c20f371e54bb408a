// The note list's rows: sequences that share pages never see each other's changes.

#include "fake_note_core.h"
#include "notes/note_rows.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using mirt::notes::NoteRows;
using mirt::testing::rowsOf;

// Two lists grown from the same base must not see each other's rows. An append that wrote into a
// page the lists share would show c0 in other or d0 in longer.
TEST(NoteRowsTest, BranchesOfOneSequenceStayApart)
{
    const NoteRows base = NoteRows().appended(rowsOf("a", 3)).appended(rowsOf("b", 2));
    const NoteRows longer = base.appended(rowsOf("c", 1));
    const NoteRows other = base.appended(rowsOf("d", 2));
    EXPECT_EQ(base.ids(), QStringList({"a0", "a1", "a2", "b0", "b1"}));
    EXPECT_EQ(longer.ids(), QStringList({"a0", "a1", "a2", "b0", "b1", "c0"}));
    EXPECT_EQ(other.ids(), QStringList({"a0", "a1", "a2", "b0", "b1", "d0", "d1"}));
    EXPECT_EQ(other.at(6).id, "d1");
    EXPECT_EQ(other.indexOf("d0"), 5);
    EXPECT_EQ(longer.indexOf("d0"), -1);
    // Five rows make 4 the last valid index, so 5 is the first that must throw instead of reading
    // past the end.
    EXPECT_THROW((void)base.at(5), std::out_of_range);
}

TEST(NoteRowsTest, ChangesShareEveryPageTheyDoNotTouch)
{
    const NoteRows base = NoteRows().appended(rowsOf("a", 3)).appended(rowsOf("b", 2));
    auto item = base.at(3);
    item.title = "changed";
    const NoteRows patched = base.replaced(3, item);
    // Addresses are compared because an equal copy of the row would pass a comparison by value.
    // This needs at() to return a reference to the stored row.
    EXPECT_EQ(&patched.at(0), &base.at(0)) << "the first page is shared";
    EXPECT_EQ(patched.at(3).title, "changed");
    EXPECT_EQ(base.at(3).title, "Title b0");
    EXPECT_NE(patched, base);
    EXPECT_EQ(base, base.appended({}));

    EXPECT_EQ(base.removedAt(1).ids(), QStringList({"a0", "a2", "b0", "b1"}));
    EXPECT_EQ(base.prepended(rowsOf("x", 1)[0]).ids().first(), "x0");
    const NoteRows inserted = base.inserted(4, rowsOf("x", 1)[0]);
    EXPECT_EQ(inserted.ids(), QStringList({"a0", "a1", "a2", "b0", "x0", "b1"}));
    EXPECT_EQ(&inserted.at(0), &base.at(0)) << "the page it does not land in is shared";
    // An index past the end is no error here: 99 in a list of five rows puts the new row last.
    EXPECT_EQ(base.inserted(99, rowsOf("x", 1)[0]).ids().last(), "x0");
    EXPECT_EQ(base.removedIf([](const auto& row) { return row.id.startsWith('a'); }).ids(),
              QStringList({"b0", "b1"}));
    EXPECT_EQ(base.removedIf([](const auto&) { return false; }), base);
    EXPECT_EQ(base.removedIf([](const auto&) { return true; }).size(), 0);
}

TEST(NoteRowsTest, ChangedSinceNamesOnlyThePagesThatAreNotTheSame)
{
    using Spans = std::vector<std::pair<qsizetype, qsizetype>>;
    // The rows lie at 0 to 2 for a, 3 and 4 for b, 5 and 6 for c. Spans count base's rows and
    // include both ends, so patching row 3 names its whole page as {3, 4}. Removing or prepending
    // a row gives {0, 6}, the whole of base. Rows appended after base's last one are not reported.
    const NoteRows base =
        NoteRows().appended(rowsOf("a", 3)).appended(rowsOf("b", 2)).appended(rowsOf("c", 2));
    auto item = base.at(3);
    item.title = "changed";
    const struct {
        const char* name;
        NoteRows after;
        Spans spans;
    } cases[] = {
        {"same", base, {}},
        {"page appended", base.appended(rowsOf("d", 4)), {}},
        {"one row patched", base.replaced(3, item), {{3, 4}}},
        {"patched then appended", base.replaced(3, item).appended(rowsOf("d", 1)), {{3, 4}}},
        {"row removed", base.removedAt(1), {{0, 6}}},
        {"row prepended", base.prepended(rowsOf("x", 1)[0]), {{0, 6}}},
        {"equal rows in new pages", NoteRows().appended(rowsOf("a", 3)), {{0, 6}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.after.changedSince(base), c.spans) << c.name;
    }
    // An empty earlier list has no rows that could have changed, so the result is empty however
    // many rows there are now.
    EXPECT_EQ(base.changedSince(NoteRows()), Spans{});
}
