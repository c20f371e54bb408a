/*
 * Tests the update dialog, its host and the discovery banner as real widgets in a shown window,
 * driven by a real AppUpdateController over fake services. Most tests create a host or a banner,
 * run a check, let the posted events run and then compare the dialog's texts and buttons with the
 * controller's phase. Clicks go the other way, from the widget through the controller and back to
 * what is shown. init() gives each test fresh preferences, an empty cache, a default manifest and
 * a new window and controller, so tests may change these freely.
 */
#include "analytics/analytics_service.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "platform/fake_installer.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "task_runner.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/toast_layer.h"
#include "update/app_update_controller.h"
#include "update/app_update_dialog.h"
#include "update/app_update_dialog_host.h"
#include "update/optional_discovery_banner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt;
using namespace mirt::update;
using mirt::testing::runTask;

namespace {

// These bytes answer every request except the one for the manifest; artifact_size and
// artifact_sha256 are computed from them, so changing the text needs no other edit.
const QByteArray kPackage("package\n");

// Keeps the events in the order they were reported and drops failures and page views, so a test
// can count how often a prompt was announced.
class RecordingAnalytics final : public analytics::AnalyticsService {
public:
    QList<std::pair<QString, QVariantMap>> events;

    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString& name, const QVariantMap& data) override
    {
        events.append({name, data});
    }
};

QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Handling one event may post another, for instance a state change that opens a dialog which then
// lays itself out. Several rounds let such chains finish. It does not wait for work on other
// threads; the tests use QTRY_COMPARE for that.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    platform::FakeHttpClient m_http;
    // Held by pointer so that init() can replace the whole store. The controller works on the
    // object itself, so a controller must be built after the store it is to use.
    std::unique_ptr<platform::InMemoryPreferencesStore> m_prefs;
    platform::FakeClock m_clock;
    platform::FakeInstaller m_installer;
    platform::FakeAddressOpener m_opener;
    RecordingAnalytics m_analytics;
    nlohmann::json m_manifest;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<AppUpdateController> m_controller;

    // The default verifier accepts any package by not throwing, so the signatures in the manifest
    // only have to be present. A test about a refused package passes one that throws.
    void makeController(AppUpdateController::Verify verify = [](const QString&, const QString&,
                                                                const QString&) {})
    {
        // The manifest is turned into text at each request, so a test may still edit m_manifest
        // after init() has built the controller, as long as it does so before the check.
        m_http.setHandler([this](const platform::HttpRequest& request) {
            platform::HttpResponse response;
            response.status = 200;
            response.body = request.url.path().endsWith("latest.json")
                                ? QByteArray::fromStdString(m_manifest.dump())
                                : kPackage;
            return response;
        });
        AppUpdateEnvironment environment;
        environment.installedVersion = QStringLiteral("1.0.0");
        environment.installedBuildNumber = QStringLiteral("1");
        environment.updateBaseUrl = QStringLiteral("https://updates.test");
        environment.processor = OtaArtifactResolver::Processor::x86_64;
        environment.cacheDir = [this] { return m_dir.filePath("cache"); };
        m_controller = std::make_unique<AppUpdateController>(
            environment,
            AppUpdateController::Services{m_http, *m_prefs, m_clock, m_installer, m_opener,
                                          std::move(verify), [] { return 1; }});
    }

    // Finds the update dialog among the window's open overlays. One that is still listed but no
    // longer open counts as none, so a null result means that the user has no dialog in front of
    // them.
    AppUpdateDialog* openDialog() const
    {
        for (ui_kit::ModalOverlay* overlay : ui_kit::ModalOverlay::openOverlays(m_window.get())) {
            if (auto* dialog = qobject_cast<AppUpdateDialog*>(overlay->surface())) {
                return dialog->isOpen() ? dialog : nullptr;
            }
        }
        return nullptr;
    }

private slots:
    void init()
    {
        // Snoozes, skips and the record of a pending package live here. Carried over, they would
        // keep the next test's banner or dialog from appearing.
        m_prefs = std::make_unique<platform::InMemoryPreferencesStore>();
        QDir(m_dir.filePath("cache")).removeRecursively();
        m_analytics.events.clear();
        // With no kind set the texts come out in English, which most comparisons rely on. Tests
        // that switch to Chinese are undone here and not at their own end.
        platform::ActiveLocalization::instance().setKind(std::nullopt);
        // Version 1.2.0 with build 5 is newer than the installed 1.0.0 with build 1. It is
        // optional and has no store address, so a cold start ends at the banner.
        m_manifest = {{"version", "1.2.0"},
                      {"build_number", 5},
                      {"release_notes", "Plain notes"},
                      {"artifact_download_url", "https://updates.test/mirt-note_1.2.0.deb"},
                      {"artifact_sha256", digestOf(kPackage).toStdString()},
                      {"artifact_sha256_sig", "c2ln"},
                      {"artifact_size", kPackage.size()},
                      {"artifact_release_sig", "c2ln"}};
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 640);
        m_window->show();
        // The tests send mouse clicks and key presses to this window, so it has to be on the
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Comes last, as the controller takes the preferences created above.
        makeController();
    }

    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
    }

    void mandatoryOfferCannotBePutOff()
    {
        // A mandatory release is downloaded by the cold start itself, without a banner or a click,
        // so the dialog is already at the install step when it is first looked at.
        m_manifest["mandatory"] = true;
        // The window is given as a function, so the host asks for it when it needs one and does
        // not hold on to it.
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        settle();
        AppUpdateDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(m_controller->state().phase, AppUpdatePhase::sideloadReady);
        QCOMPARE(dialog->title(), QStringLiteral("Ready to install 1.2.0"));
        QVERIFY(dialog->skipButton()->isHidden());
        QVERIFY(dialog->laterButton()->isHidden());

        // Outside presses and Escape leave it open.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        // Comparing the pointers shows that the very same dialog stayed, not that it closed and
        // another one opened.
        QCOMPARE(openDialog(), dialog);
    }

    void mandatoryTextsBeforeTheDownload()
    {
        m_manifest["mandatory"] = true;
        m_manifest.erase("artifact_sha256_sig"); // no download possible: the prompt stays
        // The store is the one way left to update, so the phase is storeOffer. Being mandatory, it
        // opens as a dialog at the cold start, where an optional store release would begin with
        // the banner.
        m_manifest["app_store_url"] = "https://store.test/app/mirt";
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        settle();
        AppUpdateDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(m_controller->state().phase, AppUpdatePhase::storeOffer);
        QCOMPARE(dialog->title(), QStringLiteral("Update required"));
        QCOMPARE(dialog->body(),
                 QStringLiteral("This version is no longer supported. Please update to 1.2.0 to "
                                "continue."));
        QVERIFY(dialog->skipButton()->isHidden());
        QVERIFY(dialog->laterButton()->isHidden());
        // With Skip and Later hidden, the primary button is the only way forward, so it has to be
        // usable at once.
        QVERIFY(dialog->primaryButton()->isEnabled());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        settle();
        QCOMPARE(openDialog(), dialog);
    }

    void notesFollowTheLanguage_data()
    {
        // Each row gives the language, the notes by language and the text expected. A blank entry
        // counts as missing, so "blank zh" falls back to English. English notes are not replaced
        // by Chinese ones: "en, zh only" shows the plain release_notes.
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QVariantMap>("notes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zh") << true << QVariantMap{{"zh", "中文说明"}, {"en", "English"}}
                            << QStringLiteral("中文说明");
        QTest::newRow("en, zh only") << false << QVariantMap{{"zh", "中文说明"}}
                                     << QStringLiteral("Plain notes");
        QTest::newRow("blank zh") << true << QVariantMap{{"zh", " "}, {"en", "English"}}
                                  << QStringLiteral("English");
    }
    void notesFollowTheLanguage()
    {
        QFETCH(bool, chinese);
        QFETCH(QVariantMap, notes);
        QFETCH(QString, shown);
        // Starts as an object explicitly, so that a row without any notes would still send {} and
        // not null.
        nlohmann::json byLanguage = nlohmann::json::object();
        for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
            byLanguage[it.key().toStdString()] = it.value().toString().toStdString();
        }
        m_manifest["release_notes_i18n"] = byLanguage;
        // Chosen before the dialog is built, so the first texts it shows are already in the row's
        // language.
        platform::ActiveLocalization::instance().setKind(
            chinese ? std::optional(platform::LocalizationKind::ZhCn) : std::nullopt);
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        // Moves the controller from the banner to the prompt, the phase whose title is compared
        // below. The dialog is built directly here, with no host, because only its texts matter.
        m_controller->openDiscoveryDialogFromBanner();
        AppUpdateDialog dialog(*m_controller);
        QCOMPARE(dialog.body(), shown);
        QCOMPARE(dialog.title(), chinese ? QStringLiteral("发现新版本 1.2.0")
                                         : QStringLiteral("New version 1.2.0"));
    }

    void bannerTapReportsOnePromptThroughTheDownload()
    {
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        OptionalDiscoveryBanner banner(*m_controller, m_window.get());
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        // isHidden tells whether the banner itself was hidden and does not depend on its parents
        // being visible.
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.text(), QStringLiteral("New version available"));
        QVERIFY(openDialog() == nullptr);

        banner.openButton()->click();
        settle();
        AppUpdateDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(banner.isHidden());
        QVERIFY(!dialog->skipButton()->isHidden());
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("Update now"));
        dialog->primaryButton()->click();
        // The download and the package check take several turns of the event loop, so the phase is
        // polled. The click alone proves nothing yet.
        QTRY_COMPARE(m_controller->state().phase, AppUpdatePhase::sideloadReady);
        settle();
        // The same dialog goes from prompt to ready. Were it replaced on the way, a second prompt
        // would be reported and the count below would be 2.
        QCOMPARE(openDialog(), dialog);
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("Install now"));
        QCOMPARE(m_analytics.events.size(), 1);
        QCOMPARE(m_analytics.events[0].first, QStringLiteral("update_prompt"));
        // The channel is the phase in which the dialog first appeared, and it stays so after the
        // download has finished.
        QCOMPARE(m_analytics.events[0].second.value("channel").toString(),
                 QStringLiteral("sideloadPrompt"));
        QCOMPARE(m_analytics.events[0].second.value("result").toString(), QStringLiteral("show"));

        // Later on the ready package ends the offer; the dialog closes.
        dialog->laterButton()->click();
        settle();
        QVERIFY(openDialog() == nullptr);
        QCOMPARE(m_controller->state().phase, AppUpdatePhase::idle);
    }

    // "Install now" with nothing on the computer that opens the package: the dialog stays, says
    // so with the package's place and shows it in the file manager.
    void aPackageNothingOpensIsToldWithItsPlace()
    {
        // Downloading and verifying still work; only opening the package fails. The dialog
        // therefore first offers "Install now" as usual.
        m_installer.setFailing(true);
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        QStringList revealed;
        // Takes the place of the real file manager and notes the path it would have shown.
        host.setReveal([&revealed](const QString& path, auto) { revealed << path; });
        runTask(m_controller->check(AppUpdateTrigger::manual));
        settle();
        AppUpdateDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        // Kept from before the failure, so the comparisons below also show that the failed attempt
        // did not change or lose the path.
        const QString path = m_controller->state().localPath.value_or(QString());
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("Install now"));
        dialog->primaryButton()->click();
        QTRY_VERIFY(m_controller->state().installOpenFailed);
        settle();
        QCOMPARE(openDialog(), dialog);
        QCOMPARE(dialog->title(), QStringLiteral("The update package could not be opened"));
        // The path has to stand on a line of its own at the very end. VERIFY2 prints the whole
        // text on failure, which a plain check of endsWith would not.
        QVERIFY2(dialog->body().endsWith(QStringLiteral(":\n") + path), qPrintable(dialog->body()));
        QCOMPARE(dialog->laterButton()->text(), QStringLiteral("Close"));
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("Show in Folder"));
        QVERIFY(dialog->primaryButton()->isEnabled());
        dialog->primaryButton()->click();
        QCOMPARE(revealed, QStringList{path});

        // The dialog is already open, so this checks that its texts change in place with the
        // language, in the failed state as well.
        platform::ActiveLocalization::instance().setKind(platform::LocalizationKind::ZhCn);
        QCOMPARE(dialog->title(), QStringLiteral("无法打开更新安装包"));
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("显示位置"));
        QVERIFY(dialog->body().endsWith(QStringLiteral("安装包位于：\n") + path));

        dialog->laterButton()->click();
        settle();
        QVERIFY(openDialog() == nullptr);
        // Closing after a failure ends the offer like Later does; it does not go back to the
        // banner.
        QCOMPARE(m_controller->state().phase, AppUpdatePhase::idle);
    }

    // A download started from the banner's dialog whose package the core refuses: the dialog
    // goes, and the user is told why rather than left with nothing.
    void aRefusedPackageFromTheBannerIsToldAsSuch()
    {
        // The message is shown as a toast once the dialog is gone, so the window needs its toast
        // layer before the failure happens.
        ui_kit::ToastLayer::install(m_window.get());
        m_controller.reset();
        // The text thrown here is for the program alone. What the user reads is made from the
        // controller's error code, as the comparison at the end shows.
        makeController([](const QString&, const QString&, const QString&) {
            throw std::runtime_error("update package digest mismatch");
        });
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        OptionalDiscoveryBanner banner(*m_controller, m_window.get());
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        banner.openButton()->click();
        settle();
        // The verifier has not run yet: the cold start stopped at the banner, and the package is
        // fetched and refused only after the next click.
        QVERIFY(openDialog() != nullptr);
        openDialog()->primaryButton()->click();
        QTRY_COMPARE(m_controller->state().phase, AppUpdatePhase::error);
        settle();
        QVERIFY(openDialog() == nullptr);
        // Comparing the whole list also shows that the user is told exactly once.
        QCOMPARE(ui_kit::ToastLayer::of(m_window.get())->messages(),
                 QStringList{QStringLiteral("Update check failed: the downloaded package did not "
                                            "pass verification and was deleted")});
    }

    // The banner found at start sits in a navigation drawer that is shut: when the drawer opens
    // wide enough, the whole text shows, not an ellipsis measured while it was hidden.
    void bannerShownLaterShowsItsWholeText()
    {
        // The drawer belongs to the window and the banner to the drawer, so Qt's parent ownership
        // deletes them; they must not be deleted here.
        auto* drawer = new QWidget(m_window.get());
        auto* column = new QVBoxLayout(drawer);
        auto* banner = new OptionalDiscoveryBanner(*m_controller, drawer);
        column->addWidget(banner);
        // At a width of 10 the text cannot fit, so a text shortened now and not measured again
        // would stay shortened in the 300 wide drawer.
        drawer->setGeometry(0, 0, 10, 40);
        drawer->hide();
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        settle();
        drawer->setGeometry(0, 0, 300, 40);
        drawer->show();
        settle();
        // shownText is what is actually drawn, possibly shortened; text() would give the full
        // wording in either case. It is polled because the layout may need more events after the
        // drawer is shown.
        QTRY_COMPARE(banner->shownText(), QStringLiteral("New version available"));
    }

    void closingAnOptionalOfferLeavesTheBanner()
    {
        AppUpdateDialogHost host(*m_controller, m_analytics, [this] { return m_window.get(); });
        OptionalDiscoveryBanner banner(*m_controller, m_window.get());
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        banner.openButton()->click();
        settle();
        AppUpdateDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        // Escape puts an optional offer off without ending it: the controller returns to the
        // banner phase. The Later button, in contrast, brings it to idle.
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        QVERIFY(openDialog() == nullptr);
        QCOMPARE(m_controller->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
        QVERIFY(!banner.isHidden());
    }

    void bannerCloseHidesItForTheDay()
    {
        OptionalDiscoveryBanner banner(*m_controller, m_window.get());
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.closeButton()->toolTip(), QStringLiteral("Don't remind me today"));
        banner.closeButton()->click();
        // Checked with no settle() in between, so the banner has to hide within the click itself.
        QVERIFY(banner.isHidden());
        makeController();
        // Works on the same preferences and an unmoved clock, so the stored snooze still holds and
        // the banner stays hidden after the check.
        OptionalDiscoveryBanner next(*m_controller, m_window.get());
        runTask(m_controller->check(AppUpdateTrigger::coldStart));
        QVERIFY(next.isHidden());
    }
};

// Creates the application object the widgets need and runs the private slots as tests. The class
// with Q_OBJECT is defined in a .cpp file, so the generated moc file has to be included after it.
QTEST_MAIN(UpdateDialogTest)
#include "update_dialog_test.moc"
