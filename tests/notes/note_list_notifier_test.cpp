// The note list's state against a fake core: cursors, the calls each filter makes, editor
// saves, deletes, restores and pins, core readiness, and overlapping loads.

#include "../shell_services/task_runner.h"
#include "fake_note_core.h"
#include "notes/note_list_notifier.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "recent_notes_fixture.h"
#include "test_printers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace mirt::notes;
using mirt::core_bridge::NoteItem;
using mirt::spaces::FilterState;
using mirt::spaces::FilterStateNotifier;
using mirt::testing::FakeNoteCore;
using mirt::testing::Gate;
using mirt::testing::RecentNotesFolders;
using mirt::testing::rowsOf;
using mirt::testing::runTask;
using OptionalText = std::optional<QString>;

namespace {

using ::PrintTo;

// Stands for the object that reports changes in core readiness. The signal carries no value; the
// list asks the readiness function again when it hears it.
class FakeSource final : public mirt::platform::NotifierBase {
public:
    void announce() { emit changed(); }
};

// Keeps each failure as "event:message" and adds " (no error)" when no exception came with it.
// Comparing the plain text therefore also proves that the exception was handed on.
class RecordingAnalytics final : public mirt::analytics::AnalyticsService {
public:
    QStringList failures;

    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr& error,
                      const QString& message) override
    {
        failures << event + QLatin1Char(':') + message + (error ? "" : " (no error)");
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

void settle()
{
    // Handling one event can queue another, for example when a coroutine goes on and posts its
    // next step, so several rounds are run.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The order of the members matters. The notes reference is bound by makeHolder(), which uses the
// links, filter, analytics and holder, so it has to be declared after them. On destruction the
// holder goes before the core and the notifiers it refers to.
class NoteListNotifierTest : public ::testing::Test {
protected:
    FakeNoteCore core;
    FakeSource bootstrap;
    NoteListLinks::CoreReadiness readiness{true, {}};
    NoteListLinks links;
    FilterStateNotifier filter;
    RecordingAnalytics analytics;
    RecentNotesFolders folders;
    RecentOpenedNotesNotifier recentNotes{folders.environment()};
    std::optional<NoteListNotifier> holder;
    NoteListNotifier& notes;

    // The links are connected before the holder exists, as the composition root does.
    NoteListNotifierTest() : notes(makeHolder()) {}

    NoteListNotifier& makeHolder()
    {
        // The function captures the fixture and not the value, so a test that assigns readiness
        // later is answered with the new one.
        links.connectCoreReadiness(&bootstrap, [this] { return readiness; });
        return holder.emplace(NoteListNotifier::Services{
            links, filter, analytics,
            [this]() -> RecentOpenedNotesNotifier& { return recentNotes; },
            [this]() -> mirt::core_bridge::CoreLibApi& { return core; }});
    }

    QStringList ids() const { return notes.state().items.ids(); }

    // Loads the first page under the current filter and runs until it is done. It accounts for one
    // entry in core.calls, which the call counts in the tests include.
    void loadRows(const QString& prefix, int count, OptionalText query = std::nullopt)
    {
        core.pages.push_back(rowsOf(prefix, count));
        runTask(notes.refresh(filter.state(), std::move(query)));
    }
};

// --- Cursors -------------------------------------------------------------------------------

struct CursorCase {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores.
    const char* name;
    // The rows listed before the page arrives. The page's own rows are added to them to find the
    // next offset.
    qsizetype held;
    NoteListCursorMode mode;
    int page;
    OptionalText expected;
};

class NoteListCursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(NoteListCursorTest, NamesTheNextPage)
{
    const CursorCase& row = GetParam();
    // Numbered from 1, so the last row of a page of 40 is id40.
    const auto page = rowsOf(QStringLiteral("id"), row.page, 1);
    EXPECT_EQ(computeNoteListNextCursor(row.held, row.mode, page), row.expected);
}

// In the first mode the cursor is an offset until more than 1000 rows are held. 960 + 40 = 1000
// still gives "1000", while 980 + 40 = 1020 gives the last id. The search mode keeps to offsets
// and gives "1020" for the same numbers. An empty page has no next cursor, however many rows are
// held.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListCursorTest,
    ::testing::Values(
        CursorCase{"plain_past_1000_gives_the_last_id", 980,
                   NoteListCursorMode::keysetAfterOffsetCap, 40, QStringLiteral("id40")},
        CursorCase{"plain_up_to_1000_gives_the_offset", 960,
                   NoteListCursorMode::keysetAfterOffsetCap, 40, QStringLiteral("1000")},
        CursorCase{"search_gives_offsets_throughout", 980, NoteListCursorMode::offsetOnly, 40,
                   QStringLiteral("1020")},
        CursorCase{"first_page", 0, NoteListCursorMode::keysetAfterOffsetCap, 50,
                   QStringLiteral("50")},
        CursorCase{"empty_page_gives_none", 50, NoteListCursorMode::keysetAfterOffsetCap, 0,
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteListNotifierTest, AnEmptyPageCompletesTheListAndKeepsTheCursor)
{
    loadRows("a", 50);
    EXPECT_EQ(notes.state().cursor, QStringLiteral("50"));
    // No page is queued any more, so the fake answers with an empty one. That marks the end of the
    // list but must not wipe the cursor.
    runTask(notes.loadNotes(filter.state(), std::nullopt));
    EXPECT_TRUE(notes.state().isLoadCompleted);
    EXPECT_EQ(notes.state().cursor, QStringLiteral("50"));
    EXPECT_EQ(notes.state().items.size(), 50);
    runTask(notes.loadNotes(filter.state(), std::nullopt));
    EXPECT_EQ(core.calls.size(), 2u) << "nothing more is asked once complete";
}

TEST_F(NoteListNotifierTest, ARefreshPublishesLoadingThenTheRows)
{
    loadRows("a", 3);
    QList<bool> loading;
    // Connected after the first load, so only the second refresh is recorded. It has to publish
    // exactly twice: once loading, once with its rows.
    QObject::connect(&notes, &NoteListNotifier::changed,
                     [&] { loading << notes.state().isLoading; });
    loadRows("b", 2);
    EXPECT_EQ(loading, QList<bool>({true, false}));
}

TEST_F(NoteListNotifierTest, AnEmptyFirstPageIsCompleteWithoutCursor)
{
    // With no rows held there is no earlier cursor to keep, so it stays unset, unlike after the
    // end of a longer list.
    runTask(notes.refresh(filter.state()));
    EXPECT_TRUE(notes.state().isLoadCompleted);
    EXPECT_TRUE(notes.state().items.isEmpty());
    EXPECT_FALSE(notes.state().cursor);
}

TEST_F(NoteListNotifierTest, TheTrashWithASearchListsEverythingByOffset)
{
    filter.setFilter(QStringLiteral("trash"));
    // The word is kept in the state but never reaches the core, because the trash listing takes no
    // query.
    loadRows("t", 50, QStringLiteral("word"));
    core.pages.push_back(rowsOf("t", 50, 50));
    runTask(notes.loadNotes(filter.state(), QStringLiteral("word")));
    ASSERT_EQ(core.calls.size(), 2u);
    for (const auto& call : core.calls) {
        EXPECT_EQ(call.operation, "deleted");
        EXPECT_FALSE(call.query);
    }
    EXPECT_FALSE(core.calls[0].args.cursor);
    // The second call starts after the 50 rows held, and its own 50 bring the cursor to 100.
    EXPECT_EQ(core.calls[1].args.cursor, QStringLiteral("50"));
    EXPECT_EQ(notes.state().cursor, QStringLiteral("100"));
    EXPECT_EQ(notes.state().searchQuery, QStringLiteral("word"));
}

struct CallCase {
    const char* name;
    FilterState filter;
    OptionalText query;
    const char* operation;
    OptionalText filterArgument;
    OptionalText tag;
};

// The fixture is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class NoteListCallTest : public NoteListNotifierTest,
                         public ::testing::WithParamInterface<CallCase> {};

TEST_P(NoteListCallTest, AsksTheCoreForTheFilter)
{
    const CallCase& row = GetParam();
    // No page is queued; only the arguments of the call are of interest here.
    runTask(notes.refresh(row.filter, row.query));
    ASSERT_EQ(core.calls.size(), 1u);
    const auto& call = core.calls[0];
    EXPECT_EQ(call.operation, row.operation);
    EXPECT_EQ(call.args.filter, row.filterArgument);
    EXPECT_EQ(call.args.tag, row.tag);
    // The tag goes out twice, on its own and as a list of one.
    EXPECT_EQ(call.args.tags, row.tag ? std::optional<QStringList>({*row.tag}) : std::nullopt);
    // An empty query counts as no query, so neither case may hand one to the core.
    EXPECT_EQ(call.query, row.query && !row.query->isEmpty() ? row.query : std::nullopt);
}

// Without a space the core is asked for "all", but an empty space id is a filter of its own and
// must be sent as it is. Tags keep their trailing slash. An empty search goes to the plain listing
// and not to the search call.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListCallTest,
    ::testing::Values(
        CallCase{"all_notes", {}, std::nullopt, "list", QStringLiteral("all"), std::nullopt},
        CallCase{"inbox_sent_unchanged", {QStringLiteral(""), std::nullopt}, std::nullopt, "list",
                 QStringLiteral(""), std::nullopt},
        CallCase{"space_with_tag", {QStringLiteral("s1"), QStringLiteral("work/")}, std::nullopt,
                 "list", QStringLiteral("s1"), QStringLiteral("work/")},
        CallCase{"empty_search_is_a_listing", {}, QStringLiteral(""), "list",
                 QStringLiteral("all"), std::nullopt},
        CallCase{"search_in_a_tag", {std::nullopt, QStringLiteral("a")}, QStringLiteral("q"),
                 "search", QStringLiteral("all"), QStringLiteral("a")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Core readiness and failures -----------------------------------------------------------

TEST_F(NoteListNotifierTest, WithoutTheCoreTheListIsEmptyAndCompleteWhateverTheFilter)
{
    loadRows("a", 3);
    // Changed without an announcement, so each refresh has to ask for readiness itself.
    readiness = {false, QStringLiteral("core missing")};
    for (const FilterState& each : {FilterState{}, FilterState{QStringLiteral("trash"), {}},
                                    FilterState{QStringLiteral("s"), QStringLiteral("t")}}) {
        runTask(notes.refresh(each, QStringLiteral("q")));
        EXPECT_TRUE(notes.state().items.isEmpty());
        EXPECT_TRUE(notes.state().isLoadCompleted);
        EXPECT_FALSE(notes.state().searchQuery);
    }
    // The one call is from loadRows; the three refreshes never got as far as the core.
    EXPECT_EQ(core.calls.size(), 1u);
}

TEST_F(NoteListNotifierTest, FollowsTheCoreComingAndGoing)
{
    loadRows("a", 3, QStringLiteral("q"));
    readiness = {false, QStringLiteral("core missing")};
    // The list is emptied within the signal, with no events handled in between.
    bootstrap.announce();
    EXPECT_TRUE(notes.state().isLoadCompleted);
    EXPECT_TRUE(notes.state().items.isEmpty());

    readiness = {true, {}};
    core.pages.push_back(rowsOf("b", 2));
    // The core's return starts a refresh that no one here waits for, so settle() lets it finish.
    bootstrap.announce();
    settle();
    EXPECT_EQ(ids(), QStringList({"b0", "b1"}));
    EXPECT_EQ(core.calls.back().operation, "list") << "the stored search was cleared";
}

TEST_F(NoteListNotifierTest, AFailedPageKeepsTheRowsAndIsReportedOnce)
{
    loadRows("a", 3);
    core.failListing = true;
    // A further page that fails leaves the rows already listed, ends loading and sets the error.
    runTask(notes.loadNotes(filter.state(), std::nullopt));
    EXPECT_EQ(ids(), QStringList({"a0", "a1", "a2"}));
    EXPECT_FALSE(notes.state().isLoading);
    EXPECT_TRUE(notes.state().loadError);
    // Checked before the second failure below, so the list holds exactly one report.
    EXPECT_EQ(analytics.failures, QStringList({"note_load_fail:CoreCallException(listing refused)"}));

    // A refresh starts the list over, so when it fails there are no old rows to fall back on.
    runTask(notes.refresh(filter.state()));
    EXPECT_TRUE(notes.state().items.isEmpty()) << "a failed refresh leaves an empty list";
    EXPECT_TRUE(notes.state().loadError);
}

// --- Editor saves --------------------------------------------------------------------------

EditorNoteSave saved(const QString& id, OptionalText spaceId = std::nullopt,
                     QStringList tags = {})
{
    // The dates are plain markers. The patch test looks for "u" to see that the saved date reached
    // the row.
    return EditorNoteSave{.noteId = id,
                          .title = QStringLiteral("New ") + id,
                          .summary = QStringLiteral("summary"),
                          .spaceId = std::move(spaceId),
                          .spaceName = std::nullopt,
                          .tags = std::move(tags),
                          .createdAt = QStringLiteral("c"),
                          .updatedAt = QStringLiteral("u")};
}

// The save is applied to a loaded list of n0, n1 and n2, and expected names the ids that must be
// left, in order.
struct PatchCase {
    const char* name;
    FilterState filter;
    OptionalText query;
    EditorNoteSave save;
    QStringList expected;
};

class NoteListPatchTest : public NoteListNotifierTest,
                          public ::testing::WithParamInterface<PatchCase> {};

TEST_P(NoteListPatchTest, PlacesTheSavedNoteAsTheCoreWouldList)
{
    const PatchCase& row = GetParam();
    // The case's filter is set on the shared notifier and not just passed to refresh(), because
    // the list under test was given that notifier and the save brings no filter of its own.
    if (row.filter.spaceId) {
        filter.setFilter(row.filter.spaceId);
    }
    if (row.filter.tagFullPath) {
        filter.setTagFilter(*row.filter.tagFullPath);
    }
    std::vector<NoteItem> page = rowsOf("n", 3);
    // An editor save carries neither a pin nor a snippet, so these two show whether an update
    // keeps what it does not know.
    page[1].pinned = 1;
    page[1].snippet = QStringLiteral("kept");
    core.pages.push_back(page);
    runTask(notes.refresh(filter.state(), row.query));
    notes.patchOrUpsertFromEditor(row.save);
    EXPECT_EQ(ids(), row.expected);
    // In cases where the row was removed or never added there is nothing more to compare.
    if (const qsizetype at = notes.state().items.indexOf(row.save.noteId); at >= 0) {
        const NoteItem& item = notes.state().items.at(at);
        EXPECT_EQ(item.title, row.save.title);
        EXPECT_EQ(item.updatedAt, QStringLiteral("u"));
        if (row.save.noteId == "n1") {
            EXPECT_EQ(item.pinned, 1);
            EXPECT_EQ(item.snippet, QStringLiteral("kept"));
        }
    }
}

const QStringList kAll{"n0", "n1", "n2"};
const QStringList kWithoutN1{"n0", "n2"};

// Under a search a save can update or remove a row but never adds one. A tag covers itself and its
// sub-tags: "work" matches "work/" and "work/plan" but not "workshop", which only shares its first
// letters. Both "" and "inbox" stand for notes without a space. Space ids are compared with their
// case, so "S1" is not "s1". In the trash a saved note is taken out of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListPatchTest,
    ::testing::Values(
        PatchCase{"update_in_place", {}, std::nullopt, saved("n1"), kAll},
        PatchCase{"new_note_first", {}, std::nullopt, saved("x"), {"x", "n0", "n1", "n2"}},
        PatchCase{"search_updates_in_place", {}, QStringLiteral("q"), saved("n1"), kAll},
        PatchCase{"search_adds_no_new_note", {}, QStringLiteral("q"), saved("x"), kAll},
        PatchCase{"search_removes_a_row_that_left_the_filter",
                  {QStringLiteral("s1"), std::nullopt},
                  QStringLiteral("q"),
                  saved("n1", QStringLiteral("s2")),
                  kWithoutN1},
        PatchCase{"tag_no_longer_carried_removes_the_row",
                  {std::nullopt, QStringLiteral("work")},
                  std::nullopt,
                  saved("n1", std::nullopt, {"home"}),
                  kWithoutN1},
        PatchCase{"sub_tag_keeps_the_row",
                  {std::nullopt, QStringLiteral("work")},
                  std::nullopt,
                  saved("n1", std::nullopt, {"work/plan"}),
                  kAll},
        PatchCase{"same_tag_with_slash_keeps_the_row",
                  {std::nullopt, QStringLiteral("work")},
                  std::nullopt,
                  saved("n1", std::nullopt, {"work/"}),
                  kAll},
        PatchCase{"tag_prefix_is_not_a_parent",
                  {std::nullopt, QStringLiteral("work")},
                  std::nullopt,
                  saved("n1", std::nullopt, {"workshop"}),
                  kWithoutN1},
        PatchCase{"inbox_takes_a_note_without_space",
                  {QStringLiteral(""), std::nullopt},
                  std::nullopt,
                  saved("x"),
                  {"x", "n0", "n1", "n2"}},
        PatchCase{"inbox_drops_a_note_moved_to_a_space",
                  {QStringLiteral("inbox"), std::nullopt},
                  std::nullopt,
                  saved("n1", QStringLiteral("s1")),
                  kWithoutN1},
        PatchCase{"space_matches_exactly",
                  {QStringLiteral("s1"), std::nullopt},
                  std::nullopt,
                  saved("x", QStringLiteral("S1")),
                  kAll},
        PatchCase{"trash_takes_nothing",
                  {QStringLiteral("trash"), std::nullopt},
                  std::nullopt,
                  saved("n1"),
                  kWithoutN1}),
    [](const auto& info) { return std::string(info.param.name); });

// Which of the listed rows are pinned ('p') or not ('-'), and where a new note lands: right
// after the pinned ones, where the core lists it.
struct NewNoteCase {
    const char* name;
    const char* pins;
    QStringList expected;
};

class NoteListNewNoteTest : public NoteListNotifierTest,
                            public ::testing::WithParamInterface<NewNoteCase> {};

TEST_P(NoteListNewNoteTest, GoesAfterThePinnedNotes)
{
    const NewNoteCase& row = GetParam();
    // One row per character, so "p--" gives n0 pinned and n1 and n2 not. An empty string gives two
    // empty pages.
    std::vector<NoteItem> page = rowsOf("n", static_cast<int>(qstrlen(row.pins)));
    for (size_t i = 0; i < page.size(); ++i) {
        page[i].pinned = row.pins[i] == 'p' ? 1 : 0;
    }
    // Two pages, so the place may fall inside either.
    std::vector<NoteItem> second(page.begin() + static_cast<std::ptrdiff_t>(page.size() / 2),
                                 page.end());
    // Cut only after the second half has been copied. "ppp-" becomes n0,n1 and n2,n3, so the last
    // pin lies on the second page, and "p--" puts the new note right at the border between the
    // pages.
    page.resize(page.size() / 2);
    core.pages = {page, second};
    runTask(notes.refresh(filter.state()));
    runTask(notes.loadNotes(filter.state(), std::nullopt));
    notes.patchOrUpsertFromEditor(saved("x"));
    EXPECT_EQ(ids(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListNewNoteTest,
    ::testing::Values(NewNoteCase{"none_pinned", "---", {"x", "n0", "n1", "n2"}},
                      NewNoteCase{"one_pinned", "p--", {"n0", "x", "n1", "n2"}},
                      NewNoteCase{"pins_across_pages", "ppp-", {"n0", "n1", "n2", "x", "n3"}},
                      NewNoteCase{"all_pinned", "pp", {"n0", "n1", "x"}},
                      NewNoteCase{"empty_list", "", {"x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every way a row comes in, in turn: "save:x" is an editor save of note x, "refresh:" and
// "more:" a first and a further page with its rows ('*' marks a pinned one). Whatever the
// order, each note is listed once, where the listing puts it, and the next page starts after
// the rows held.
struct RowsInCase {
    const char* name;
    QStringList steps;
    QStringList expected;
    QString cursor;
};

class NoteListRowsInTest : public NoteListNotifierTest,
                           public ::testing::WithParamInterface<RowsInCase> {};

TEST_P(NoteListRowsInTest, ListsEachNoteOnceInTheListingsOrder)
{
    for (const QString& step : GetParam().steps) {
        // The kind is what comes before the first colon; the rest is a note id or a list of ids
        // separated by commas.
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        const QString what = step.section(QLatin1Char(':'), 1);
        if (kind == QStringLiteral("save")) {
            notes.patchOrUpsertFromEditor(saved(what));
            continue;
        }
        std::vector<NoteItem> page;
        for (QString id : what.split(QLatin1Char(','))) {
            NoteItem item;
            // Read before the next line, which removes the star from id itself.
            item.pinned = id.endsWith(QLatin1Char('*')) ? 1 : 0;
            item.id = id.remove(QLatin1Char('*'));
            page.push_back(item);
        }
        core.pages.push_back(page);
        // Only "refresh" starts the list over. A "more" step on a list never loaded fetches its
        // first page, as a list view does.
        runTask(notes.loadNotes(filter.state(), std::nullopt, kind == QStringLiteral("refresh")));
    }
    EXPECT_EQ(ids(), GetParam().expected);
    EXPECT_EQ(notes.state().cursor, GetParam().cursor);
    // Each case ends with a page that has rows, and even one made up of repeats must not be taken
    // for the end of the list.
    EXPECT_FALSE(notes.state().isLoadCompleted);
}

// The cursor normally counts each note held once: n0,n1,n2 followed by n2,n3 gives 4, not 5. A
// note saved before the first page is not added to the offset either. A page of nothing but
// repeats still moves it on, 2 + 2 = 4, since otherwise the same page would be asked for again and
// again.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListRowsInTest,
    ::testing::Values(
        // A note saved (or put back after a crash) before the list was ever loaded, and a list
        // view asking for its first page meanwhile.
        RowsInCase{"save_before_the_first_page", {"save:x", "more:p0*,x,n1"}, {"p0", "x", "n1"},
                   "3"},
        RowsInCase{"saved_twice_before_the_first_page",
                   {"save:x", "save:x", "more:p0*,x"},
                   {"p0", "x"},
                   "2"},
        // An older note opened and saved: put after the pins, then listed further down.
        RowsInCase{"saved_note_listed_again_further_down",
                   {"refresh:p0*,n1", "save:x", "more:n2,x,n3"},
                   {"p0", "x", "n1", "n2", "n3"},
                   "5"},
        // A note made elsewhere moved the listing one row down under the page's offset.
        RowsInCase{"page_moved_under_its_offset",
                   {"refresh:n0,n1,n2", "more:n2,n3"},
                   {"n0", "n1", "n2", "n3"},
                   "4"},
        RowsInCase{"page_of_repeats_only", {"refresh:n0,n1", "more:n0,n1"}, {"n0", "n1"}, "4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteListNotifierTest, ASaveBeforeTheFirstPageLeavesTheFirstLoadToBeDone)
{
    // The save must not show up as a row of its own. A list with one row could pass for a loaded
    // one, and the first page would then not be fetched.
    notes.patchOrUpsertFromEditor(saved("x"));
    EXPECT_TRUE(notes.state().needsFirstLoad());
    EXPECT_TRUE(ids().isEmpty());
}

// --- Deletes, restores, pins ---------------------------------------------------------------

TEST_F(NoteListNotifierTest, EmptyIdListsCallNothing)
{
    loadRows("n", 2);
    runTask(notes.deleteNotes({}, false));
    runTask(notes.deleteNotes({}, true));
    runTask(notes.restoreNotes({}));
    runTask(notes.setPinnedForNotes({}, true));
    EXPECT_TRUE(core.changes.isEmpty());
    // Still just the load above, so an empty pin does not refresh the list either.
    EXPECT_EQ(core.calls.size(), 1u);
}

TEST_F(NoteListNotifierTest, DeletingDropsTheRowsAndTheRecentEntries)
{
    runTask(recentNotes.recordOpened("n1", "one"));
    // This id is not among the listed rows, which shows that only the deleted notes leave the
    // recent entries.
    runTask(recentNotes.recordOpened("keep", "k"));
    loadRows("n", 3);
    runTask(notes.deleteNotes({"n1", "n2"}, true));
    EXPECT_EQ(core.changes, QStringList({"deletePermanent n1,n2"}));
    EXPECT_EQ(ids(), QStringList({"n0"}));
    EXPECT_EQ(mirt::testing::idsOf(recentNotes.state()), QStringList({"keep"}));
}

TEST_F(NoteListNotifierTest, AListingAnsweredAfterADeleteDoesNotBringItsRowsBack)
{
    loadRows("n", 3);
    // The refresh is read before the delete, and answers after it.
    Gate listed;
    // Only the next listing is held. It has already taken its page of four rows, n1 included, when
    // it stops at the gate.
    core.holds = {&listed};
    core.pages.push_back(rowsOf("n", 4));
    auto refresh = notes.refresh(filter.state());
    // Runs to its end while the refresh is still waiting. The refresh then has to leave out n1,
    // and its cursor is 4 - 1 = 3.
    runTask(notes.deleteNotes({"n1"}, false));
    listed.open();
    // A QCoro task can be moved but not copied, so it is handed over to be run to its end.
    runTask(std::move(refresh));
    EXPECT_EQ(ids(), QStringList({"n0", "n2", "n3"}));
    EXPECT_EQ(notes.state().cursor, QStringLiteral("3"))
        << "the next page starts where the core's list goes on";

    // The next refresh lists what the core holds.
    core.pages.push_back(rowsOf("n", 2));
    // The deleted id is held against listings begun before the delete. This one begins after it,
    // so the n1 in its page counts as the core's current answer and is shown.
    runTask(notes.refresh(filter.state()));
    EXPECT_EQ(ids(), QStringList({"n0", "n1"}));
}

TEST_F(NoteListNotifierTest, AFailedDeleteChangesNothingAndIsRaised)
{
    runTask(recentNotes.recordOpened("n1", "one"));
    loadRows("n", 3);
    core.failChange = true;
    // The exception has to reach the caller, with rows and recent entries left as they were, so
    // that nothing vanishes that the core still holds.
    EXPECT_THROW(runTask(notes.deleteNotes({"n1"}, false)), vesko::wire::CoreCallException);
    EXPECT_EQ(ids(), QStringList({"n0", "n1", "n2"}));
    EXPECT_EQ(mirt::testing::idsOf(recentNotes.state()), QStringList({"n1"}));
}

// The three rows carry a deletion date. The tests ask only whether one is set, not what it says.
std::vector<NoteItem> trashedRows()
{
    std::vector<NoteItem> rows = rowsOf("n", 3);
    for (NoteItem& row : rows) {
        row.deletedAt = QStringLiteral("d");
    }
    return rows;
}

TEST_F(NoteListNotifierTest, RestoringInTheTrashRemovesTheRows)
{
    filter.setFilter(QStringLiteral("trash"));
    core.pages.push_back(trashedRows());
    runTask(notes.refresh(filter.state()));
    // The ids are given against the order of the list, so the order of the core call and of the
    // recent entries can be told apart from that of the rows.
    runTask(notes.restoreNotes({"n2", "n0"}));
    EXPECT_EQ(core.changes, QStringList({"restore n2,n0"}));
    EXPECT_EQ(ids(), QStringList({"n1"}));
    // Each restored note becomes the most recently opened, in the given order.
    EXPECT_EQ(mirt::testing::idsOf(recentNotes.state()), QStringList({"n0", "n2"}));
    // The title comes from the row, although the row itself has left the list by now.
    EXPECT_EQ(recentNotes.state().front().titleSnapshot, QStringLiteral("Title n0"));
}

TEST_F(NoteListNotifierTest, RestoringInAllNotesClearsTheDeletionInPlace)
{
    core.pages.push_back(trashedRows());
    runTask(notes.refresh(filter.state()));
    // Covers an id with spaces around it and one the list does not hold. The row is found despite
    // the spaces, while the recent entries keep both ids just as they were given.
    runTask(notes.restoreNotes({" n1 ", "unknown"}));
    EXPECT_EQ(ids(), QStringList({"n0", "n1", "n2"}));
    EXPECT_TRUE(notes.state().items.at(0).deletedAt);
    EXPECT_FALSE(notes.state().items.at(1).deletedAt);
    EXPECT_EQ(mirt::testing::idsOf(recentNotes.state()), QStringList({"unknown", " n1 "}));
    // The first id recorded is the oldest and so sits at the back. Its title was found through the
    // row n1.
    EXPECT_EQ(recentNotes.state().back().titleSnapshot, QStringLiteral("Title n1"));
}

TEST_F(NoteListNotifierTest, PinningRefreshesWithTheStoredSearch)
{
    loadRows("n", 2, QStringLiteral("q"));
    // Each note gets its own call, in the given order, and the listing that follows repeats the
    // query of the last load.
    runTask(notes.setPinnedForNotes({"n1", "n0"}, true));
    EXPECT_EQ(core.changes, QStringList({"pin n1=1", "pin n0=1"}));
    EXPECT_EQ(core.calls.back().operation, "search");
    EXPECT_EQ(core.calls.back().query, QStringLiteral("q"));

    // Once the search is cleared, a pin lists without search and new notes go first again.
    runTask(notes.refresh(filter.state()));
    runTask(notes.setPinnedForNotes({"n1"}, false));
    EXPECT_EQ(core.calls.back().operation, "list");
    // Under a search a new note would not be added, so its appearing here shows that the stored
    // query is gone.
    notes.patchOrUpsertFromEditor(saved("x"));
    EXPECT_EQ(ids().value(0), "x");
}

TEST_F(NoteListNotifierTest, AFailedPinIsRaisedWithoutRefresh)
{
    loadRows("n", 2);
    core.failChange = true;
    EXPECT_THROW(runTask(notes.setPinnedForNotes({"n1"}, true)), vesko::wire::CoreCallException);
    // The one call is the load above: a refused pin stops before the refresh.
    EXPECT_EQ(core.calls.size(), 1u);
}

// --- Overlapping loads ---------------------------------------------------------------------

TEST_F(NoteListNotifierTest, TheNewestRefreshWinsWhateverOrderTheAnswersCome)
{
    Gate first;
    Gate second;
    // Gates and pages are handed out in the order of the calls, so the first of each belongs to
    // filter a and the second to filter b.
    core.holds = {&first, &second};
    core.pages = {rowsOf("A", 2), rowsOf("B", 3)};
    auto refreshA = notes.refresh(FilterState{QStringLiteral("a"), {}});
    auto refreshB = notes.refresh(FilterState{QStringLiteral("b"), {}});
    // The newer refresh is answered first. The older answer then comes last and must neither
    // replace the B rows nor leave the list loading.
    second.open();
    first.open();
    runTask(std::move(refreshA));
    runTask(std::move(refreshB));
    EXPECT_EQ(ids(), QStringList({"B0", "B1", "B2"}));
    EXPECT_FALSE(notes.state().isLoading);
}

TEST_F(NoteListNotifierTest, APageOfThePreviousFilterArrivingLateIsDropped)
{
    loadRows("A", 50);
    Gate late;
    // One gate only: the further page waits at it, while the refresh started later finds none and
    // is answered at once.
    core.holds = {&late};
    core.pages = {rowsOf("A", 50, 50), rowsOf("B", 2)};
    // Started under the old filter and already holding A50 to A99 when the filter changes.
    auto nextPage = notes.loadNotes(filter.state(), std::nullopt);
    filter.setFilter(QStringLiteral("b"));
    runTask(notes.refresh(filter.state()));
    late.open();
    runTask(std::move(nextPage));
    EXPECT_EQ(ids(), QStringList({"B0", "B1"}));
    // Counts the two B rows alone. Had the late page been added, the offset would point past them.
    EXPECT_EQ(notes.state().cursor, QStringLiteral("2"));
}

TEST_F(NoteListNotifierTest, AFilterChangeWithAMountedViewCallsTheCoreOnce)
{
    // Without a view, the home screen's refresh is the one.
    runTask(notes.refreshFromHomeAfterFilterChange(filter.state()));
    EXPECT_EQ(core.calls.size(), 1u);

    {
        // Counts as a mounted view for as long as this object lives, and the end of the block
        // takes it back.
        const NoteListNotifier::ViewRegistration view = notes.registerMountedView();
        filter.setFilter(QStringLiteral("s1"));
        core.pages.push_back(rowsOf("S", 2));
        // With a view mounted this makes no call, because the view refreshes for itself in the
        // next line. That leaves 1 + 1 = 2 calls, and the queued page goes to the view.
        runTask(notes.refreshFromHomeAfterFilterChange(filter.state()));
        runTask(notes.refresh(filter.state(), QStringLiteral("q")));
        EXPECT_EQ(core.calls.size(), 2u);
        EXPECT_EQ(notes.state().searchQuery, QStringLiteral("q"))
            << "the view's search stays, so pin refreshes keep it";
    }
    EXPECT_FALSE(notes.hasMountedView());
    runTask(notes.refreshFromHomeAfterFilterChange(filter.state()));
    EXPECT_EQ(core.calls.size(), 3u);
}

// --- The small holders ---------------------------------------------------------------------

TEST(NoteSelectionHoldersTest, SelectedIdsKeepTheirOrderWithoutRepeats)
{
    SelectedNoteIdsNotifier selected;
    selected.add("a");
    selected.add("b");
    // Adding an id again changes nothing, so "a" keeps its first place.
    selected.add("a");
    EXPECT_EQ(selected.state(), QStringList({"a", "b"}));
    // Toggling takes out an id that is present and appends one that is not, which turns a,b into
    // b,c.
    selected.toggle("a");
    selected.toggle("c");
    EXPECT_EQ(selected.state(), QStringList({"b", "c"}));
    selected.remove("b");
    EXPECT_EQ(selected.state(), QStringList({"c"}));
    selected.clear();
    EXPECT_TRUE(selected.state().isEmpty());

    NoteSelectionModeNotifier mode;
    mode.enable();
    EXPECT_TRUE(mode.state());
    mode.disable();
    EXPECT_FALSE(mode.state());

    OpenedNoteIdNotifier opened;
    EXPECT_FALSE(opened.state());
    opened.set(QStringLiteral("n1"));
    EXPECT_EQ(opened.state(), QStringLiteral("n1"));
}

} // namespace
