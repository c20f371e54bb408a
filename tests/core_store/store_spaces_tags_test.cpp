/*
 * Checks the rules for spaces and tags directly on a NotesStore: which names and ids are accepted,
 * how spaces keep their order, and how tags are counted per scope. The space tests work by name
 * through names() and idOf(), since ids exist only once a space is made. The tag tests share four
 * notes made in SetUp, and several expected numbers are counts over those notes, so a change there
 * shifts the results below.
 */
#include "store/store_error.h"
#include "store_fixture.h"

#include <gmock/gmock.h>
#include <map>

namespace vesko::store::test {
namespace {

using ::testing::ElementsAre;

class SpacesTest : public StoreTest {
protected:
    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        for (const SpaceItem& space : store().spaceList()) {
            result.push_back(space.name);
        }
        return result;
    }
    // An unknown name gives an empty id. The store refuses that as a space id, so a mistyped name
    // shows up as an error.
    std::string idOf(const std::string& name)
    {
        for (const SpaceItem& space : store().spaceList()) {
            if (space.name == name) {
                return space.id;
            }
        }
        return {};
    }
};

TEST_F(SpacesTest, CreateTrimsRenameAndListKeepOrder)
{
    store().spaceCreate("  A  ");
    store().spaceCreate("B");
    // Renaming trims as well and keeps the space in its place, so "Bee" stays second.
    store().spaceUpdate(idOf("B"), " Bee ");
    EXPECT_THAT(names(), ElementsAre("A", "Bee"));
}

// SpacesTest already brings the base test class, so the parameter comes from WithParamInterface;
// TestWithParam would add that base a second time.
class BadSpaceName : public SpacesTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadSpaceName, IsRefused)
{
    // "Taken" is there for the value "taken", which shows that names differing only in case
    // collide. "Other" is the space that the rename is tried on.
    store().spaceCreate("Taken");
    store().spaceCreate("Other");
    EXPECT_THROW((void)store().spaceCreate(GetParam()), StoreError);
    EXPECT_THROW(store().spaceUpdate(idOf("Other"), GetParam()), StoreError);
    // A refused create must add nothing and a refused rename must leave the old name in place.
    EXPECT_THAT(names(), ElementsAre("Taken", "Other"));
}

// The rule of the name fields holds for every caller: "../.." could come from an imported file.
INSTANTIATE_TEST_SUITE_P(Table, BadSpaceName,
                         ::testing::Values("", "   ", std::string(51, 'x'), "a\nb", "taken", "../..",
                                           "..", ".hidden", "-dash", "a/b", "Caf\u00e9",
                                           "\U0001F600"));

TEST_F(SpacesTest, NamesTheFieldsLetThroughAreTaken)
{
    // A digit or an underscore may come first, unlike a dot or a dash. U+3000 is the wide space of
    // East Asian text, and it is trimmed like an ordinary one.
    for (const char* name : {"工作 2026", "a.b-c_d", "_x", "9 lives", "\u3000Wide\u3000"}) {
        EXPECT_NO_THROW((void)store().spaceCreate(name)) << name;
    }
    EXPECT_THAT(names(), ElementsAre("工作 2026", "a.b-c_d", "_x", "9 lives", "Wide"));
}

TEST_F(SpacesTest, SpaceOperationsRefuseUnknownAndSystemIds)
{
    for (const std::string id : {"missing", "inbox", "", "TRASH", "all"}) {
        EXPECT_THROW(store().spaceUpdate(id, "x"), StoreError) << id;
        EXPECT_THROW(store().spaceDelete(id), StoreError) << id;
        // For a real space, a move with neither neighbour is valid and puts it first, so the
        // refusal here must come from the id.
        EXPECT_THROW(store().spaceUpdateOrder(id, std::nullopt, std::nullopt), StoreError) << id;
    }
}

TEST_F(SpacesTest, DeletingASpaceMovesItsNotesToTheInbox)
{
    const std::string space = store().spaceCreate("Gone");
    const std::string live = create("live", space);
    const std::string trashed = create("trashed", space);
    // The trashed note still belongs to the space when that is deleted, so the move to the inbox
    // has to reach notes in the trash as well.
    store().noteDelete({trashed});
    store().spaceDelete(space);

    EXPECT_TRUE(store().spaceList().empty());
    EXPECT_FALSE(store().noteDetail(live).spaceId);
    NoteListQuery inbox;
    // An empty filter means the inbox, while an absent or "all" filter would not prove where the
    // note went.
    inbox.filter = "";
    EXPECT_EQ(ids(store().noteList(inbox)), std::vector<std::string>{live});
    // Restored after its space is gone, the note must come back without a space rather than point
    // to a missing one.
    store().noteRestoreDelete({trashed});
    EXPECT_FALSE(store().noteDetail(trashed).spaceId);
    EXPECT_EQ(store().noteCount().counts.at(0).second, 2);
}

// One move, written with space names because ids are made at run time. An empty prev or next means
// that neighbour is not given; order is the full list expected afterwards.
struct ReorderCase {
    const char* name;
    std::string moved;
    std::optional<std::string> prev;
    std::optional<std::string> next;
    std::vector<std::string> order;
};

// GoogleTest finds this by its argument type and uses it for the case in messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const ReorderCase& row, std::ostream* out)
{
    *out << row.name;
}

class SpaceReorder : public SpacesTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(SpaceReorder, GivesTheOrderOfTheMove)
{
    // The start is always A, B, C. Moving C with prev A and next B gives A, C, B. With A given as
    // both neighbours the result is the same, since prev wins; next would have given C, A, B.
    for (const char* name : {"A", "B", "C"}) {
        store().spaceCreate(name);
    }
    const auto id = [&](const std::optional<std::string>& name) -> std::optional<std::string> {
        return name ? std::optional(idOf(*name)) : std::nullopt;
    };
    store().spaceUpdateOrder(idOf(GetParam().moved), id(GetParam().prev), id(GetParam().next));
    EXPECT_EQ(names(), GetParam().order);
    // Opening the store again proves that the order is kept in the file and not just in memory.
    reopen();
    EXPECT_EQ(names(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpaceReorder,
    ::testing::Values(ReorderCase{"between", "C", "A", "B", {"A", "C", "B"}},
                      ReorderCase{"before_next", "A", std::nullopt, "C", {"B", "A", "C"}},
                      ReorderCase{
                          "neither_goes_first", "B", std::nullopt, std::nullopt, {"B", "A", "C"}},
                      ReorderCase{"to_the_end", "A", "C", std::nullopt, {"B", "C", "A"}},
                      ReorderCase{"prev_wins", "C", "A", "A", {"A", "C", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpacesTest, FailedReorderChangesNothing)
{
    for (const char* name : {"A", "B", "C"}) {
        store().spaceCreate(name);
    }
    EXPECT_THROW(store().spaceUpdateOrder(idOf("A"), std::string("missing"), std::nullopt),
                 StoreError);
    // A space cannot be its own neighbour.
    EXPECT_THROW(store().spaceUpdateOrder(idOf("A"), idOf("A"), std::nullopt), StoreError);
    EXPECT_THAT(names(), ElementsAre("A", "B", "C"));
}

// Tags: four notes, two spaces, one in the trash.
class TagsTest : public StoreTest {
protected:
    void SetUp() override
    {
        m_space = store().spaceCreate("S");
        // Tags are paths: "work/project" also brings its parent "work" into being.
        create("1", std::nullopt, {"work/project", "life"});
        create("2", m_space, {"work"});
        // "Work" and "work" are two separate tags, so unlike space names tags keep case apart.
        create("3", m_space, {"work/project/x", "Work"});
        const std::string trashed = create("4", std::nullopt, {"work/old"});
        store().noteDelete({trashed});
    }

    std::map<std::string, std::pair<std::int64_t, bool>>
    level(const std::optional<std::string>& parent, const std::optional<std::string>& space,
          bool deleted)
    {
        std::map<std::string, std::pair<std::int64_t, bool>> result;
        for (const TagListItem& item : store().tagListWithNoteCount(parent, space, deleted)) {
            // A missing count becomes -1, so it cannot pass for a real count of 0. The map sorts
            // by path, so this helper says nothing about the order the store answers in.
            result[item.fullPath] = {item.noteCount.value_or(-1), item.hasChildren};
        }
        return result;
    }

    std::string tagId(const std::string& path)
    {
        // Looks at the first page only, which is enough for the few tags made in SetUp. An unknown
        // path gives an empty id.
        auto page = store().tagFlatListWithNoteCount(std::nullopt, false, 1);
        for (const auto& item : page.items) {
            if (item.fullPath == path) {
                return item.id;
            }
        }
        return {};
    }

    std::size_t listed(const std::optional<std::string>& filter, const std::string& tag)
    {
        NoteListQuery query;
        query.filter = filter;
        query.tag = tag;
        query.tags = {tag};
        return store().noteList(query).items.size();
    }

    std::string m_space;
};

TEST_F(TagsTest, TopLevelCountsIncludeSubTagsPerScope)
{
    using Level = std::map<std::string, std::pair<std::int64_t, bool>>;
    // "work" counts 3: note 1 through work/project, note 2 directly and note 3 through
    // work/project/x. Note 4 is in the trash and is left out.
    EXPECT_EQ(level(std::nullopt, std::nullopt, false),
              (Level{{"Work", {1, false}}, {"life", {1, false}}, {"work", {3, true}}}));
    EXPECT_EQ(level(std::nullopt, "all", false), level(std::nullopt, std::nullopt, false));
    EXPECT_EQ(level(std::nullopt, "", false), (Level{{"life", {1, false}}, {"work", {1, true}}}));
    // An absent scope means the same as "all", and "Inbox" the same as the empty one. Further
    // down, "TRASH" selects the trash even with the deleted flag off.
    EXPECT_EQ(level(std::nullopt, "Inbox", false), level(std::nullopt, "", false));
    EXPECT_EQ(level(std::nullopt, m_space, false),
              (Level{{"Work", {1, false}}, {"work", {2, true}}}));
    EXPECT_EQ(level(std::nullopt, "trash", true), (Level{{"work", {1, true}}}));
    EXPECT_EQ(level(std::nullopt, "TRASH", false), (Level{{"work", {1, true}}}));
    EXPECT_TRUE(level(std::nullopt, "no-such-space", false).empty());
}

TEST_F(TagsTest, ChildLevelsAndCountsMatchTheNoteListFilter)
{
    using Level = std::map<std::string, std::pair<std::int64_t, bool>>;
    // "work/project" counts notes 1 and 3. "work/old" is missing from this level because its one
    // note is in the trash; the trash scope below shows it.
    EXPECT_EQ(level(tagId("work"), std::nullopt, false), (Level{{"work/project", {2, true}}}));
    EXPECT_EQ(level(tagId("work/project"), std::nullopt, false),
              (Level{{"work/project/x", {1, false}}}));
    EXPECT_EQ(level(tagId("work"), "trash", true), (Level{{"work/old", {1, false}}}));

    for (const std::optional<std::string>& scope :
         {std::optional<std::string>("all"), std::optional<std::string>(""),
          std::optional<std::string>(m_space)}) {
        // Whatever number stands beside a tag, choosing that tag in the same scope must list
        // exactly that many notes.
        const auto tags = store().tagFlatListWithNoteCount(scope, false, 1);
        for (const auto& item : tags.items) {
            EXPECT_EQ(static_cast<std::size_t>(item.noteCount.value_or(0)),
                      listed(scope, item.fullPath))
                << item.fullPath;
        }
    }
    // A slash at the end makes no difference, but a part of a name does: "wor" is no tag, so it
    // must not match "work".
    EXPECT_EQ(listed("all", "work/"), 3u);
    EXPECT_EQ(listed("all", "wor"), 0u);
}

TEST_F(TagsTest, BadParentIdsAreRefused)
{
    // First a parent id that is not a number, then a number that no tag has, and last page 0,
    // which is refused because pages start at 1.
    EXPECT_THROW((void)store().tagListWithNoteCount(std::string("abc"), std::nullopt, false),
                 StoreError);
    EXPECT_THROW((void)store().tagListWithNoteCount(std::string("999999"), std::nullopt, false),
                 StoreError);
    EXPECT_THROW((void)store().tagFlatListWithNoteCount(std::nullopt, false, 0), StoreError);
}

TEST_F(TagsTest, FlatPagesListParentsFirstAndEndWithHasMoreFalse)
{
    const auto page = store().tagFlatListWithNoteCount(std::nullopt, false, 1);
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(page.page, 1u);
    std::vector<std::string> paths;
    for (const auto& item : page.items) {
        paths.push_back(item.fullPath);
    }
    // Capitals sort before small letters, and a parent comes before its children, so a reader can
    // build the tree in one pass.
    EXPECT_THAT(paths, ElementsAre("Work", "life", "work", "work/project", "work/project/x"));
    EXPECT_EQ(page.items[3].parentId, page.items[2].id);
    EXPECT_EQ(page.items[3].name, "project");
    EXPECT_EQ(page.items[2].parentId, "");
    EXPECT_TRUE(page.items[2].extraFlag);
    EXPECT_EQ(page.items[2].noteCount, 3);
}

TEST_F(TagsTest, ManyTagsArePagedWithHasMore)
{
    for (int note = 0; note < 2; ++note) {
        std::vector<std::string> many;
        for (int i = 0; i < 115; ++i) {
            // The first note gets t0 to t114 and the second t115 to t229, so no tag is used twice.
            many.push_back("bulk/t" + std::to_string(note * 115 + i));
        }
        create("bulk", std::nullopt, many);
    }
    std::size_t total = 0;
    std::uint32_t page = 1;
    for (;;) {
        const auto out = store().tagFlatListWithNoteCount(std::nullopt, false, page);
        total += out.items.size();
        if (!out.hasMore) {
            break;
        }
        // Goes on from the page number the store answered. When the loop stops, page still holds
        // the last page asked for.
        page = out.page + 1;
    }
    EXPECT_EQ(page, 3u);
    // 230 tags under "bulk", "bulk" itself, and the five live tags from SetUp, 236 in all.
    EXPECT_EQ(total, 230u + 1u + 5u);
}

TEST_F(TagsTest, UnusedTagsDisappear)
{
    NoteListQuery query;
    query.filter = "all";
    for (const NoteItem& item : store().noteList(query).items) {
        // This only moves the notes to the trash. The loop runs over a list fetched once, so
        // deleting does not disturb it.
        store().noteDelete({item.id});
    }
    // The second pass empties the trash, which by now also holds the note that SetUp put there.
    // With no note left to use them, the tags must be gone from both listings.
    for (const NoteItem& item : store().noteListDeleted(std::nullopt).items) {
        store().noteDeletePermanent({item.id});
    }
    EXPECT_TRUE(store().tagFlatListWithNoteCount("trash", true, 1).items.empty());
    EXPECT_TRUE(store().tagListWithNoteCount(std::nullopt, std::nullopt, true).empty());
}

} // namespace
} // namespace vesko::store::test
