// The tag catalogue against a fake page source: paging by the answered page, one load for
// concurrent views, stale items kept through reloads and failures, invalidation by space.

#include "spaces/tag_catalog.h"
#include "test_gate.h"
#include "vesko/wire/errors.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorofuture.h>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::TagFlatListItem;
using mirt::core_bridge::TagFlatListOut;
using mirt::testing::Gate;
using vesko::wire::CoreCallException;

namespace {

// One call as the fake received it, kept so that the tests can check which pages were asked for,
// in what order and for which space.
struct Request {
    // An empty optional and an empty string are different values here, as they are in the
    // catalogue's keys.
    std::optional<QString> spaceId;
    bool isDeleted = false;
    uint32_t page = 0;
};

// A core with pages of one tag each; "answeredPage" makes it answer the next request with
// another page number.
struct FakePages {
    std::vector<Request> requests;
    // An answer below this number says that more pages follow; the page equal to it is the last.
    uint32_t pageCount = 2;
    // Each path is the prefix plus the page number, such as "t1". Changing the prefix between
    // loads shows which load a list came from.
    QString prefix = QStringLiteral("t");
    // Used up by the next request; later requests are answered with their own page number again.
    std::optional<uint32_t> answeredPage;
    // Compared with the page asked for, and stays in force until it is reset, so a repeated load
    // fails at the same page.
    std::optional<uint32_t> failOnPage;
    // Not owned. While it is set, each request waits on it before answering.
    Gate* gate = nullptr;

    // The arguments are taken by value because the coroutine may still be suspended after the
    // caller's own values are gone.
    QCoro::Task<TagFlatListOut> fetch(std::optional<QString> spaceId, bool isDeleted, uint32_t page)
    {
        requests.push_back({spaceId, isDeleted, page});
        // Everything that shapes the answer is read before the wait. A test can therefore change
        // the prefix while a request is held, and only later requests see the change.
        const QString prefixNow = prefix;
        const bool fail = failOnPage == page;
        // With page 1 asked for, answeredPage 3 and pageCount 4, this gives 3 and clears the
        // setting; 3 < 4 then says that more pages follow.
        const uint32_t answered = std::exchange(answeredPage, std::nullopt).value_or(page);
        const bool more = answered < pageCount;
        if (gate != nullptr) {
            co_await gate->wait();
        }
        // Thrown only after the wait, so a request can be held first and fail later.
        if (fail) {
            throw CoreCallException(QStringLiteral("page refused"));
        }
        TagFlatListOut out;
        TagFlatListItem item;
        item.id = QString::number(answered);
        item.fullPath = prefixNow + QString::number(answered);
        out.items = CoreList<TagFlatListItem>({item});
        out.page = answered;
        out.hasMore = more;
        co_return out;
    }
};

// Keeps the order of the entry's items, so comparing the result checks the order of the pages as
// well.
QStringList pathsOf(const TagCatalogEntry& entry)
{
    QStringList paths;
    for (const TagFlatListItem& item : entry.items()) {
        paths << item.fullPath;
    }
    return paths;
}

// Runs the event loop for up to five seconds until the future finishes, then once more for work
// queued by its finishing. On a timeout the macro leaves only this function, and the calling test
// goes on.
void waitFor(const QFuture<void>& future)
{
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 5000);
    QCoreApplication::processEvents();
}

} // namespace

class TagCatalogTest : public QObject {
    Q_OBJECT

private:
    // Held as a member so that the fetch function installed in init() can reach the same object a
    // test adjusts.
    FakePages m_pages;

private slots:
    // Qt Test runs this before each test slot. The catalogue is reached through static functions
    // and outlives a slot, so its entries are dropped here and the page source starts with default
    // settings.
    void init()
    {
        TagCatalog::resetForTesting();
        m_pages = FakePages();
        tagFlatListWithNoteCountFn() = [this](std::optional<QString> spaceId, bool isDeleted,
                                              uint32_t page) {
            return m_pages.fetch(std::move(spaceId), isDeleted, page);
        };
    }

    void obtainNeverLoadsAndKeepsOneEntryPerKey()
    {
        TagCatalogEntry& all = TagCatalog::obtain(std::nullopt, false);
        // Compares addresses, since the point is that the same entry comes back and not an equal
        // one.
        QCOMPARE(&TagCatalog::obtain(std::nullopt, false), &all);
        // All spaces and the space with an empty id are separate keys, and so are the live and the
        // deleted tags of one space.
        QVERIFY(&TagCatalog::obtain(QString(), false) != &all);
        QVERIFY(&TagCatalog::obtain(std::nullopt, true) != &all);
        QVERIFY(m_pages.requests.empty());
        // Equal keys must hash alike, or a lookup in a hash could miss an entry that exists.
        QCOMPARE(qHash(TagCatalogKey{QStringLiteral("s"), true}),
                 qHash(TagCatalogKey{QStringLiteral("s"), true}));
    }

    void loadsEveryPageAndAsksForTheAnsweredPagePlusOne()
    {
        // Page 4 is the last one, so the load ends there: two requests in all, with page 2 not
        // asked for.
        m_pages.pageCount = 4;
        m_pages.answeredPage = 3;
        TagCatalogEntry& entry = TagCatalog::obtain(QStringLiteral("s1"), false);
        waitFor(entry.ensureLoaded());
        // Page 1 was answered as page 3 (more follow), so the next request is for page 4.
        QCOMPARE(m_pages.requests.size(), 2u);
        QCOMPARE(m_pages.requests[0].page, 1u);
        QCOMPARE(m_pages.requests[1].page, 4u);
        QCOMPARE(m_pages.requests[1].spaceId, std::optional<QString>(QStringLiteral("s1")));
        QVERIFY(entry.isLoaded());
    }

    void concurrentViewsShareOneLoad()
    {
        Gate gate;
        m_pages.gate = &gate;
        TagCatalogEntry& entry = TagCatalog::obtain(std::nullopt, false);
        // Both calls come before the event loop runs, so the second one meets a load that is still
        // under way.
        const QFuture<void> first = entry.ensureLoaded();
        const QFuture<void> second = entry.ensureLoaded();
        QVERIFY(entry.isLoading());
        // One opening for each of the two pages.
        gate.open();
        gate.open();
        waitFor(first);
        waitFor(second);
        QCOMPARE(m_pages.requests.size(), 2u);
        QCOMPARE(pathsOf(entry), (QStringList{"t1", "t2"}));
        // Once the list is loaded, a further call gives a finished future and sends no request.
        QVERIFY(entry.ensureLoaded().isFinished());
        QCOMPARE(m_pages.requests.size(), 2u);
    }

    void failedStaleReloadKeepsTheCompleteListThenEnsureLoadedStartsEmpty()
    {
        TagCatalogEntry& entry = TagCatalog::obtain(std::nullopt, false);
        waitFor(entry.ensureLoaded());
        // The reload will receive "new1" and then fail on page 2. The incomplete new list must not
        // replace the complete old one.
        m_pages.prefix = QStringLiteral("new");
        m_pages.failOnPage = 2;
        QSignalSpy changes(&entry, &TagCatalogEntry::changed);
        // The future finishes for a failed load too; the failure is read from hasLoadError().
        waitFor(entry.reload());
        QCOMPARE(pathsOf(entry), (QStringList{"t1", "t2"}));
        QVERIFY(entry.hasLoadError());
        // Because the entry does not count as loaded, the next ensureLoaded() starts a load and
        // does not return at once.
        QVERIFY(!entry.isLoaded());

        // The next ensureLoaded is a full load that empties the list first and keeps what came.
        Gate gate;
        m_pages.gate = &gate;
        const QFuture<void> again = entry.ensureLoaded();
        // Checked while page 1 is held at the gate, so the list was emptied by the call itself.
        QVERIFY(pathsOf(entry).isEmpty());
        gate.open();
        gate.open();
        waitFor(again);
        // failOnPage is still 2, so page 1 arrives and page 2 fails again. With no older list to
        // protect, the part that came is kept.
        QCOMPARE(pathsOf(entry), QStringList{"new1"});
        QVERIFY(entry.hasLoadError());
    }

    void staleItemsStayVisibleUntilTheNewListIsComplete()
    {
        TagCatalogEntry& entry = TagCatalog::obtain(std::nullopt, false);
        waitFor(entry.ensureLoaded());
        Gate gate;
        m_pages.gate = &gate;
        m_pages.prefix = QStringLiteral("new");
        const QFuture<void> reload = entry.reload();
        // Lets only the first new page through; the old list must still be the visible one.
        gate.open();
        QCoreApplication::processEvents();
        QCOMPARE(pathsOf(entry), (QStringList{"t1", "t2"}));
        gate.open();
        waitFor(reload);
        // Both new pages appear together, with nothing left of the old list.
        QCOMPARE(pathsOf(entry), (QStringList{"new1", "new2"}));
        QVERIFY(!entry.hasLoadError());
        QVERIFY(entry.isLoaded());
    }

    void aReloadAskedForDuringALoadRunsAfterItAndOnlyThenCountsAsLoaded()
    {
        Gate gate;
        m_pages.gate = &gate;
        TagCatalogEntry& entry = TagCatalog::obtain(std::nullopt, false);
        const QFuture<void> first = entry.ensureLoaded();
        // Lets page 1 through, so that the request for page 2 is made while the prefix is still
        // "t".
        gate.open();
        QCoreApplication::processEvents();
        // A save changes the tags while page 2 of the first load is on its way.
        m_pages.prefix = QStringLiteral("new");
        // The load in progress is not interrupted: these reloads wait behind it, and from here on
        // the entry no longer counts as loaded.
        const QFuture<void> reload = entry.reload();
        const QFuture<void> again = entry.reload();
        QVERIFY(!reload.isFinished());
        QVERIFY(!entry.isLoaded());

        // Finishes page 2 of the first load. Its future completes, although the entry has more to
        // do.
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), 5000);
        // The first load's list predates the change: the queued reload runs, nothing is loaded.
        QVERIFY(!entry.isLoaded());
        QVERIFY(entry.isLoading());
        QVERIFY(!reload.isFinished());
        // A caller who asks for a loaded list now has to wait for the queued reload as well.
        QCOMPARE(entry.ensureLoaded().isFinished(), false);

        gate.open();
        gate.open();
        waitFor(reload);
        waitFor(again);
        // Two pages from the first load and two from the single reload make the four requests
        // checked below.
        QCOMPARE(pathsOf(entry), (QStringList{"new1", "new2"}));
        QVERIFY(entry.isLoaded());
        // Two reloads behind one load are one reload.
        QCOMPARE(m_pages.requests.size(), 4u);
    }

    // Unlike reload(), which keeps showing the old items, retry() empties the list before the
    // first answer arrives.
    void retryEmptiesTheListAtOnce()
    {
        TagCatalogEntry& entry = TagCatalog::obtain(std::nullopt, false);
        waitFor(entry.ensureLoaded());
        Gate gate;
        m_pages.gate = &gate;
        const QFuture<void> retry = entry.retry();
        QVERIFY(pathsOf(entry).isEmpty());
        gate.open();
        gate.open();
        waitFor(retry);
        QCOMPARE(pathsOf(entry), (QStringList{"t1", "t2"}));
    }

    void invalidateReloadsTheEntriesOfItsSpace()
    {
        TagCatalogEntry& all = TagCatalog::obtain(std::nullopt, false);
        TagCatalogEntry& space = TagCatalog::obtain(QStringLiteral("s1"), false);
        TagCatalogEntry& spaceTrash = TagCatalog::obtain(QStringLiteral("s1"), true);
        TagCatalogEntry& other = TagCatalog::obtain(QStringLiteral("s2"), false);
        for (TagCatalogEntry* entry : {&all, &space, &spaceTrash, &other}) {
            waitFor(entry->ensureLoaded());
        }
        // Forgets the requests of the four first loads, so the counts below belong to the
        // invalidations alone.
        m_pages.requests.clear();

        Gate gate;
        m_pages.gate = &gate;
        TagCatalog::invalidate(QStringLiteral("s1"));
        // True as soon as invalidate() returns, before any event is processed. Live and deleted
        // tags of the space are both reloaded.
        QVERIFY(space.isLoading() && spaceTrash.isLoading());
        QVERIFY(!all.isLoading() && !other.isLoading());
        // Invalidation keeps the old items visible in the meantime, as reload() does.
        QCOMPARE(pathsOf(space), (QStringList{"t1", "t2"}));
        // Two openings are enough for both entries, as they wait at the gate side by side, page by
        // page.
        gate.open();
        gate.open();
        // invalidate() hands back no future, so the end of the loads is found by asking the
        // entries repeatedly.
        QTRY_VERIFY(!space.isLoading() && !spaceTrash.isLoading());
        m_pages.gate = nullptr;
        // Two entries with two pages each.
        QCOMPARE(m_pages.requests.size(), 4u);
        QVERIFY(space.isLoaded());

        m_pages.requests.clear();
        // Without a space, every entry is reloaded: four entries with two pages each make eight
        // requests.
        TagCatalog::invalidate(std::nullopt);
        QTRY_VERIFY(!all.isLoading() && !space.isLoading() && !spaceTrash.isLoading() &&
                    !other.isLoading());
        QCOMPARE(m_pages.requests.size(), 8u);
        // Invalidation reloads existing entries and adds none.
        QCOMPARE(TagCatalog::entries().size(), 4u);
    }
};

QTEST_GUILESS_MAIN(TagCatalogTest)
#include "tag_catalog_test.moc"
