/*
 * Exercises the font settings page against a temporary documents root, in-memory preferences and
 * an HTTP client that fails unless a test supplies a body. A test first seeds the root with a
 * cached catalogue or manifest entries, then opens the page, because the controller loads its
 * first state on opening. From there it presses the real buttons and waits for rows, toasts and
 * controller state to settle. The shared request counter and download body link the fake client to
 * the tests, and all of it is set up afresh for each one. The listing rules are also checked
 * directly, without a page.
 */
#include "qtest_registry.h"

#include "fonts/ui_font_resolve.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "fonts/remote_fonts_controller.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "settings/font_settings_listing.h"
#include "settings/font_settings_screen.h"
#include "settings/settings_environment.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme.h"
#include "ui_kit/toast_layer.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>

using namespace mirt;
using namespace mirt::settings;
using fonts::FontInstallSource;
using fonts::InstalledFontEntry;
using platform::ProviderContainer;

namespace {

// The display name is the part before the first hyphen: "Listed-Regular.ttf" gives "Listed", while
// "OnlyTtc.TTC" has no hyphen and stays whole.
InstalledFontEntry fontEntry(FontInstallSource source, const QString& regular,
                             bool supporting = false)
{
    InstalledFontEntry entry;
    entry.displayName = regular.section('-', 0, 0);
    entry.source = source;
    entry.supporting = supporting;
    entry.files.regular = regular;
    return entry;
}

// A SHA-256 digest has 64 hex digits, so no downloaded body can match "00". The .invalid domain is
// reserved and never resolves, so a request that slipped past the fake client would reach no host.
fonts::RemoteFontIndexItem catalogueItem(const QString& id, bool supporting = false)
{
    fonts::RemoteFontIndexItem item;
    item.id = id;
    item.name = id;
    item.supporting = supporting;
    item.sha256 = "00";
    item.size = 1536;
    item.downloadUrls = {"https://fonts.invalid/" + id + ".zip"};
    return item;
}

} // namespace

class FontSettingsTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ProviderContainer> m_container;
    // Atomic so that a request may be counted on a different thread from the one reading it.
    // Handlers share ownership, and init makes a new counter, so a late request from an earlier
    // test adds to the old one.
    std::shared_ptr<std::atomic<int>> m_requests;
    // Downloads answer with this body instead of failing as an unreachable network does.
    std::shared_ptr<QByteArray> m_body = std::make_shared<QByteArray>();

    QStringList toasts() { return ui_kit::ToastLayer::of(m_window.get())->messages(); }

    // Puts the items in the cache file of the remote index, so the page can list them while the
    // network fails. Call it before openPage, which waits for the controller's first state. A
    // failed QVERIFY leaves only this helper, not the calling test.
    void writeCatalogue(const QList<fonts::RemoteFontIndexItem>& items)
    {
        fonts::FontJson catalogue;
        catalogue["items"] = fonts::FontJson::array();
        for (const auto& item : items)
            catalogue["items"].push_back(item.toJson());
        QDir().mkpath(fonts::FontPaths::cacheFontsDir(m_root->path()));
        QFile file(fonts::FontPaths::remoteIndexCacheFile(m_root->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(catalogue.dump()));
    }
    // Records the font in the manifest and, if withFile is set, puts its regular face on disk.
    // Without the file the entry describes an incomplete install, which the dimmed row test relies
    // on.
    void install(const QString& id, const InstalledFontEntry& entry, bool withFile)
    {
        fonts::FontManifestService().update(m_root->path(), [&](const fonts::FontManifest& m) {
            return std::optional(fonts::FontManifestService::upsertInstalled(entry, id, m));
        });
        if (withFile) {
            QFile file(fonts::FontPaths::userFontsDir(m_root->path()) + "/" + entry.files.regular);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Not a real font, just four bytes so that the file exists and is not empty.
            file.write("face");
        }
    }
    // Waits for the controller's first state before building the page, so a test sees loaded data
    // at once. The layout gives the page to m_window, so the returned pointer is valid until
    // cleanup.
    FontSettingsScreen* openPage()
    {
        auto& controller = m_container->read(fonts::remoteFontsControllerProvider);
        QCoro::waitFor(controller.firstState());
        auto* page = new FontSettingsScreen(*m_container, true);
        m_window->layout()->addWidget(page);
        page->show();
        QApplication::processEvents();
        return page;
    }
    // Searches all descendants. With the default empty name every label matches; with a name, only
    // labels that carry it.
    static QStringList texts(QWidget* page, const QString& objectName = {})
    {
        QStringList found;
        for (QLabel* label : page->findChildren<QLabel*>(objectName))
            found << label->text();
        return found;
    }
    static QList<QWidget*> rows(QWidget* page, const char* objectName)
    {
        return page->findChildren<QWidget*>(QString::fromLatin1(objectName));
    }

private slots:
    // Runs before each test and each data row, so no root, preference, counter or toast carries
    // over.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QDir().mkpath(fonts::FontPaths::userFontsDir(m_root->path()));
        m_requests = std::make_shared<std::atomic<int>>(0);
        // The same byte array serves the whole suite, so it is emptied here to make failing
        // downloads the default again.
        m_body->clear();
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWith(platform::preferencesStoreProvider, [](ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        m_container->overrideWith(platform::addressOpenerProvider, [](ProviderContainer&) {
            return std::make_unique<platform::FakeAddressOpener>();
        });
        m_container->overrideWith(settingsEnvironmentProvider, [](ProviderContainer&) {
            return std::make_unique<SettingsEnvironment>();
        });
        m_container->overrideWith(fonts::fontDocumentsRootProvider, [this](ProviderContainer&) {
            // The path is captured by value, so the callback does not reach back into m_root.
            return std::make_unique<fonts::FontDocumentsRoot>(
                fonts::FontDocumentsRoot{[path = m_root->path()] { return path; }});
        });
        m_container->overrideWith(fonts::remoteFontsControllerProvider, [this](ProviderContainer& c) {
            fonts::RemoteFontsController::Dependencies deps;
            deps.documentsRoot = [path = m_root->path()] { return path; };
            auto requests = m_requests;
            // Every request waits a little and fails, as an unreachable network does.
            deps.network.mirrors = {"https://fonts.invalid/fonts/fonts-index.json"};
            // Each client built here shares the one counter and body. Capturing the two pointers
            // instead of this keeps them alive as long as a handler exists.
            deps.network.makeClient = [requests, body = m_body] {
                auto client = std::make_shared<platform::FakeHttpClient>();
                client->setHandler([requests, body](const platform::HttpRequest& request) {
                    // Counted before the delay, so the number rises when a request starts, not
                    // when it ends.
                    ++*requests;
                    // Holds the request open for a while, so a second refresh can fall within the
                    // first.
                    QThread::msleep(40);
                    // Only archives are served. The index address ends in .json and keeps failing
                    // even when a body is set.
                    if (!body->isEmpty() && request.url.path().endsWith(".zip")) {
                        platform::HttpResponse answered;
                        answered.status = 200;
                        answered.body = *body;
                        return answered;
                    }
                    platform::HttpResponse failed;
                    failed.error = platform::HttpError::Network;
                    return failed;
                });
                return client;
            };
            // Points into the same container, so the font choice must live as long as the
            // controller does.
            deps.fontChoice = &c.read(fonts::fontProvider);
            return std::make_unique<fonts::RemoteFontsController>(std::move(deps));
        });
        m_window = std::make_unique<QWidget>();
        // The parent argument installs the layout on the window; openPage adds its page there.
        new QVBoxLayout(m_window.get());
        m_window->resize(900, 1400);
        ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
        // Layout sizes and simulated clicks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The page goes first because it was built on the container, then the container with the
    // controller, and last the directory they work in.
    void cleanup()
    {
        m_window.reset();
        m_container.reset();
        m_root.reset();
    }

    void formatsSizesAndThePreviewSample()
    {
        // 1536 / 1024 is 1.5 and 5 * 1024 * 1024 bytes is 5.0 MB. Plain bytes carry no decimal,
        // and a negative size reads as zero.
        const QList<std::pair<qint64, QString>> sizes{
            {0, "0 B"}, {-3, "0 B"}, {512, "512 B"}, {1536, "1.5 KB"}, {5 * 1024 * 1024, "5.0 MB"}};
        for (const auto& [bytes, text] : sizes)
            QCOMPARE(FontSettingsListing::formatBytes(bytes), text);
        // A blank sample falls back to the default text; any other is trimmed.
        QCOMPARE(FontSettingsListing::previewText("   "), QStringLiteral("Hello world 你好世界"));
        QCOMPARE(FontSettingsListing::previewText(" Ab "), QStringLiteral("Ab"));
        using fonts::FontDownloadState;
        // One of three is 33.3 and drops to 33. Nine of four would be 225 and stops at 100. A
        // total of -1 gives no percentage at all.
        QCOMPARE(FontSettingsListing::downloadPercent(FontDownloadState::downloading(1, 3)), 33);
        QCOMPARE(FontSettingsListing::downloadPercent(FontDownloadState::downloading(9, 4)), 100);
        QCOMPARE(FontSettingsListing::downloadPercent(FontDownloadState::downloading(5, -1)), std::nullopt);
    }

    void listsOnlyTheFontsWorthOffering()
    {
        fonts::RemoteFontsState state;
        // The index and the manifest overlap on purpose. Listed, LocalTtc and Helper are in both,
        // Fresh and OnDisk only in the index, and Dropped, OnlyTtc, Shadow, Marked and alpha only
        // in the manifest.
        state.index.items = {catalogueItem("Listed"), catalogueItem("LocalTtc"),
                             catalogueItem("Helper", true), catalogueItem("Fresh"),
                             catalogueItem("OnDisk")};
        // Found on disk without a manifest entry, which is enough to keep it out of the catalogue
        // rows.
        state.discoveredLocalFontIds = {"OnDisk"};
        auto& installed = state.manifest.installed;
        installed.insertOrAssign("Listed", fontEntry(FontInstallSource::remote, "Listed-Regular.ttf"));
        installed.insertOrAssign("Dropped", fontEntry(FontInstallSource::remote, "Dropped-Regular.ttf"));
        // A local collection file that the index does not know. LocalTtc below differs in being
        // listed there, and it alone is kept.
        installed.insertOrAssign("OnlyTtc", fontEntry(FontInstallSource::local, "OnlyTtc.TTC"));
        installed.insertOrAssign("LocalTtc", fontEntry(FontInstallSource::local, "LocalTtc.ttc"));
        // Uses the same face file as Listed, so showing both would offer one font twice.
        installed.insertOrAssign("Shadow", fontEntry(FontInstallSource::local, "Listed-Regular.ttf"));
        installed.insertOrAssign("Helper", fontEntry(FontInstallSource::remote, "Helper-Regular.ttf"));
        installed.insertOrAssign("Marked", fontEntry(FontInstallSource::local, "Marked-Regular.ttf", true));
        installed.insertOrAssign("alpha", fontEntry(FontInstallSource::local, "alpha-Regular.ttf"));
        QStringList ids;
        // A row without an id would appear as "<system>", so the comparison also proves that the
        // system font is not among these rows.
        for (const FontSettingsChoice& row : FontSettingsListing::installedRows(state, "en"))
            ids << row.fontId.value_or("<system>");
        // A plain byte order would put the capital L before the small a; the expected order
        // ignores case.
        QCOMPARE(ids, (QStringList{"alpha", "Listed", "LocalTtc"}));
        QStringList cloud;
        for (const auto& item : FontSettingsListing::catalogueRows(state))
            cloud << item.id;
        // Listed and LocalTtc are installed, Helper is a supporting font and OnDisk is already
        // present, which leaves Fresh.
        QCOMPARE(cloud, QStringList{"Fresh"});
    }

    void anEmptyPageOffersTheSystemFontTheLinkAndRefresh()
    {
        FontSettingsScreen* page = openPage();
        QCOMPARE(rows(page, "FontRowSystem").size(), 1);
        QCOMPARE(rows(page, "FontRow").size(), 0);
        QVERIFY(texts(page).contains("Follow system"));
        // No catalogue was written, so the cache has nothing to offer.
        QVERIFY(texts(page).contains("No cloud fonts available"));
        QVERIFY(page->findChild<QPushButton*>("RequestMoreFontsLink") != nullptr);
        QVERIFY(page->refreshButton()->isEnabled());
        // The whole label fits in the button under the application's style.
        ui_kit::AppStyle::apply(ui_kit::AppTheme::base(ui_kit::AppBrightness::light));
        QApplication::processEvents();
        auto* label = page->refreshButton()->findChild<QLabel*>();
        QVERIFY(label != nullptr);
        // The style sheet changes metrics, and the layout may need some turns of the event loop to
        // follow.
        QTRY_VERIFY(label->width() >= label->sizeHint().width());
        // The style sheet belongs to the whole application and would otherwise affect later tests.
        qApp->setStyleSheet(QString());
        QVERIFY(page->choices()->checkedButton() != nullptr);

        page->previewField()->setText("   ");
        QApplication::processEvents();
        // A blank sample shows the default text. The list has one label because the system row is
        // the only row on the page.
        QCOMPARE(texts(page, "FontRowPreview"), QStringList{"Hello world 你好世界"});
    }

    // With a font chosen, the system row still shows the platform's font, not the chosen one.
    void theSystemRowPreviewsThePlatformFont()
    {
        ui_kit::AppTheme chosen = ui_kit::AppTheme::base(ui_kit::AppBrightness::light);
        chosen.fontFamily = QStringLiteral("DejaVu Serif");
        // Applied before the page opens, so the row has to set its own font instead of taking the
        // application's.
        ui_kit::AppStyle::apply(chosen);
        FontSettingsScreen* page = openPage();
        const QList<QWidget*> system = rows(page, "FontRowSystem");
        QCOMPARE(system.size(), 1);
        auto* preview = system.first()->findChild<QLabel*>(QStringLiteral("FontRowPreview"));
        QVERIFY(preview != nullptr);
        QCOMPARE(preview->font().family(), fonts::UiFontResolve::systemUiFamily());
        // Puts the base theme back before dropping the sheet, so the chosen family does not carry
        // over into later tests.
        ui_kit::AppStyle::apply(ui_kit::AppTheme::base(ui_kit::AppBrightness::light));
        qApp->setStyleSheet(QString());
    }

    void twoQuickRefreshesStartOne()
    {
        FontSettingsScreen* page = openPage();
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QVERIFY(page->isRefreshing());
        QVERIFY(!page->refreshButton()->isEnabled());
        // Calls the page directly, since the button is disabled by now. The page itself has to
        // refuse a second run.
        page->refresh();
        QTRY_VERIFY(!page->isRefreshing());
        // One mirror and one run make one request; a second run would have made it 2.
        QCOMPARE(m_requests->load(), 1);
        QVERIFY(page->refreshButton()->isEnabled());
        QCOMPARE(toasts().size(), 1);
        // Only the fixed start is compared, as the rest carries the error's own words.
        QVERIFY(toasts().first().startsWith("Refresh failed: "));
    }

    void aDimmedRowStillRetriesItsDownload()
    {
        // The catalogue entry gives the retry an address to download from; the manifest entry
        // alone has none.
        writeCatalogue({catalogueItem("Broken")});
        install("Broken", fontEntry(FontInstallSource::remote, "Broken-Regular.ttf"), false);
        install("Whole", fontEntry(FontInstallSource::local, "Whole-Regular.ttf"), true);
        FontSettingsScreen* page = openPage();
        QList<QWidget*> installed = rows(page, "FontRow");
        QCOMPARE(installed.size(), 2);
        // Picks the row by its fontId, so the test does not depend on how the two are sorted.
        QWidget* broken = installed[0]->property("fontId") == "Broken" ? installed[0] : installed[1];
        QCOMPARE(broken->property("rowEnabled").toBool(), false);
        QVERIFY(texts(broken).contains(
            "Data incomplete. The system will re-download. Please try again later."));
        const QList<QToolButton*> retries = broken->findChildren<QToolButton*>("FontRetryButton");
        QCOMPARE(retries.size(), 1);
        // The row is marked disabled, yet its retry button must still take a click.
        QTest::mouseClick(retries.first(), Qt::LeftButton);
        QTRY_VERIFY(m_requests->load() >= 1);
        auto& controller = m_container->read(fonts::remoteFontsControllerProvider);
        // Waits for the failure to be recorded before counting the rows again, so the count is
        // taken after the attempt and not during it.
        QTRY_VERIFY(controller.state().value().downloads.value("Broken").isFailed());
        QTRY_COMPARE(rows(page, "FontRow").size(), 2);
    }

    void aFailedDownloadSaysWhyOnItsRowAndInAToast_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("why");
        // An empty body makes the handler fail every request, archives included.
        QTest::newRow("unreachable")
            << QByteArray()
            << "The font could not be downloaded from any of its addresses; nothing was installed.";
        // This body is served for the archive address with status 200, so the download succeeds
        // and the checksum is what stops it.
        QTest::newRow("wrong checksum")
            << QByteArray("not the font's archive")
            << "The downloaded font did not match its checksum; nothing was installed.";
    }
    void aFailedDownloadSaysWhyOnItsRowAndInAToast()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, why);
        *m_body = body;
        writeCatalogue({catalogueItem("Foo")});
        FontSettingsScreen* page = openPage();
        // Looks the rows up afresh on every call, because a state change may replace them and
        // leave an old pointer dangling.
        const auto offered = [&] { return rows(page, "CatalogueFontRow"); };
        QTRY_COMPARE(offered().size(), 1);
        auto* download = offered().first()->findChild<QToolButton*>("FontDownloadButton");
        QVERIFY(download);
        QTest::mouseClick(download, Qt::LeftButton);
        // Compares the full list, so a second toast would fail as well as a wrong one.
        QTRY_COMPARE(toasts(), QStringList{why});
        // The size test comes first so that first() is not called on an empty list while the rows
        // are being replaced.
        QTRY_VERIFY(offered().size() == 1 && texts(offered().first()).join('\n').contains(why));
        // init made this directory empty, so anything in it now would be left over from the
        // refused download.
        QVERIFY(QDir(fonts::FontPaths::userFontsDir(m_root->path())).isEmpty());
    }
};

MIRT_REGISTER_QTEST(FontSettingsTest)
#include "font_settings_test.moc"
