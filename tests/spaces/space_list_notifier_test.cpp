// The space list holder against a fake core: readiness, silent reloads, the optimistic reorder
// and its rollback, release while a load is on its way.

#include "../core_bridge/await_task.h"
#include "platform/provider_container.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_order_move.h"
#include "spaces/space_settings_texts.h"
#include "test_gate.h"
#include "vesko/wire/errors.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::CoreTextInt64Map;
using mirt::core_bridge::NoteCount;
using mirt::core_bridge::SpaceCreateOut;
using mirt::core_bridge::SpaceItem;
using mirt::core_bridge::SpaceListOut;
using mirt::platform::NotifierBase;
using mirt::platform::ProviderContainer;
using mirt::testing::await;
using mirt::testing::failureText;
using mirt::testing::Gate;
using vesko::wire::CoreCallException;
using OptionalText = std::optional<QString>;

// QTest::addColumn can only hold types known to Qt's meta-type system. The macro has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Stands in for the holders of higher layers.
class FakeSource final : public NotifierBase {
public:
    // Carries no data. The links read the test's fields through callbacks, so a test sets the
    // field first and announces afterwards.
    void announce() { emit changed(); }
};

// An in-memory core whose calls can be held at a gate or made to fail. The failure flags of the
// gated calls are read after the wait, so they count as they stand when the gate opens, not when
// the call began.
class FakeCore final : public mirt::core_bridge::CoreLibApi {
public:
    QStringList spaceIds{"A", "B", "C"};
    // The empty key is the inbox. The default counts add up to 4 + 1 + 2 + 3 = 10, which the
    // first-load test expects as the total.
    std::vector<std::pair<QString, int64_t>> counts{{"", 4}, {"A", 1}, {"B", 2}, {"C", 3}};
    int spaceListCalls = 0;
    int reorderCalls = 0;
    // The arguments of the last spaceUpdateOrder, in the core's order: moved, previous, next.
    QStringList lastOrderArguments;
    bool failList = false;
    bool failReorder = false;
    bool failCreate = false;
    // Borrowed from the test's stack and used for one call only: the next call takes the pointer
    // and clears it, so the call after that runs straight through.
    Gate* holdList = nullptr;
    Gate* holdReorder = nullptr;

    QCoro::Task<SpaceListOut> spaceList() override
    {
        ++spaceListCalls;
        // Copied before the wait, so a held load answers with the list as it was when the call
        // began. The test of overlapping loads needs this to get a stale answer.
        const QStringList ids = spaceIds;
        // Clearing the pointer before suspending lets a second load overtake the held one.
        if (Gate* gate = std::exchange(holdList, nullptr)) {
            co_await gate->wait();
        }
        if (failList) {
            throw CoreCallException(QStringLiteral("list refused"));
        }
        std::vector<SpaceItem> items;
        for (const QString& id : ids) {
            items.push_back({id, QStringLiteral("Space ") + id});
        }
        co_return SpaceListOut{CoreList<SpaceItem>(std::move(items))};
    }

    QCoro::Task<NoteCount> noteCount() override
    {
        co_return NoteCount{CoreTextInt64Map(counts)};
    }

    QCoro::Task<SpaceCreateOut> spaceCreate(QString name) override
    {
        if (failCreate) {
            // Thrown before the list is touched, so a refused create leaves the spaces as they
            // were.
            throw CoreCallException(QStringLiteral("A space named \"%1\" already exists").arg(name));
        }
        // The name doubles as the id, which is why a created "D" shows up as "D" in orderOf().
        spaceIds << name;
        co_return SpaceCreateOut{name};
    }

    QCoro::Task<void> spaceUpdateOrder(QString movedId, std::optional<QString> prevId,
                                       std::optional<QString> nextId) override
    {
        ++reorderCalls;
        lastOrderArguments = {movedId, prevId.value_or(QStringLiteral("<none>")),
                              nextId.value_or(QStringLiteral("<none>"))};
        if (Gate* gate = std::exchange(holdReorder, nullptr)) {
            co_await gate->wait();
        }
        if (failReorder) {
            throw CoreCallException(QStringLiteral("space not found: ") + movedId);
        }
        // The moved id goes out first, because the index of prevId must be counted in the list
        // without it. Moving A after C in A, B, C, D, E leaves B, C, D, E; C is at 1, so A goes in
        // at 2 and gives B, C, A, D, E.
        spaceIds.removeAll(movedId);
        spaceIds.insert(prevId ? spaceIds.indexOf(*prevId) + 1 : 0, movedId);
        co_return;
    }
};

// A state without a value gives an empty list, just as a loaded list without spaces does. Only a
// comparison with a non-empty order proves that a value is there.
QStringList orderOf(const SpaceListValue& value)
{
    QStringList ids;
    if (const SpaceListWithCountOut* list = value.valueOrNull()) {
        for (const SpaceItemWithCount& item : list->spaces) {
            ids << item.space.id;
        }
    }
    return ids;
}

// Lets queued work (deferred reloads, releases) run.
void settle()
{
    // Several passes, because work run in one pass may queue more work for the next.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

// Qt Test runs all test functions on one object, so the members outlive a single test and init()
// has to reset them. Notifiers are locals of the tests and refer to m_core and m_links, so they
// are gone before init() replaces the links.
class SpaceListNotifierTest : public QObject {
    Q_OBJECT

private:
    FakeCore m_core;
    FakeSource m_bootstrap;
    FakeSource m_noteList;
    // The ready flag, then the text of a start-up error. The links get it through a callback that
    // returns the current value.
    SpaceListLinks::CoreReadiness m_readiness{true, {}};
    bool m_noteListLoading = false;
    std::unique_ptr<SpaceListLinks> m_links;

    std::unique_ptr<SpaceListNotifier> makeNotifier()
    {
        // The return type `auto&` matters: without it the lambda would return a FakeCore by value,
        // and the notifier would not work on the m_core whose flags and counters the tests use.
        return std::make_unique<SpaceListNotifier>(*m_links, [this]() -> auto& { return m_core; });
    }

    // Building the notifier starts the first load and settle() lets it end, so spaceListCalls is
    // already 1 for a ready core. With failList set the notifier comes back in the error state
    // instead.
    std::unique_ptr<SpaceListNotifier> loadedNotifier()
    {
        auto notifier = makeNotifier();
        settle();
        return notifier;
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    void init()
    {
        // A fresh core also clears gate pointers, which would otherwise point at a local of an
        // earlier test.
        m_core = FakeCore();
        m_readiness = {true, {}};
        m_noteListLoading = false;
        m_links = std::make_unique<SpaceListLinks>();
        m_links->connectCoreReadiness(&m_bootstrap, [this] { return m_readiness; });
        m_links->connectNoteList(&m_noteList, [this] { return m_noteListLoading; });
    }

    void firstLoadShowsLoadingThenSpacesWithCounts()
    {
        // Declared before the notifier, so it is destroyed after it.
        Gate core;
        m_core.holdList = &core;
        auto notifier = makeNotifier();
        QVERIFY(notifier->state().isLoading());
        core.open();
        settle();
        QCOMPARE(notifier->state().kind(), SpaceListValue::Kind::Data);
        QCOMPARE(orderOf(notifier->state()), (QStringList{"A", "B", "C"}));
        QCOMPARE(notifier->state().value().inboxCount, 4);
        QCOMPARE(notifier->state().value().totalCount, 10);
    }

    void coreNotReadyGivesAnEmptyListWithoutCallingTheCore()
    {
        m_readiness = {false, {}};
        auto notifier = makeNotifier();
        QCOMPARE(notifier->state(), SpaceListValue::data(SpaceListWithCountOut{}));
        QCOMPARE(m_core.spaceListCalls, 0);

        // The core coming up triggers a forced load.
        Gate core;
        // The gate keeps the load open long enough to see the loading form, which this load shows,
        // unlike the silent reloads.
        m_core.holdList = &core;
        m_readiness = {true, {}};
        m_bootstrap.announce();
        QVERIFY(notifier->state().isLoading());
        core.open();
        settle();
        QCOMPARE(orderOf(notifier->state()), (QStringList{"A", "B", "C"}));
        QCOMPARE(m_core.spaceListCalls, 1);

        // A change of readiness with an error empties the list again; the error alone does not.
        m_readiness = {false, QStringLiteral("initLibrary failed")};
        m_bootstrap.announce();
        // Checked without settle(): the list is emptied during the announcement itself, with no
        // load in between.
        QCOMPARE(notifier->state(), SpaceListValue::data(SpaceListWithCountOut{}));
        m_readiness = {false, QStringLiteral("another error")};
        m_bootstrap.announce();
        QCOMPARE(m_core.spaceListCalls, 1);
    }

    void settledNoteListReloadsSilently()
    {
        auto notifier = loadedNotifier();
        m_core.counts = {{"", 5}, {"A", 1}};
        // Attached after the first load, so it counts only what the reload emits.
        QSignalSpy changes(notifier.get(), &NotifierBase::changed);
        m_noteListLoading = true;
        m_noteList.announce();
        // The start of a note list load triggers nothing; the reload comes when loading goes from
        // true to false.
        QCOMPARE(m_core.spaceListCalls, 1);
        m_noteListLoading = false;
        m_noteList.announce();
        // Never the loading form: the old value stays until the new one replaces it.
        QVERIFY(!notifier->state().isLoading());
        settle();
        QCOMPARE(m_core.spaceListCalls, 2);
        // One signal for the whole reload means that no loading state was shown on the way.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(notifier->state().value().inboxCount, 5);
        // B is still listed but has no entry in the new counts, which reads as 0.
        QCOMPARE(notifier->state().value().spaces[1].noteCount, 0);
    }

    void loadFailureIsTheErrorStateAndRefreshNeverThrows()
    {
        m_core.failList = true;
        auto notifier = loadedNotifier();
        QVERIFY(notifier->state().hasError());
        QVERIFY(notifier->state().error().contains(QStringLiteral("list refused")));
        QVERIFY(!notifier->state().hasValue());
        QVERIFY(notifier->lastError() != nullptr);
        m_core.failList = false;
        await(notifier->refresh());
        QCOMPARE(orderOf(notifier->state()), (QStringList{"A", "B", "C"}));
    }

    void createFailurePropagatesAndReloadsNothing()
    {
        auto notifier = loadedNotifier();
        m_core.failCreate = true;
        QVERIFY(failureText(notifier->createSpace(QStringLiteral("A"))).contains("already exists"));
        // Still the single call of the first load: the failed create did not ask for the list
        // again.
        QCOMPARE(m_core.spaceListCalls, 1);
        m_core.failCreate = false;
        await(notifier->createSpace(QStringLiteral("D")));
        // No settle() is needed here: the reloaded list must be in place once the task of
        // createSpace() is done.
        QCOMPARE(orderOf(notifier->state()), (QStringList{"A", "B", "C", "D"}));
    }

    // The columns follow updateOrder(), which takes the next id before the previous one, the
    // reverse of the core's spaceUpdateOrder().
    void reorderShowsTheNewOrderAtOnce_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<OptionalText>("nextId");
        QTest::addColumn<OptionalText>("prevId");
        QTest::addColumn<QStringList>("order");
        const OptionalText none;
        QTest::newRow("C between A and B")
            << "C" << OptionalText("B") << OptionalText("A") << QStringList{"A", "C", "B"};
        // Without A the list is B, C. C has index 1 there, so A goes in at 1 and gives B, A, C.
        QTest::newRow("A before C: C's index in B, C")
            << "A" << OptionalText("C") << none << QStringList{"B", "A", "C"};
        QTest::newRow("both none: first") << "B" << none << none << QStringList{"B", "A", "C"};
        // An id that is not found has index -1, and one past it is 0, the front of the list.
        QTest::newRow("unlisted prevId: first")
            << "C" << none << OptionalText("gone") << QStringList{"C", "A", "B"};
    }

    void reorderShowsTheNewOrderAtOnce()
    {
        QFETCH(QString, moved);
        QFETCH(OptionalText, nextId);
        QFETCH(OptionalText, prevId);
        QFETCH(QStringList, order);
        auto notifier = loadedNotifier();
        Gate core;
        // With the core held, the order compared below can only come from the notifier's own
        // change, not from a reload.
        m_core.holdReorder = &core;
        const int64_t totalBefore = notifier->state().value().totalCount;
        auto task = notifier->updateOrder(moved, nextId, prevId);
        QCOMPARE(orderOf(notifier->state()), order);
        QCOMPARE(notifier->state().value().totalCount, totalBefore);
        core.open();
        // The task must end before the test returns, since it uses the local gate and notifier.
        await(std::move(task));
    }

    void failedReorderRestoresTheVeryState()
    {
        auto notifier = loadedNotifier();
        // A copy of the whole state, so the comparison after the failure covers names and counts
        // as well as the order.
        const SpaceListValue before = notifier->state();
        m_core.failReorder = true;
        const QString error = failureText(notifier->updateOrder("C", std::nullopt, "A"));
        QVERIFY(error.contains(QStringLiteral("space not found")));
        QCOMPARE(notifier->state(), before);
        QCOMPARE(m_core.reorderCalls, 1);
    }

    void dragReachesTheCoreAsMovedPreviousNext_data()
    {
        // dropIndex is a gap in the list that still holds the dragged item; newIndex is the place
        // after its removal. Dragging down therefore loses one: from 0 to gap 3 ends at 2.
        // Dragging up keeps the number: from 4 to gap 0 ends at 0.
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("dropIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("coreArguments");
        QTest::newRow("first of five dropped after the third")
            << 0 << 3 << 2 << QStringList{"B", "C", "A", "D", "E"}
            << QStringList{"A", "C", "D"};
        QTest::newRow("last of five to the top")
            << 4 << 0 << 0 << QStringList{"E", "A", "B", "C", "D"}
            << QStringList{"E", "<none>", "A"};
        // Gap 5 lies behind the last of five items, so B lands at 4 with E before it and nothing
        // after it.
        QTest::newRow("second to the end") << 1 << 5 << 4 << QStringList{"A", "C", "D", "E", "B"}
                                           << QStringList{"B", "E", "<none>"};
    }

    void dragReachesTheCoreAsMovedPreviousNext()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, dropIndex);
        QFETCH(int, newIndex);
        QFETCH(QStringList, order);
        QFETCH(QStringList, coreArguments);
        // Set before the notifier is built, because its first load copies the ids.
        m_core.spaceIds = {"A", "B", "C", "D", "E"};
        auto notifier = loadedNotifier();
        const std::optional<SpaceOrderMove> move =
            SpaceOrderMove::fromDrag(orderOf(notifier->state()), oldIndex, dropIndex);
        QVERIFY(move.has_value());
        QCOMPARE(move->newIndex, newIndex);
        QCOMPARE(move->order, order);
        Gate core;
        m_core.holdReorder = &core;
        auto task = move->apply(*notifier);
        QCOMPARE(orderOf(notifier->state()), order);
        core.open();
        await(std::move(task));
        // Shows that previous and next are not mixed up on the way from updateOrder() to the core,
        // whose argument orders differ.
        QCOMPARE(m_core.lastOrderArguments, coreArguments);
        QCOMPARE(orderOf(notifier->state()), order);
    }

    void dragOutsideTheListIsNoMove()
    {
        const QStringList ids{"A", "B"};
        // For two ids the item index may be 0 or 1 and the gap 0 to 2, where 2 means the end. Each
        // line breaks one of these bounds.
        QVERIFY(!SpaceOrderMove::fromDrag(ids, 2, 0));
        QVERIFY(!SpaceOrderMove::fromDrag(ids, 0, 3));
        QVERIFY(!SpaceOrderMove::fromDrag(ids, -1, 0));
    }

    void failedDragRestoresTheOrderAndNamesTheFailure()
    {
        m_core.spaceIds = {"A", "B", "C", "D", "E"};
        auto notifier = loadedNotifier();
        m_core.failReorder = true;
        // Dereferenced unchecked, which is fine for 0 and 3 in a list of five.
        const SpaceOrderMove move = *SpaceOrderMove::fromDrag(orderOf(notifier->state()), 0, 3);
        const QString error = failureText(move.apply(*notifier));
        QCOMPARE(orderOf(notifier->state()), (QStringList{"A", "B", "C", "D", "E"}));
        QCOMPARE(SpaceSettingsTexts::orderFailed(error),
                 QStringLiteral("Failed to update space order: ") + error);
        QVERIFY(error.contains(QStringLiteral("space not found: A")));
    }

    void successfulReorderReloadsSilently()
    {
        auto notifier = loadedNotifier();
        await(notifier->updateOrder("A", std::nullopt, "C"));
        QCOMPARE(orderOf(notifier->state()), (QStringList{"B", "C", "A"}));
        settle();
        // The first load and the one queued by the successful reorder. The new order was already
        // shown before settle() ran that reload.
        QCOMPARE(m_core.spaceListCalls, 2);
        QCOMPARE(orderOf(notifier->state()), (QStringList{"B", "C", "A"}));
    }

    void reorderWithoutAListOnlyRefreshes()
    {
        m_core.failList = true;
        auto failed = loadedNotifier();
        m_core.failList = false;
        // There is no list to reorder in the error state, so the call only loads again and the
        // core never sees a move.
        await(failed->updateOrder("A", std::nullopt, std::nullopt));
        QCOMPARE(m_core.reorderCalls, 0);
        QCOMPARE(orderOf(failed->state()), (QStringList{"A", "B", "C"}));

        await(failed->updateOrder("unlisted", std::nullopt, std::nullopt));
        QCOMPARE(m_core.reorderCalls, 0);
        // The failed first load and one refresh for each of the two updateOrder() calls.
        QCOMPARE(m_core.spaceListCalls, 3);
    }

    void onlyTheNewestLoadIsApplied()
    {
        auto notifier = loadedNotifier();
        Gate slow;
        m_core.holdList = &slow;
        m_core.spaceIds = {"old"};
        // The task runs at once up to the gate, so it takes holdList and copies "old" before the
        // next line changes the ids. It is kept, not awaited, because it cannot end before the
        // gate opens.
        auto first = notifier->refresh();
        m_core.spaceIds = {"new"};
        await(notifier->refresh());
        // The older load now answers last, and its "old" must not replace "new".
        slow.open();
        settle();
        QCOMPARE(orderOf(notifier->state()), QStringList{"new"});
    }

    void lateResultAfterReleaseIsDropped()
    {
        ProviderContainer container;
        // This container has links of its own, so the readiness is connected again; those made in
        // init() are not used here.
        container.read(spaceListLinksProvider)
            .connectCoreReadiness(&m_bootstrap, [this] { return m_readiness; });
        container.overrideWith(spaceListNotifierProvider, [this](ProviderContainer& c) {
            return std::make_unique<SpaceListNotifier>(c.read(spaceListLinksProvider),
                                                       [this]() -> auto& { return m_core; });
        });
        Gate slow;
        m_core.holdList = &slow;
        auto watch = container.watch(spaceListNotifierProvider);
        QVERIFY(watch->state().isLoading());
        // Drops the only watch. The release is deferred, so settle() must run before the provider
        // is gone.
        watch.reset();
        settle();
        QVERIFY(!container.exists(spaceListNotifierProvider));
        // The held load ends after its notifier was released, and its answer must reach nobody.
        slow.open();
        settle();

        Gate later;
        m_core.holdList = &later;
        // Watching again builds a new notifier, which starts from loading and not from a state
        // left by the released one.
        auto again = container.watch(spaceListNotifierProvider);
        QVERIFY(again->state().isLoading());
        later.open();
        settle();
        QCOMPARE(orderOf(again->state()), (QStringList{"A", "B", "C"}));
    }
};

// The tests need an event loop for queued work but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(SpaceListNotifierTest)
#include "space_list_notifier_test.moc"
