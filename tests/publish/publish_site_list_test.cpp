// The site list and preview state against a fake core: stale preview answers never win, the
// server is stopped before another site starts, failures land in the state and are reported.

#include "../core_bridge/await_task.h"
#include "../spaces/test_gate.h"
#include "publish/sites/publish_site_list_notifier.h"

#include <QTest>
#include <map>
#include <set>
#include <stdexcept>

using namespace mirt::publish;
using namespace mirt::core_bridge;
using mirt::testing::await;
using mirt::testing::Gate;

namespace {

// Logs preview and delete calls as short lines before it answers, so tests compare the order of
// server operations as text. The three calls that return an address share answer(), which can hold
// a site back and can then fail it. Stop and delete do not wait.
class FakePublishCore final : public CoreLibApi {
public:
    std::vector<PublishSiteListItem> sites;
    // The gates belong to the tests and stay in the map after use, so each later answer for that
    // site goes to the same gate.
    std::map<uint32_t, Gate*> gates; // holds a site's preview answer back
    std::set<uint32_t> failingSites;
    bool deleteFails = false;
    QStringList calls;

    QCoro::Task<PublishSiteListOut> publishSiteList() override
    {
        PublishSiteListOut out;
        out.items = CoreList<PublishSiteListItem>(sites);
        co_return out;
    }
    QCoro::Task<QString> publishPreviewUrl(uint32_t siteId, std::optional<QString> path) override
    {
        // A missing path is written as "-", so "start 2 -" reads as site 2 started without a theme
        // package.
        calls << QStringLiteral("start %1 %2").arg(siteId).arg(path.value_or(QStringLiteral("-")));
        co_return co_await answer(siteId);
    }
    QCoro::Task<QString> publishPreviewRestart(uint32_t siteId) override
    {
        calls << QStringLiteral("warm %1").arg(siteId);
        co_return co_await answer(siteId);
    }
    QCoro::Task<QString> publishPreviewColdRestart(uint32_t siteId,
                                                   std::optional<QString> path) override
    {
        calls << QStringLiteral("cold %1 %2").arg(siteId).arg(path.value_or(QStringLiteral("-")));
        co_return co_await answer(siteId);
    }
    QCoro::Task<void> publishPreviewStop() override
    {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<void> publishSiteDelete(uint32_t siteId) override
    {
        // Logged before the failure check, so a refused delete appears too, while sites changes on
        // success alone.
        calls << QStringLiteral("delete %1").arg(siteId);
        if (deleteFails) {
            throw std::runtime_error("locked");
        }
        std::erase_if(sites, [siteId](const auto& s) { return s.id == int32_t(siteId); });
        co_return;
    }

private:
    QCoro::Task<QString> answer(uint32_t siteId)
    {
        // No entry and a null pointer both mean that the answer comes without a wait.
        if (auto gate = gates.find(siteId); gate != gates.end() && gate->second != nullptr) {
            co_await gate->second->wait();
        }
        if (failingSites.contains(siteId)) {
            throw std::runtime_error("port busy");
        }
        // The id is part of the address, so previewUrl shows whose answer was applied.
        co_return QStringLiteral("http://127.0.0.1:4000/%1/").arg(siteId);
    }
};

PublishSiteListItem site(int32_t id, const char* theme)
{
    PublishSiteListItem item;
    item.id = id;
    item.title = QStringLiteral("Site %1").arg(id);
    item.theme = QString::fromUtf8(theme);
    return item;
}

} // namespace

class PublishSiteListTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakePublishCore> m_core;
    std::unique_ptr<PublishSiteListNotifier> m_list;
    QStringList m_failures;
    // Takes lookups and cache clears in one list, the clears marked with "clear ", so that their
    // order can be compared.
    QStringList m_resolved;

    void make()
    {
        m_core = std::make_unique<FakePublishCore>();
        // One theme with spaces around it and no package on disk, one blank theme, and one that
        // resolves to a path. Site 1 therefore starts as "start 1 -" and site 3 as "start 3
        // /themes/local.zip".
        m_core->sites = {site(1, " paper "), site(2, "  "), site(3, "local.zip")};
        m_failures.clear();
        m_resolved.clear();
        auto resolve = [this](QString expression) -> QCoro::Task<std::optional<QString>> {
            m_resolved << expression;
            if (expression == QStringLiteral("local.zip")) {
                co_return QStringLiteral("/themes/local.zip");
            }
            co_return std::nullopt;
        };
        auto clear = [this](QString expression) -> QCoro::Task<void> {
            m_resolved << QStringLiteral("clear ") + expression;
            co_return;
        };
        m_list = std::make_unique<PublishSiteListNotifier>(
            resolve, clear, [this]() -> CoreLibApi& { return *m_core; },
            [this](const std::exception_ptr&, const QString& message) { m_failures << message; });
        // startPreview() takes the theme from the loaded list, so a test that started before this
        // refresh would find no site and no theme.
        await(m_list->refresh());
    }

private slots:
    void init() { make(); }

    void startRunsWithTheTrimmedThemeAndRepeatsNothing()
    {
        await(m_list->startPreview(3));
        QCOMPARE(m_resolved, QStringList{QStringLiteral("local.zip")});
        QCOMPARE(m_core->calls, QStringList{QStringLiteral("start 3 /themes/local.zip")});
        QVERIFY(m_list->state().hasActiveSession());
        // Counts the answers applied so far: one start that went through gives 1. Later tests use
        // it to see whether a late answer was taken or dropped.
        QCOMPARE(m_list->state().webViewGeneration, 1);
        QCOMPARE(m_list->state().activeSite()->id, 3);

        // The site is already running, so a second start asks nothing of the core. The two
        // notifications below then raise separate counters, each from 0 to 1.
        await(m_list->startPreview(3));
        QCOMPARE(m_core->calls.size(), 1);
        m_list->notifyPublishTabVisible();
        m_list->notifyEditorNoteSaved();
        QCOMPARE(m_list->state().tabReturnReloadNonce, 1);
        QCOMPARE(m_list->state().editorSaveReloadNonce, 1);
    }

    void blankOrMissingThemeStartsWithoutPackage_data()
    {
        QTest::addColumn<int>("siteId");
        QTest::newRow("blank theme") << 2;
        QTest::newRow("not listed") << 9;
    }
    // Id 2 is listed with a blank theme and id 9 is not listed. Both still start, and the resolver
    // must not be asked for an empty expression.
    void blankOrMissingThemeStartsWithoutPackage()
    {
        QFETCH(int, siteId);
        await(m_list->startPreview(siteId));
        QVERIFY(m_resolved.isEmpty());
        QCOMPARE(m_core->calls, QStringList{QStringLiteral("start %1 -").arg(siteId)});
    }

    // A failed start keeps the site active together with its error, but does not count as a
    // session. The narrow surface stays visible to show the error, and a return to the tab leaves
    // the reload counter at 0.
    void failureStaysOnTheSiteAndIsReported()
    {
        m_core->failingSites = {1};
        await(m_list->startPreview(1));
        const auto& s = m_list->state();
        QCOMPARE(s.previewError, QStringLiteral("port busy"));
        QCOMPARE(s.activeSiteId, 1);
        QVERIFY(!s.hasActiveSession());
        QVERIFY(s.narrowPreviewSurfaceVisible());
        QCOMPARE(m_failures, QStringList{QStringLiteral("port busy")});
        m_list->notifyPublishTabVisible();
        QCOMPARE(m_list->state().tabReturnReloadNonce, 0);

        // Retrying the failed site neither stops the server nor drops the answer.
        m_core->failingSites.clear();
        await(m_list->startPreview(1));
        QVERIFY(!m_core->calls.contains(QStringLiteral("stop")));
        QVERIFY(m_list->state().hasActiveSession());
    }

    // The restart of site 1 is held while site 2 starts, so its answer arrives last. It has to be
    // dropped, or previewUrl would end in "/1/" although site 2 is active. The call log also shows
    // the stop between the two sites.
    void switchingSiteStopsTheServerAndDropsTheRestart()
    {
        await(m_list->startPreview(1));
        Gate gate;
        // Set after the first start has finished. That start is awaited before the gate opens, so
        // it would otherwise hang.
        m_core->gates[1] = &gate;
        auto restart = m_list->warmRestartPreview();
        await(m_list->startPreview(2));
        gate.open();
        await(std::move(restart));
        QCOMPARE(m_core->calls, (QStringList{QStringLiteral("start 1 -"), QStringLiteral("warm 1"),
                                             QStringLiteral("stop"), QStringLiteral("start 2 -")}));
        QCOMPARE(m_list->state().activeSiteId, 2);
        QCOMPARE(m_list->state().previewUrl, QStringLiteral("http://127.0.0.1:4000/2/"));
    }

    // Starts that another start supersedes are dropped, whether begun through the narrow
    // surface or through a wide row tap with nothing active yet.
    void supersededStartIsDropped_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("narrow") << true;
        QTest::newRow("wide") << false;
    }
    void supersededStartIsDropped()
    {
        QFETCH(bool, narrow);
        Gate gate;
        m_core->gates[1] = &gate;
        if (narrow) {
            m_list->beginNarrowPreviewSurface(1);
        }
        auto first = m_list->startPreview(1);
        QVERIFY(m_list->state().isPreviewLoading);
        if (narrow) {
            m_list->beginNarrowPreviewSurface(2);
        }
        await(m_list->startPreview(2));
        gate.open();
        await(std::move(first));
        QCOMPARE(m_list->state().activeSiteId, 2);
        // Two answers came in, the one for site 1 last. A generation of 1 shows that just one of
        // them was applied.
        QCOMPARE(m_list->state().webViewGeneration, 1);
    }

    // Both starts wait at one gate. Since no other site came in between, neither replaces the
    // other, both answers are applied and the generation reaches 2.
    void twoStartsOfOneSiteBothApply()
    {
        Gate gate;
        m_core->gates[1] = &gate;
        m_list->beginNarrowPreviewSurface(1);
        auto first = m_list->startPreview(1);
        auto second = m_list->startPreview(1);
        QCOMPARE(m_list->state().previewLoadingKind, PublishPreviewLoadingKind::starting);
        gate.open();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(m_list->state().webViewGeneration, 2);
    }

    void coldRestartClearsTheThemeCacheFirst()
    {
        await(m_list->startPreview(3));
        await(m_list->coldRestartPreview());
        // Lookup at the start, then the clear, then a fresh lookup. With the last two swapped, the
        // cold restart could pass on a path from the cache that was just emptied.
        QCOMPARE(m_resolved, (QStringList{QStringLiteral("local.zip"), QStringLiteral("clear local.zip"),
                                          QStringLiteral("local.zip")}));
        QCOMPARE(m_core->calls.last(), QStringLiteral("cold 3 /themes/local.zip"));
    }

    void restartsWithoutSiteDoNothing()
    {
        await(m_list->warmRestartPreview());
        await(m_list->coldRestartPreview());
        QVERIFY(m_core->calls.isEmpty());
        // Compared with a default state that differs in its items alone, so a loading flag, an
        // error or a selected site left behind would be noticed.
        QCOMPARE(m_list->state(), PublishSiteListState{}.copyWith({.items = m_list->state().items}));
    }

    // The delete runs while the start is still waiting. The late answer must then not bring the
    // removed site back as active, selected or loading. Three sites less one leave two.
    void deletingAStartingSiteDropsItsAnswer()
    {
        Gate gate;
        m_core->gates[1] = &gate;
        auto start = m_list->startPreview(1);
        QVERIFY(await(m_list->deleteSite(1)));
        gate.open();
        await(std::move(start));
        QVERIFY(!m_list->state().activeSiteId.has_value());
        QVERIFY(!m_list->state().selectedSiteId.has_value());
        QVERIFY(!m_list->state().isPreviewLoading);
        QCOMPARE(m_list->state().items.size(), 2);
    }

    // Deleting a site that is not previewed must leave the server running. The refused delete of
    // the active site ends in errorMessage and keeps the session, so a failed delete costs the
    // user nothing.
    void deletingAnotherSiteOnlyReloads()
    {
        await(m_list->startPreview(1));
        QVERIFY(await(m_list->deleteSite(2)));
        QVERIFY(m_list->state().hasActiveSession());
        QVERIFY(!m_core->calls.contains(QStringLiteral("stop")));

        m_core->deleteFails = true;
        QVERIFY(!await(m_list->deleteSite(1)));
        QCOMPARE(m_list->state().errorMessage, QStringLiteral("locked"));
        QVERIFY(m_list->state().hasActiveSession());
    }

    void stopReturnsToNoPreview()
    {
        await(m_list->startPreview(1));
        await(m_list->stopPreviewSession());
        const auto& s = m_list->state();
        QVERIFY(!s.activeSiteId && !s.selectedSiteId && !s.previewUrl && !s.isPreviewLoading);
        QVERIFY(!s.narrowPreviewSurfaceVisible());
    }

    // errorMessage and clearError come in the same call and the clear wins. previewUrl has no
    // clear switch set here and is taken as given.
    void copyWithClearSwitchBeatsValue()
    {
        const auto s = PublishSiteListState{}.copyWith(
            {.errorMessage = QStringLiteral("x"), .previewUrl = QStringLiteral("u"), .clearError = true});
        QVERIFY(!s.errorMessage);
        QCOMPARE(s.previewUrl, QStringLiteral("u"));
    }
};

QTEST_MAIN(PublishSiteListTest)
#include "publish_site_list_test.moc"
