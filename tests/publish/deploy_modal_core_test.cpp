// The deploy modal end to end: the real core built from this tree deploys a site's exported
// output to a loopback fake of one hosting platform, and the modal follows it to its address.

#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "hostile_peer.h"
#include "loopback_http_server.h"
#include "platform/fake_address_opener.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_history_tile.h"
#include "publish/deploy/deploy_main_page.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_progress_page.h"
#include "publish/deploy/deploy_requests.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast_layer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

using namespace mirt::publish;
using mirt::core_bridge::CoreLib;
using mirt::core_bridge::CoreLibApi;
using mirt::platform::ProviderContainer;
using mirt::testing::await;
using mirt::ui_kit::ModalNavigator;
using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

// No site is created in the core for this id. It only has to agree between the output folder, the
// modal and the history calls.
constexpr int32_t kCoreSite = 12;
// The fake platform accepts this token alone and the settings store the same one, so an accepted
// request shows that the saved token reached the header.
const std::string kHostToken = "tok-e2e";

// Enough of one platform's API for a list, an upload and a deployment that is ready at once.
FakeResponse fakeVercel(const FakeRequest& r)
{
    // The name is looked up in lower case, so this relies on the server storing header names that
    // way.
    const auto auth = r.headers.find("authorization");
    // Checked before the routes, so each of them needs the token.
    if (auth == r.headers.end() || auth->second != "Bearer " + kHostToken) {
        return {401, R"({"error":{"message":"bad token"}})"};
    }
    // rfind with position 0 tests for a prefix, which leaves the query string free. The null
    // "next" says there is no further page of projects.
    if (r.method == "GET" && r.target.rfind("/v9/projects?", 0) == 0) {
        return {200, R"({"projects":[{"id":"p1","name":"field-notes"},{"id":"p2","name":"old"}],)"
                     R"("pagination":{"next":null}})"};
    }
    if (r.method == "GET" && r.target == "/v9/projects/p1") {
        return {200, R"({"id":"p1","name":"field-notes"})"};
    }
    if (r.method == "POST" && r.target == "/v2/files") {
        return {200, "{}"};
    }
    // The new deployment is only queued, so its state has to be asked for through the route below,
    // which reports it ready on the first request.
    if (r.method == "POST" && r.target.rfind("/v13/deployments", 0) == 0) {
        return {200, R"({"id":"dpl_1","url":"field-notes-abc.vercel.app","readyState":"QUEUED"})"};
    }
    if (r.method == "GET" && r.target == "/v13/deployments/dpl_1") {
        return {200, R"({"id":"dpl_1","url":"field-notes-abc.vercel.app","readyState":"READY",)"
                     R"("alias":["field-notes.vercel.app"]})"};
    }
    // A call that is not listed gets a 404 instead of a made-up success.
    return {404, R"({"message":"not found"})"};
}

} // namespace

// The tests share one core, window and history, and Qt Test runs them in the order they are
// declared. The second counts on the history entry left by the first, so it cannot run alone or be
// moved ahead.
class DeployModalCoreTest : public QObject {
    Q_OBJECT

private:
    // Has to outlive the core that sends requests to it: cleanupTestCase resets the core and
    // leaves this one to the destructor.
    std::unique_ptr<LoopbackHttpServer> m_host;
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    // Owned by the container. It is set when the provider's factory runs, and is no longer valid
    // once the container is reset.
    mirt::platform::FakeAddressOpener* m_opener = nullptr;

    // Looks the navigator up afresh on each call and gives null while no modal is open, so it can
    // be polled.
    [[nodiscard]] ModalNavigator* navigator() const
    {
        for (ModalNavigator* nav : m_window->findChildren<ModalNavigator*>()) {
            // A closed modal may still be a child of the window, so hidden navigators are passed
            // over. isVisibleTo asks about visibility relative to the window and does not depend
            // on the window being shown itself.
            if (nav->isVisibleTo(m_window.get()))
                return nav;
        }
        return nullptr;
    }
    // Searches below the current page only; the page widget itself is not matched. Null at any
    // step gives null, so QTRY_VERIFY can wait on it while pages change.
    template <typename T> T* onTop() const
    {
        ModalNavigator* nav = navigator();
        QWidget* page = nav ? nav->currentPage() : nullptr;
        return page ? page->findChild<T*>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Without animations a page change need not be waited out.
        ModalNavigator::setAnimationsEnabled(false);
        // The server starts before the core so that its address can be put in the environment
        // first. The short poll and retry delays keep the run quick.
        m_host = std::make_unique<LoopbackHttpServer>(fakeVercel);
        ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", m_host->url().c_str(), 1);
        ::setenv("VESKO_DEPLOY_POLL_MS", "5", 1);
        ::setenv("VESKO_DEPLOY_RETRY_DELAY_MS", "1", 1);
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        await(m_lib->api().initLibrary(m_root->path()));

        // The site's exported output, as an earlier export left it.
        const QString dist = m_root->filePath(QStringLiteral("publish/%1/dist").arg(kCoreSite));
        // mkpath also creates the parent folders. QFile creates none, so the nested stylesheet
        // could not be written without this.
        QVERIFY(QDir().mkpath(dist + QStringLiteral("/assets")));
        for (const auto& [name, text] : {std::pair{"index.html", "<h1>Field notes</h1>"},
                                         std::pair{"assets/site.css", "body{}"}}) {
            QFile file(dist + u'/' + QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed and flushed when it goes out of scope at the end of each pass,
            // well before a deploy reads it.
            file.write(text);
        }

        m_container = std::make_unique<ProviderContainer>();
        // The factories below copy this pointer and run later. It points into m_lib, so the
        // container has to be gone before the core is.
        CoreLibApi* api = &m_lib->api();
        // The overrides are set before the container is first read. The in-memory stores keep the
        // token and the preferences off the machine.
        m_container->overrideWith(mirt::platform::secureStoreProvider, [](ProviderContainer&) {
            return std::make_unique<mirt::platform::InMemorySecureStore>();
        });
        m_container->overrideWith(mirt::platform::preferencesStoreProvider,
                                  [](ProviderContainer&) {
            return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
        });
        m_container->overrideWith(mirt::platform::addressOpenerProvider, [this](ProviderContainer&) {
            auto opener = std::make_unique<mirt::platform::FakeAddressOpener>();
            // The pointer is taken before ownership passes to the container, so the test can later
            // ask which addresses were opened.
            m_opener = opener.get();
            return opener;
        });
        m_container->overrideWith(publishDeployRegistryProvider, [api](ProviderContainer& c) {
            return std::make_unique<PublishDeployRegistry>(
                c.read(mirt::platform::clockProvider), [api]() -> CoreLibApi& { return *api; },
                [](const QString&) {});
        });
        m_container->overrideWith(deployModalEnvironmentProvider, [api](ProviderContainer&) {
            auto environment = std::make_unique<DeployModalEnvironment>();
            environment->api = [api]() -> CoreLibApi& { return *api; };
            return environment;
        });
        DeploySettingsNotifier& settings = m_container->read(deploySettingsProvider);
        // The settings load asynchronously, so the test waits for a value before it saves over it.
        QTRY_VERIFY(settings.state().hasValue());
        await(settings.savePlatform(
            DeployPlatformKind::vercel,
            DeployPlatformConfig{QString::fromStdString(kHostToken), {}, {}}));

        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        // DeployModal::show is given the window and not the container, so the two are tied
        // together before any modal opens.
        mirt::ui_kit::ProviderScope::attach(m_window.get(), m_container.get());
        const auto theme = mirt::ui_kit::AppThemeNotifier::fallback();
        m_container->read(mirt::ui_kit::appThemeProvider).setTheme(theme);
        mirt::ui_kit::AppStyle::apply(theme);
        mirt::ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
    }

    void cleanupTestCase()
    {
        // Taken down from the user inwards: the widgets use the container, and the container's
        // factories point into the core.
        m_window.reset();
        // Lets events queued by the closing window run while the container and the core still
        // exist.
        QCoreApplication::processEvents();
        m_container.reset();
        m_lib.reset();
    }

    void validatesListsAndDeploysToTheAddress()
    {
        DeploySettings settings = m_container->read(deploySettingsProvider).current();
        // Two is the number of projects the fake lists, so the check reached the platform and its
        // token was accepted.
        QCOMPARE(await(validateDeployPlatform(m_lib->api(), DeployPlatformKind::vercel, settings)),
                 2U);

        // The task is kept and awaited only after the close button is clicked. Awaiting it here
        // would block before anything in the modal could be pressed.
        auto task = DeployModal::show(m_window.get(), kCoreSite, QStringLiteral("ana/ink@2.0.0"),
                                      QStringLiteral("Field notes"));
        QTRY_VERIFY(onTop<DeployMainPage>() != nullptr);
        DeployMainPage* form = onTop<DeployMainPage>();
        form->selectPlatform(DeployPlatformKind::vercel);
        const auto entries = await(form->fetchRemoteSiteEntries());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].label, QStringLiteral("field-notes"));
        // The choice is made by the platform's id, p1, and not by the label shown for it. With a
        // platform and a site chosen the form can start.
        form->selectRemoteSite(QStringLiteral("p1"));
        QVERIFY(form->isStartEnabled());
        form->startButton()->click();

        QTRY_COMPARE(navigator()->currentRouteName(), QStringLiteral("/progress"));
        // Looked up only after the route has changed, because onTop searches whichever page is
        // current.
        auto* progress = onTop<DeployProgressPage>();
        // The view may still be empty at first, so both conditions are polled. A failed run also
        // ends the wait, which is why the kind is compared separately below.
        QTRY_VERIFY_WITH_TIMEOUT(progress->view() &&
                                     progress->view()->kind != DeployProgressKind::running,
                                 30000);
        QCOMPARE(progress->view()->kind, DeployProgressKind::done);
        QStringList texts;
        for (QLabel* label : progress->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Deploy succeeded")), qPrintable(texts.join('|')));
        // A missing address becomes an empty text, which then fails the check below with a message
        // instead of throwing.
        const QString address = progress->view()->deployUrl.value_or(QString());
        QVERIFY2(address.startsWith(QStringLiteral("https://")), qPrintable(address));
        QVERIFY(texts.contains(address));

        auto* actions = progress->findChild<DeployUrlIconActions*>();
        QVERIFY(actions != nullptr);
        actions->openButton()->click();
        // The fake opener records the address, so no browser starts, and comparing the whole list
        // also rules out a second opening.
        QCOMPARE(m_opener->opened(), QList<QUrl>{QUrl(address)});

        // The run is in the history, with its address.
        const auto history = await(m_lib->api().deployLogList(kCoreSite));
        // The library was new when the tests began and this is the first deploy, so a single entry
        // is expected.
        QCOMPARE(history->size(), std::size_t(1));
        QCOMPARE(history->front().status, QStringLiteral("success"));
        QCOMPARE(history->front().deployUrl, address);

        navigator()->currentPage()->findChild<QToolButton*>(QStringLiteral("DeployModalClose"))->click();
        // Closing the modal lets the task finish, and only then is the registry asked. The site
        // must be idle again, so that the finished run is not carried into the next opening.
        await(std::move(task));
        QCOMPARE(m_container->read(publishDeployRegistryProvider).state().sessionFor(kCoreSite),
                 DeploySiteSession::idle());
    }

    // The user cancels a run while the platform keeps silent: the run stops, and its history
    // entry says the user cancelled it (not that the app went away).
    void aCancelledRunIsRecordedAsCancelled()
    {
        // Takes the connection and sends nothing for up to 30 seconds, which keeps the run in
        // flight long enough to be cancelled.
        vesko::deploy::test::HostilePeer silent([](vesko::deploy::test::PeerConnection& c) {
            (void)c.idle(std::chrono::seconds(30));
        });
        ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", silent.url().c_str(), 1);
        // Puts the address back on every way out, including a failed QVERIFY. It is declared after
        // the silent peer and so runs before that peer is destroyed.
        const auto restoreHost = qScopeGuard(
            [this] { ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", m_host->url().c_str(), 1); });

        auto task = DeployModal::show(m_window.get(), kCoreSite, QStringLiteral("ana/ink@2.0.0"),
                                      QStringLiteral("Field notes"));
        QTRY_VERIFY(onTop<DeployMainPage>() != nullptr);
        DeployMainPage* form = onTop<DeployMainPage>();
        form->selectPlatform(DeployPlatformKind::vercel);
        // The remote list is not fetched here, since this peer would never answer; the site is
        // chosen directly by its id.
        form->selectRemoteSite(QStringLiteral("p1"));
        QTRY_VERIFY(form->isStartEnabled());
        form->startButton()->click();

        QTRY_COMPARE(navigator()->currentRouteName(), QStringLiteral("/progress"));
        // Once a request has arrived, the run is known to be waiting for the platform, so the
        // cancel meets a live request and not a run that has yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(!silent.heads().empty(), 20000);
        auto* progress = onTop<DeployProgressPage>();
        QVERIFY(progress != nullptr && progress->cancelButton() != nullptr);
        progress->cancelButton()->click();
        QTRY_COMPARE(navigator()->currentRouteName(), QStringLiteral("/"));

        QString status;
        // The modal can be back on its first page before the core has closed the entry, so the
        // history is read again on each try until the status is no longer "uploading". The front
        // entry must be this run: the earlier one would give "success" and fail the comparison.
        QTRY_VERIFY_WITH_TIMEOUT(
            (status = await(m_lib->api().deployLogList(kCoreSite))->front().status) !=
                QLatin1String("uploading"),
            10000);
        QCOMPARE(status, QStringLiteral("cancelled"));

        // The history says so in the user's words.
        onTop<DeployMainPage>()
            ->findChild<QPushButton*>(QStringLiteral("DeployHistoryButton"))
            ->click();
        QTRY_VERIFY(onTop<DeployHistoryTile>() != nullptr);
        const auto tiles = navigator()->currentPage()->findChildren<DeployHistoryTile*>();
        // This run and the one left by the test before; the newest comes first.
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.front()->entry().status, QStringLiteral("cancelled"));
        // The tile shows words for the user, while the entry above keeps the stored status.
        QCOMPARE(tiles.front()->detailText(), QStringLiteral("Deploy cancelled"));

        navigator()->currentPage()->findChild<QToolButton*>(QStringLiteral("DeployModalClose"))->click();
        await(std::move(task));
    }
};

// Unlike a guiless main, this starts a QApplication, which the window and the modal's widgets
// need.
QTEST_MAIN(DeployModalCoreTest)
#include "deploy_modal_core_test.moc"
