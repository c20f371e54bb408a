// The sidebar's tag tree against a fake core: selection marks, reloads that follow the filter's
// space, levels loaded once, refreshes, and answers that arrive after the tree moved on.

#include "../core_bridge/await_task.h"
#include "spaces/tag_tree_controller.h"
#include "test_gate.h"
#include "vesko/wire/errors.h"

#include <QMap>
#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::TagListItem;
using mirt::core_bridge::TagListWithNoteCountOut;
using mirt::testing::await;
using mirt::testing::failureText;
using mirt::testing::Gate;
using vesko::wire::CoreCallException;
using OptionalText = std::optional<QString>;

namespace {

struct Request {
    OptionalText parentId;
    OptionalText spaceId;
    bool isDeleted = false;
};

TagListItem tag(const QString& id, const QString& fullPath, bool hasChildren = false)
{
    return TagListItem{id, fullPath, hasChildren, 1};
}

// Levels by scope: "<space>|<parent>" -> tags. A gate holds the next answer back.
struct FakeLevels {
    // Filled before an answer is held back or fails, so its size counts requests sent, not answers
    // received.
    std::vector<Request> requests;
    QMap<QString, QList<TagListItem>> levels;
    // Not owned: the test's Gate has to live until the held call has been resumed.
    Gate* holdNext = nullptr;
    bool failNext = false;

    // An unset space becomes <all>, which keeps it apart from an empty space id. Space s1 with
    // parent 1 gives "s1|1", its top level "s1|", and no space at all "<all>|".
    static QString key(const OptionalText& spaceId, const OptionalText& parentId)
    {
        return spaceId.value_or("<all>") + "|" + parentId.value_or("");
    }

    // Takes its arguments by value because the coroutine can outlive the caller's strings while a
    // gate holds it. A QCoro task starts running when called, so the request is recorded and the
    // one-shot switches are used up before the caller gets the task back.
    QCoro::Task<TagListWithNoteCountOut> fetch(OptionalText parentId, OptionalText spaceId,
                                               bool isDeleted)
    {
        requests.push_back({parentId, spaceId, isDeleted});
        // Copied before the wait, so a held call answers with what the core had when it was asked,
        // even if the test changes levels in the meantime. That is what makes a late answer stale.
        // A key with no entry gives an empty level.
        const QList<TagListItem> items = levels.value(key(spaceId, parentId));
        // Both switches are taken and reset before the coroutine can suspend, so a second call
        // sent while this one waits is neither held nor failed.
        const bool fail = std::exchange(failNext, false);
        if (Gate* gate = std::exchange(holdNext, nullptr)) {
            co_await gate->wait();
        }
        if (fail) {
            throw CoreCallException(QStringLiteral("tags refused"));
        }
        co_return TagListWithNoteCountOut{
            CoreList<TagListItem>(std::vector<TagListItem>(items.begin(), items.end()))};
    }
};

QStringList pathsOf(const QList<TagNodeData>& nodes)
{
    QStringList paths;
    for (const TagNodeData& node : nodes) {
        paths << node.fullPath;
    }
    return paths;
}

void settle()
{
    // Handling one event can post another, so a single pass might stop halfway. The number of
    // passes is fixed: with a call still held, settle() returns all the same.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TagTreeControllerTest : public QObject {
    Q_OBJECT

private:
    FakeLevels m_core;
    std::unique_ptr<FilterStateNotifier> m_filter;
    std::unique_ptr<TagTreeController> m_tree;

    // Space s1: a/ (with a/b/ below), ab/; space s2: x/; the trash: gone/.
    void fillLevels()
    {
        m_core.levels[FakeLevels::key("s1", {})] = {tag("1", "a/", true), tag("3", "ab/")};
        m_core.levels[FakeLevels::key("s1", "1")] = {tag("2", "a/b/", true)};
        m_core.levels[FakeLevels::key("s1", "2")] = {tag("4", "a/b/c/")};
        m_core.levels[FakeLevels::key("s2", {})] = {tag("9", "x/")};
        m_core.levels[FakeLevels::key("", {})] = {tag("5", "in/", true)};
        m_core.levels[FakeLevels::key("trash", {})] = {tag("7", "gone/")};
    }

    // Switches the filter to a space and lets its top level load.
    void openSpace(const QString& spaceId)
    {
        m_filter->setFilter(spaceId);
        settle();
    }

    [[nodiscard]] const TagTreeState& state() const { return m_tree->state(); }

private slots:
    void init()
    {
        m_core = FakeLevels();
        fillLevels();
        // Set before the controller is built, so even a request from its constructor would meet
        // the fake. The lambda reads m_core at call time, so switches a test sets later take
        // effect.
        tagListWithNoteCountFn() = [this](OptionalText parentId, OptionalText spaceId,
                                          bool isDeleted) {
            return m_core.fetch(std::move(parentId), std::move(spaceId), isDeleted);
        };
        m_filter = std::make_unique<FilterStateNotifier>();
        m_tree = std::make_unique<TagTreeController>(*m_filter);
    }

    void cleanup()
    {
        // The tree goes first because it was built on a reference to the filter.
        m_tree.reset();
        m_filter.reset();
    }

    void nameIsTheLastNonEmptySegment_data()
    {
        QTest::addColumn<QString>("fullPath");
        QTest::addColumn<QString>("name");
        QTest::newRow("with a trailing slash") << "a/b/"
                                               << "b";
        QTest::newRow("without one") << "a/b"
                                     << "b";
        QTest::newRow("one segment") << "a"
                                     << "a";
        QTest::newRow("a lone slash shows itself") << "/"
                                                   << "/";
        QTest::newRow("only slashes show themselves") << "//"
                                                      << "//";
        // Splitting a// at the slashes gives a and two empty pieces; the last non-empty one is a.
        QTest::newRow("empty segments are skipped") << "a//"
                                                    << "a";
    }

    void nameIsTheLastNonEmptySegment()
    {
        QFETCH(QString, fullPath);
        QFETCH(QString, name);
        QCOMPARE(TagNodeData::nameOf(fullPath), name);
    }

    // The filter holds a/b while the tree holds a/b/, so both must be compared in one form. Node 1
    // is expanded first, because its child is not in the state until its level is loaded. The
    // selected tag is not its own ancestor: a/ gets only the ancestor mark, a/b/ only the selected
    // one, ab/ neither.
    void marksFollowTheTagInNormalForm()
    {
        openSpace("s1");
        await(m_tree->toggleExpansion("1"));
        m_filter->setTagFilter("a/b");
        const QList<TagNodeData> roots = state().getRootNodes();
        QCOMPARE(pathsOf(roots), (QStringList{"a/", "ab/"}));
        QVERIFY(roots[0].isAncestorOfSelected && !roots[0].isSelected);
        QVERIFY(!roots[1].isAncestorOfSelected && !roots[1].isSelected);
        const TagNodeData child = state().getChildren("1").first();
        QVERIFY(child.isSelected && !child.isAncestorOfSelected);
        QCOMPARE(child.name, QStringLiteral("b"));

        m_filter->removeTagFilter();
        for (const TagNodeData& node : state().getRootNodes() + state().getChildren("1")) {
            QVERIFY(!node.isSelected && !node.isAncestorOfSelected);
        }
    }

    void aTagOnlyChangeSendsNoRequest()
    {
        openSpace("s1");
        const size_t before = m_core.requests.size();
        m_filter->setTagFilter("ab");
        settle();
        QCOMPARE(m_core.requests.size(), before);
        QVERIFY(state().getRootNodes()[1].isSelected);
    }

    void inboxToTrashReloadsDeletedAndClearsExpansions()
    {
        openSpace("");
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"in/"});
        // Leaves an expanded node behind, so that the empty set after the space change proves it
        // was cleared.
        m_tree->updateExpansion("5", true);
        openSpace("trash");
        const Request last = m_core.requests.back();
        QCOMPARE(last.spaceId, OptionalText("trash"));
        QVERIFY(last.isDeleted);
        QVERIFY(!last.parentId);
        QVERIFY(state().expandedNodeIds.isEmpty());
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"gone/"});
        QVERIFY(!m_core.requests.front().isDeleted);
    }

    // Collapsing hides a level but keeps it loaded. The first toggle sends the one request, the
    // second only collapses, and the third opens the level that was kept, so the count stays at
    // before + 1.
    void aSecondExpandRequestsNothing()
    {
        openSpace("s1");
        const size_t before = m_core.requests.size();
        await(m_tree->toggleExpansion("1"));
        QCOMPARE(m_core.requests.size(), before + 1);
        QVERIFY(state().isExpanded("1"));
        await(m_tree->toggleExpansion("1"));
        QVERIFY(!state().isExpanded("1"));
        QVERIFY(state().isNodeLoaded("1"));
        await(m_tree->toggleExpansion("1"));
        QVERIFY(state().isExpanded("1"));
        QCOMPARE(m_core.requests.size(), before + 1);
    }

    void aFailedExpandStaysCollapsed()
    {
        openSpace("s1");
        m_core.failNext = true;
        await(m_tree->toggleExpansion("1"));
        // A failed load must leave both marks off; an expanded node without its level would stand
        // open with nothing below it.
        QVERIFY(!state().isExpanded("1"));
        QVERIFY(!state().isNodeLoaded("1"));
    }

    void aLateRootAnswerAfterASpaceChangeIsDropped()
    {
        Gate first;
        m_core.holdNext = &first;
        m_filter->setFilter("s1");
        // Checked with no event processed in between: the load has to begin inside setFilter and
        // take the gate there, or the s2 request below would be the one held.
        QVERIFY(state().isLoading);
        m_filter->setFilter("s2");
        settle();
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"x/"});
        first.open();
        settle();
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"x/"});
        QVERIFY(!state().isLoading);
    }

    void aLateChildAnswerAfterASpaceChangeIsDropped()
    {
        openSpace("s1");
        Gate child;
        m_core.holdNext = &child;
        // The task is not awaited yet, since it cannot finish before the gate opens. It has
        // already taken the gate, so the load of s2 below is not held.
        auto expand = m_tree->toggleExpansion("1");
        openSpace("s2");
        child.open();
        await(std::move(expand));
        QVERIFY(!state().isNodeLoaded("1"));
        QVERIFY(!state().isExpanded("1"));
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"x/"});
    }

    void aLateRefreshAfterANewerRootLoadIsDropped()
    {
        openSpace("s1");
        Gate refreshAnswer;
        m_core.holdNext = &refreshAnswer;
        // This refresh has already copied a/ and ab/ as its answer. The reload after it is newer
        // and gets new/, so the refresh must give way although it finishes last.
        auto refresh = m_tree->refresh(true);
        m_core.levels[FakeLevels::key("s1", {})] = {tag("8", "new/")};
        await(m_tree->reloadRoot());
        // Should the refresh ask again after it resumes, it would get old/ and the check below
        // would show it.
        m_core.levels[FakeLevels::key("s1", {})] = {tag("1", "old/")};
        refreshAnswer.open();
        await(std::move(refresh));
        QCOMPARE(pathsOf(state().getRootNodes()), QStringList{"new/"});
        // The dropped refresh no longer blocks a new one.
        const size_t before = m_core.requests.size();
        await(m_tree->refresh());
        QCOMPARE(m_core.requests.size(), before + 1);
    }

    void refreshWhileLoadingOrRefreshingDoesNothing()
    {
        Gate root;
        m_core.holdNext = &root;
        m_filter->setFilter("s1");
        const size_t loading = m_core.requests.size();
        await(m_tree->refresh());
        QCOMPARE(m_core.requests.size(), loading);
        root.open();
        settle();

        Gate refreshAnswer;
        m_core.holdNext = &refreshAnswer;
        auto refresh = m_tree->refresh(true);
        const size_t refreshing = m_core.requests.size();
        await(m_tree->refresh(true));
        QCOMPARE(m_core.requests.size(), refreshing);
        refreshAnswer.open();
        await(std::move(refresh));
    }

    void refreshReloadsLoadedLevelsAndDropsDeletedOnes()
    {
        openSpace("s1");
        await(m_tree->toggleExpansion("1"));
        await(m_tree->toggleExpansion("2"));
        // a/ was deleted in the core; ab/ got a child level meanwhile (not loaded before).
        m_core.levels[FakeLevels::key("s1", {})] = {tag("3", "ab/", true), tag("6", "z/")};
        const size_t before = m_core.requests.size();
        // Only the top level is asked for again. Node 1 is missing from the new roots, so its
        // level is dropped, and with it that of node 2 below. Node 3 now has children but was
        // never loaded, so it is left alone.
        await(m_tree->refresh());
        QCOMPARE(m_core.requests.size(), before + 1);
        QCOMPARE(pathsOf(state().getRootNodes()), (QStringList{"ab/", "z/"}));
        QVERIFY(!state().isNodeLoaded("1"));
        QVERIFY(!state().isNodeLoaded("2"));
        QVERIFY(!state().isNodeLoaded("3"));
        // A refresh drops levels but keeps the expansion mark, even of a node that is gone, while
        // a change of space clears the marks.
        QVERIFY(state().isExpanded("1"));
        QVERIFY(!state().isLoading);
    }

    void refreshReloadsDeepLevelsDepthFirst()
    {
        openSpace("s1");
        await(m_tree->toggleExpansion("1"));
        await(m_tree->toggleExpansion("2"));
        m_core.levels[FakeLevels::key("s1", "2")] = {tag("4", "a/b/c/"), tag("10", "a/b/d/")};
        const size_t before = m_core.requests.size();
        await(m_tree->refresh(true));
        // One request each for the top level, node 1 and node 2. Node 2 comes after node 1 because
        // it is found in node 1's level.
        QCOMPARE(m_core.requests.size(), before + 3);
        QCOMPARE(m_core.requests[before + 1].parentId, OptionalText("1"));
        QCOMPARE(m_core.requests[before + 2].parentId, OptionalText("2"));
        QCOMPARE(pathsOf(state().getChildren("2")), (QStringList{"a/b/c/", "a/b/d/"}));
    }

    void anExpansionMadeDuringARefreshSurvivesIt()
    {
        openSpace("s1");
        Gate refreshAnswer;
        m_core.holdNext = &refreshAnswer;
        auto refresh = m_tree->refresh(true);
        // The refresh has used up the gate, so this expansion loads and finishes while the refresh
        // still waits for its top level. A refresh that restored the expansions it saw at its
        // start would collapse node 1 again.
        await(m_tree->toggleExpansion("1"));
        QVERIFY(state().isExpanded("1"));
        refreshAnswer.open();
        await(std::move(refresh));
        QVERIFY(state().isExpanded("1"));
        QCOMPARE(pathsOf(state().getChildren("1")), QStringList{"a/b/"});
    }

    void failedLoadsLeaveNoFlagSet()
    {
        m_core.failNext = true;
        m_filter->setFilter("s1");
        settle();
        QVERIFY(!state().isLoading);
        QVERIFY(state().getRootNodes().isEmpty());

        await(m_tree->loadRootTags());
        m_core.failNext = true;
        // A refresh passes its failure on to the caller and leaves the old roots in place.
        QVERIFY(failureText(m_tree->refresh()).contains(QStringLiteral("tags refused")));
        QVERIFY(!state().isLoading);
        QCOMPARE(pathsOf(state().getRootNodes()), (QStringList{"a/", "ab/"}));
        const size_t before = m_core.requests.size();
        // A refresh in progress blocks another one, so a mark left behind by the failure would
        // make this call send nothing.
        await(m_tree->refresh());
        QCOMPARE(m_core.requests.size(), before + 1);
    }

    void loadsPassTheFilterSpaceUnchanged()
    {
        await(m_tree->loadRootTags());
        QCOMPARE(m_core.requests.back().spaceId, OptionalText());
        QVERIFY(!m_core.requests.back().isDeleted);
        // The id goes out with its case kept, while the check for the trash ignores case: TRASH is
        // sent as TRASH and still asks for deleted tags.
        openSpace("TRASH");
        QCOMPARE(m_core.requests.back().spaceId, OptionalText("TRASH"));
        QVERIFY(m_core.requests.back().isDeleted);
    }
};

QTEST_GUILESS_MAIN(TagTreeControllerTest)
#include "tag_tree_controller_test.moc"
