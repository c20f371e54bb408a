// The preview frame's real web view on a loopback site: it loads the preview address, and the
// wide panel hidden for the notes tab and shown again keeps the same page with its history,
// reloading it at once.

#include "../core_bridge/await_task.h"
#include "../spaces/space_screens_fixture.h"
#include "publish/preview/publish_preview_experience.h"
#include "publish/preview/publish_preview_frame_controller.h"
#include "publish/preview/publish_preview_panel.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "theme_test_server.h"

#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineView>

using namespace mirt::publish;
using mirt::testing::await;

namespace {

// Replaces the three core calls for listing sites and for starting and stopping a preview, so the
// panel shows the test server's page.
class LoopbackPreviewCore final : public mirt::core_bridge::CoreLibApi {
public:
    QString address;

    QCoro::Task<mirt::core_bridge::PublishSiteListOut> publishSiteList() override
    {
        mirt::core_bridge::PublishSiteListItem item;
        // The same id that the test later passes to startPreview.
        item.id = 5;
        item.title = QStringLiteral("Loopback");
        mirt::core_bridge::PublishSiteListOut out;
        out.items = mirt::core_bridge::CoreList<mirt::core_bridge::PublishSiteListItem>({item});
        co_return out;
    }
    QCoro::Task<QString> publishPreviewUrl(uint32_t, std::optional<QString>) override
    {
        // Both arguments are ignored: any site leads to the address set by the test.
        co_return address;
    }
    QCoro::Task<void> publishPreviewStop() override { co_return; }
};

} // namespace

class PublishPreviewWebTest : public QObject {
    Q_OBJECT

private slots:
    void hiddenPanelKeepsItsPageAndHistory()
    {
        mirt::testing::ThemeTestServer server;
        // The two pages have different titles, which lets the test tell from the view which one
        // has finished loading.
        server.answer(QStringLiteral("/"), {200, "<html><title>Home</title><a href='/b'>b</a></html>"});
        server.answer(QStringLiteral("/b"), {200, "<html><title>Second</title>b</html>"});
        mirt::testing::ScreensFixture fixture;
        auto core = std::make_shared<LoopbackPreviewCore>();
        core->address = server.url(QStringLiteral("/"));
        // Must come before the panel is built and the provider is read, so that both get the
        // notifier with the replaced core.
        fixture.container->overrideWith(publishSiteListProvider, [core](auto&) {
            return std::make_unique<PublishSiteListNotifier>(
                [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                [](QString) -> QCoro::Task<void> { co_return; },
                [core]() -> mirt::core_bridge::CoreLibApi& { return *core; },
                [](const std::exception_ptr&, const QString&) {});
        });
        QWidget window;
        window.resize(900, 600);
        fixture.attach(&window);
        auto* panel = new PublishPreviewPanel(*fixture.container, &window);
        panel->resize(900, 600);
        window.show();
        auto& list = fixture.container->read(publishSiteListProvider);
        // The list is loaded first so that site 5 is known when its preview starts.
        await(list.refresh());
        await(list.startPreview(5));
        // The chrome with its web view appears some time after the preview has started, so it is
        // waited for.
        QTRY_VERIFY(panel->experience()->chrome());
        auto* view = qobject_cast<QWebEngineView*>(panel->experience()->chrome()->webViewWidget());
        QVERIFY(view);
        // The long limit of 20 seconds leaves room for the web engine to start up.
        QTRY_COMPARE_WITH_TIMEOUT(server.hits(QStringLiteral("/")), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Home"), 20000);
        // A second page gives the history an entry to go back to, which a newly created view would
        // not have.
        view->load(QUrl(server.url(QStringLiteral("/b"))));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Second"), 20000);
        // Remembered to prove later that the page is the very same object.
        QWebEnginePage* page = view->page();
        QTRY_VERIFY(view->history()->canGoBack());

        // The notes tab hides the panel; the publish tab shows it again and reloads.
        panel->hide();
        QTest::qWait(50);
        panel->show();
        list.notifyPublishTabVisible();
        // The first hit came from the load above, the second from the reload on showing the tab.
        QTRY_COMPARE_WITH_TIMEOUT(server.hits(QStringLiteral("/b")), 2, 20000);
        QCOMPARE(qobject_cast<QWebEngineView*>(panel->experience()->chrome()->webViewWidget()), view);
        QCOMPARE(view->page(), page);
        QVERIFY(view->history()->canGoBack());
        // The reload stays on the second page and does not return to the preview's start address.
        QCOMPARE(panel->experience()->chrome()->controller().currentUrl(),
                 server.url(QStringLiteral("/b")));
    }
};

QTEST_MAIN(PublishPreviewWebTest)
#include "publish_preview_web_test.moc"
