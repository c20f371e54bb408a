// A site whose theme comes from the catalogue, through the preview start the site list makes,
// with the real core: installed from a loopback catalogue, previewed and exported, and again
// after a restart with the catalogue's server gone.

#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/export_event.h"
#include "platform/network_http_client.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/themes/theme_install_resolver.h"
#include "theme_fixtures.h"
#include "theme_test_server.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace mirt::publish;
using mirt::core_bridge::CoreLib;
using mirt::core_bridge::ExportEvent;
using mirt::core_bridge::ExportEventDone;
using mirt::testing::await;

namespace {

// Planted in both templates, so output that contains it was rendered with this theme.
const QByteArray kMarker = "INK-THEME-MARKER";

// Packs a small theme whose index page links its stylesheet and lists the items. The stylesheet's
// text is compared after the export to show that assets are copied too.
QByteArray inkTheme()
{
    return mirt::testing::makeThemeZip(
        {{"theme.yaml", "name: ana/ink\n"},
         {"templates/index.html",
          "<html><head><link rel=\"stylesheet\" href=\"{{ page.root }}assets/ink.css\"></head>"
          "<body>" +
              kMarker +
              "{{#each items}}<a href=\"{{ href }}\">{{ title }}</a>{{/each}}"
              "</body></html>"},
         {"templates/page.html", "<html><body>" + kMarker + "{{{ page.content }}}</body></html>"},
         {"assets/ink.css", "body{color:#123}"}});
}

// The export's last event, once the stream ends.
ExportEvent exportOnce(CoreLib& lib, int32_t siteId)
{
    std::optional<ExportEvent> last;
    QString error;
    QEventLoop loop;
    // The callbacks capture the locals above by reference. This receiver is declared after them
    // and so is destroyed before them.
    QObject context;
    lib.api()
        .publishExportSiteStream(static_cast<uint32_t>(siteId))
        .listen(
            &context,
            [&](const ExportEvent& event) {
                last = event;
                // Each event replaces the one before, so the end event is what remains when the
                // loop quits.
                if (event.isEnd())
                    loop.quit();
            },
            [&](const mirt::platform::StreamError& failure) {
                error = failure.text();
                loop.quit();
            },
            [&] { loop.quit(); });
    // Keeps a silent export from hanging the test. After 30 seconds the function returns whatever
    // event came last, or throws if there was none, so the caller still has to check that it is
    // the done event.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!error.isEmpty() || !last)
        throw std::runtime_error("export failed: " + error.toStdString());
    return *last;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, which then fail the caller's check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Both tests share one core, one folder and one HTTP client, while each start of the application
// is played by a new Session.
class CatalogueThemeSiteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CoreLib> m_lib;
    // Serves as the core's library folder and as the root handed to each resolver, so files stored
    // there are still present for the next Session.
    QTemporaryDir m_root;
    mirt::platform::NetworkHttpClient m_http;

    // What the application makes at start: a resolver over the catalogue and the site list.
    struct Session {
        // Declared before sites and so destroyed after it: the callbacks held by sites keep a
        // plain pointer to this resolver.
        std::unique_ptr<ThemeInstallResolver> resolver;
        std::unique_ptr<PublishSiteListNotifier> sites;
    };
    Session start(const QString& catalogueHost)
    {
        Session session;
        const QString root = m_root.path();
        session.resolver = std::make_unique<ThemeInstallResolver>(
            [root] { return root; }, m_http, ThemeInstallResolver::Limits{},
            mirt::testing::loopbackCatalogue(m_http, catalogueHost));
        // The pointers are taken out of their owners because the lambdas outlive this function. A
        // reference to the local session would dangle, while the resolver itself stays in place
        // when the Session is returned.
        ThemeInstallResolver* resolver = session.resolver.get();
        CoreLib* lib = m_lib.get();
        // The expression is taken by value because a coroutine keeps such a parameter in its own
        // frame while it is suspended; a reference could outlive its text.
        session.sites = std::make_unique<PublishSiteListNotifier>(
            [resolver](QString expression) -> QCoro::Task<std::optional<QString>> {
                co_return (co_await resolver->resolveForPreview(std::move(expression))).packagePath;
            },
            [resolver](QString expression) -> QCoro::Task<void> {
                co_await resolver->clearUrlThemeCacheIfNeeded(std::move(expression));
            },
            [lib]() -> mirt::core_bridge::CoreLibApi& { return lib->api(); });
        return session;
    }

    // Previews and exports the site; both carry the theme.
    void previewAndExport(Session& session, int32_t siteId)
    {
        // The site was created straight through the core's API and not through this notifier, so
        // the list is loaded before a preview is asked for by id.
        await(session.sites->refresh());
        await(session.sites->startPreview(siteId));
        const auto& state = session.sites->state();
        QVERIFY2(!state.previewError, qPrintable(state.previewError.value_or(QString())));
        QVERIFY(state.previewUrl.has_value());
        mirt::platform::HttpRequest request;
        request.url = QUrl(*state.previewUrl);
        // The page is fetched over HTTP from the preview's address, so the check covers what the
        // preview really serves.
        const auto page = await(m_http.send(request));
        QCOMPARE(page.status, 200);
        QVERIFY2(page.body.contains(kMarker), page.body.constData());
        // This is the heading of the note made by the test. The marker alone would also be found
        // on a page that lists no notes.
        QVERIFY(page.body.contains("Field day"));

        const ExportEvent last = exportOnce(*m_lib, siteId);
        // Null when the last event is anything but the done event, for example after a timeout.
        const auto* done = std::get_if<ExportEventDone>(&last.value());
        QVERIFY2(done != nullptr, qPrintable(last.toString()));
        QVERIFY(readFile(done->report.output + QStringLiteral("/index.html")).contains(kMarker));
        QCOMPARE(readFile(done->report.output + QStringLiteral("/assets/ink.css")),
                 QByteArray("body{color:#123}"));
        await(session.sites->stopPreviewSession());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // init is awaited before the library is opened, and both come before any test uses the
        // API.
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        await(m_lib->api().initLibrary(m_root.path()));
    }

    void aCatalogueThemePreviewsAndExportsAlsoAfterARestartOffline()
    {
        // The title is left empty, so the words looked for on the page can come only from the
        // content.
        await(m_lib->api().noteCreate({.title = QString(),
                                       .content = QStringLiteral("# Field day\n\nbirds"),
                                       .spaceId = std::nullopt,
                                       .tags = {},
                                       .meta = QStringLiteral("{}"),
                                       .deviceName = QStringLiteral("test")}));
        const auto site =
            await(m_lib->api().publishSiteCreate({.title = QStringLiteral("Field notes"),
                                                  .spaceId = QString(),
                                                  .theme = QStringLiteral("ana/ink"),
                                                  .contentTagRoot = std::nullopt,
                                                  .configJson = QStringLiteral("{}")}));

        // Held by pointer so that it can be destroyed in the middle of the test.
        auto server = std::make_unique<mirt::testing::ThemeTestServer>();
        // The download address points back to the same server, so its hit count covers the package
        // too.
        const QJsonObject catalogue{
            {"themes",
             QJsonArray{QJsonObject{
                 {"owner", "ana"},
                 {"name", "ink"},
                 {"version", "2.0.0"},
                 {"download_urls", QJsonArray{server->url(QStringLiteral("/ink.zip"))}}}}}};
        server->answer(QString::fromLatin1(ThemeCatalogueLoader::kCataloguePath),
                       {200, QJsonDocument(catalogue).toJson()});
        server->answer(QStringLiteral("/ink.zip"), {200, inkTheme()});
        {
            // This Session ends with the block and a new one is made below; that is the restart.
            // The core in m_lib keeps running through both.
            Session first = start(server->url(QString()));
            previewAndExport(first, site.id);
            // A failed QVERIFY returns only from previewAndExport, so the failure has to be asked
            // for here to stop the test.
            if (QTest::currentTestFailed())
                return;
            // Preview and export together fetched the package once, so the export used what the
            // preview had installed.
            QCOMPARE(server->hits(QStringLiteral("/ink.zip")), 1);
        }

        // A restart with the catalogue's server gone.
        const QString goneHost = server->url(QString());
        server.reset();
        Session second = start(goneHost);
        previewAndExport(second, site.id);
    }

    void aThemeTheCoreRefusesIsToldInPlainWords()
    {
        const auto site =
            await(m_lib->api().publishSiteCreate({.title = QStringLiteral("Bare"),
                                                  .spaceId = QString(),
                                                  .theme = QStringLiteral("ana/bare"),
                                                  .contentTagRoot = std::nullopt,
                                                  .configJson = QStringLiteral("{}")}));
        mirt::testing::ThemeTestServer server;
        const QJsonObject catalogue{
            {"themes",
             QJsonArray{QJsonObject{
                 {"owner", "ana"},
                 {"name", "bare"},
                 {"version", "1.0.0"},
                 {"download_urls", QJsonArray{server.url(QStringLiteral("/bare.zip"))}}}}}};
        server.answer(QString::fromLatin1(ThemeCatalogueLoader::kCataloguePath),
                      {200, QJsonDocument(catalogue).toJson()});
        // The package can be downloaded and holds a template but no theme.yaml, so it is its
        // content that gets refused.
        server.answer(QStringLiteral("/bare.zip"),
                      {200, mirt::testing::makeThemeZip({{"templates/page.html", "<p></p>"}})});
        Session session = start(server.url(QString()));
        await(session.sites->refresh());
        await(session.sites->startPreview(site.id));
        // The whole text is compared, so a prefix or an error code around the message would fail
        // here.
        QCOMPARE(session.sites->state().previewError,
                 std::optional(QStringLiteral("theme has no theme.yaml")));
    }
};

// Starts a QCoreApplication only: the test needs an event loop but no widgets.
QTEST_GUILESS_MAIN(CatalogueThemeSiteTest)
#include "catalogue_theme_site_test.moc"
