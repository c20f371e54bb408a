/*
 * Runs an AppUpdateController against fake HTTP, clock, installer, address opener and preferences,
 * and checks the state it reaches. A test usually edits m_manifest or another fixture field,
 * builds a controller, runs a cold-start or manual check to its end and then reads the phase, the
 * files in the cache and the recorded requests. Controllers built within one test share the
 * preferences, the clock and the cache directory, so building another one acts as a restart of the
 * program. What must survive a restart is tested that way, and what must not is cleared by hand
 * between the steps.
 */
#include "analytics/analytics_consent_provider.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "platform/fake_installer.h"
#include "platform/in_memory_preferences_store.h"
#include "task_runner.h"
#include "update/app_update_controller.h"
#include "update/app_update_controller_provider.h"
#include "update/latest_meta_fetcher.h"
#include "update/pending_install_store.h"
#include "update/update_manager.h"
#include "update/update_reminder_prefs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mirt;
using namespace mirt::update;
using mirt::testing::runTask;

namespace {

const QString kBase = QStringLiteral("https://updates.test/");
// The fake server compares the whole address with this one, so the controller has to build exactly
// this path from kBase and the Linux platform.
const QString kManifestUrl = QStringLiteral("https://updates.test/app-pkgs/linux/latest.json");
// 16 bytes with the newline. This length goes into both the manifest's artifact_size and the
// signed statement, and the two have to agree.
const QByteArray kPackage("the new program\n");

QString hexOf(const QByteArray& bytes)
{
    // toHex gives lower-case digits, which is why fakeVerify lowers the digest it is given before
    // comparing.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The core's check stands in as: the file's digest must be the given one, and the signature
// must read "signed:<digest>", or, in the release form, the statement followed by
// "signed:<the statement's own digest>".
void fakeVerify(const QString& sha256Hex, const QString& path, const QString& signature)
{
    // Failure is reported by throwing; returning normally means the package is accepted. The file
    // is opened from disk at each call, so a package changed after its download is noticed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("update package not found");
    }
    if (hexOf(file.readAll()) != sha256Hex.toLower()) {
        throw std::runtime_error("update package digest mismatch");
    }
    // Without a newline lastIndexOf gives -1, so statementEnd is 0 and the signature is of the
    // plain digest form. For "a\nsigned:x" it is 2: left(2) is the statement "a\n" and mid(2) is
    // "signed:x".
    const qsizetype statementEnd = signature.lastIndexOf(QLatin1Char('\n')) + 1;
    // The statement keeps its closing newline here. statementSignature hashes it with that newline
    // too, and dropping it on one side would make every release signature fail.
    const QString signedPart = statementEnd > 0 ? signature.left(statementEnd) : sha256Hex;
    const QString expected =
        QStringLiteral("signed:") + (statementEnd > 0 ? hexOf(signedPart.toUtf8()) : signedPart);
    if (signature.mid(statementEnd) != expected) {
        throw std::runtime_error("update package signature is invalid");
    }
}

// The fake's signature of the release statement naming kPackage as `version` and `build`.
std::string statementSignature(const char* version, int build)
{
    // The text must equal, byte for byte, the statement that the controller hands to the verifier,
    // including the order of the fields and the last newline. For 1.1.0 and build 11 it holds
    // version=1.1.0, build=11 and size=16.
    const QByteArray statement = "mirt-note-update-statement-v1\nversion=" + QByteArray(version) +
                                 "\nbuild=" + QByteArray::number(build) +
                                 "\nplatform=linux-x86_64\nsize=" +
                                 QByteArray::number(kPackage.size()) +
                                 "\nsha256=" + hexOf(kPackage).toLatin1() + "\n";
    // Only the signature line is returned, as the manifest carries it. The statement itself has to
    // be rebuilt from the manifest's fields and put in front before fakeVerify can accept it, so
    // changing a signed field breaks the match.
    return ("signed:" + hexOf(statement)).toStdString();
}

class UpdateControllerTest : public ::testing::Test {
protected:
    UpdateControllerTest()
    {
        // A fixed morning time makes the day-long snooze predictable: 24 hours later it is 09:30
        // on the next day.
        m_clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        // The default offer is an optional release, newer than the installed 1.0.0 build 10, with
        // a download address, both signatures and no store address. Tests start from this and
        // change only the fields they are about.
        m_manifest = {{"version", "1.1.0"},
                      {"build_number", 11},
                      {"release_notes", "Faster search"},
                      {"artifact_download_url", "https://updates.test/pkgs/mirt-note_1.1.0.deb"},
                      {"artifact_sha256", hexOf(kPackage).toStdString()},
                      {"artifact_sha256_sig", ("signed:" + hexOf(kPackage)).toStdString()},
                      {"artifact_size", kPackage.size()},
                      {"artifact_release_sig", statementSignature("1.1.0", 11)}};
        // The handler reads the fixture's fields when a request arrives, so a test may change
        // m_manifest or m_served after building a controller and the next request sees it.
        m_http.setHandler([this](const platform::HttpRequest& request) {
            platform::HttpResponse response;
            if (request.url.toString() == kManifestUrl) {
                response.status = m_manifestStatus;
                response.body = QByteArray::fromStdString(m_manifest.dump());
            } else {
                // Any address other than the manifest's gets the package bytes. m_manifestStatus
                // therefore affects the manifest alone, and a package request never fails by its
                // status.
                response.status = 200;
                response.body = m_served;
            }
            return response;
        });
    }

    // Stands for one run of the program. Set m_base and m_verify before calling this, since they
    // are handed over here. The build number stays 10 whatever version is passed in.
    std::unique_ptr<AppUpdateController> controller(QString installedVersion = "1.0.0")
    {
        AppUpdateEnvironment environment;
        environment.installedVersion = installedVersion;
        environment.installedBuildNumber = QStringLiteral("10");
        environment.updateBaseUrl = m_base;
        environment.storeHost = QStringLiteral("store.test");
        environment.processor = OtaArtifactResolver::Processor::x86_64;
        // The lambda captures the fixture, so a controller must not outlive the test it was built
        // in.
        environment.cacheDir = [this] { return cacheDir(); };
        AppUpdateController::Services services{m_http,      m_prefs,  m_clock,
                                               m_installer, m_opener, m_verify,
                                               [] { return 50; }};
        return std::make_unique<AppUpdateController>(environment, std::move(services));
    }

    [[nodiscard]] QString cacheDir() const { return m_dir.filePath("cache/app_update"); }
    [[nodiscard]] QStringList cacheFiles() const
    {
        // Hidden is included because a saved name can start with a dot, as in
        // SaveNameFromTheAddressStaysInTheCache. A directory that does not exist yet gives an
        // empty list.
        return QDir(cacheDir()).entryList(QDir::Files | QDir::Hidden);
    }
    [[nodiscard]] int manifestRequests() const
    {
        return static_cast<int>(std::count_if(
            m_http.requests().begin(), m_http.requests().end(),
            [](const platform::HttpRequest& r) { return r.url.toString() == kManifestUrl; }));
    }
    [[nodiscard]] int packageRequests() const
    {
        // Everything that is not a request for the manifest counts as a package request, so a
        // request to an unexpected address would show up here. clearRequests resets both counts.
        return static_cast<int>(m_http.requests().size()) - manifestRequests();
    }

public:
    // The fields are public because the case tables reach them through an UpdateControllerTest
    // reference. TEST_F bodies belong to a derived class, and C++ refuses protected access through
    // a base reference there. m_dir comes first so that it is destroyed, and its files removed,
    // after the other fields.
    QTemporaryDir m_dir;
    platform::FakeHttpClient m_http;
    platform::InMemoryPreferencesStore m_prefs;
    platform::FakeClock m_clock;
    platform::FakeInstaller m_installer;
    platform::FakeAddressOpener m_opener;
    AppUpdateController::Verify m_verify = fakeVerify;
    nlohmann::json m_manifest;
    QByteArray m_served = kPackage;
    int m_manifestStatus = 200;
    QString m_base = kBase;
};

TEST_F(UpdateControllerTest, OptionalReleaseShowsTheBannerAtColdStartAndDownloadsOnRequest)
{
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
    EXPECT_EQ(updates->state().bannerChannel, AppUpdateBannerChannel::sideload);
    // The banner announces an optional release without spending a download on it; the package is
    // requested only once the user starts it from the dialog.
    EXPECT_EQ(packageRequests(), 0);

    // A second cold start of the same day reuses the fetched release.
    runTask(updates->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(manifestRequests(), 1);

    // The phases go from banner to prompt to ready. The download starts from the prompt, so the
    // dialog has to be opened before startSideloadDownloadIfNeeded.
    updates->openDiscoveryDialogFromBanner();
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::sideloadPrompt);
    runTask(updates->startSideloadDownloadIfNeeded());
    const AppUpdateSessionState& ready = updates->state();
    ASSERT_EQ(ready.phase, AppUpdatePhase::sideloadReady);
    ASSERT_TRUE(ready.localPath);
    EXPECT_EQ(QFileInfo(*ready.localPath).absolutePath(), QFileInfo(cacheDir()).absoluteFilePath());
    // The record in the preferences is what lets a later run offer the package without fetching it
    // again.
    EXPECT_TRUE(PendingInstallStore(m_prefs).load());
    // filter matches part of a name, so this finds any leftover of an unfinished download,
    // whatever the package is called.
    EXPECT_FALSE(cacheFiles().filter(".part").size());

    runTask(updates->confirmInstallDownloaded());
    EXPECT_EQ(m_installer.installed(), QStringList{*ready.localPath});
    // The record goes once the installer has taken the package. When the installer fails it stays,
    // as APackageNothingOpensIsToldOnceNotOfferedAtEveryStart shows.
    EXPECT_FALSE(PendingInstallStore(m_prefs).load());
}

TEST_F(UpdateControllerTest, ManualCheckDownloadsAtOnceAndMandatoryIgnoresSnoozeAndSkip)
{
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::manual));
    // A manual check skips the banner and the prompt, as the user has already asked for an update.
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
    EXPECT_FALSE(updates->state().manualCheckBusy);
    EXPECT_EQ(packageRequests(), 1);

    // A mandatory release on cold start: shown even though snoozed and skipped.
    PendingInstallStore(m_prefs).clear();
    m_manifest["mandatory"] = true;
    // It writes to the same preferences that the controllers read, so the snooze and the skip are
    // in force before the next controller is built.
    UpdateReminderPrefs reminders(m_prefs, m_clock);
    reminders.snoozeToday();
    reminders.ignoreRelease(*updates->state().release);
    auto fresh = controller();
    runTask(fresh->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(fresh->state().phase, AppUpdatePhase::sideloadReady);
    EXPECT_TRUE(fresh->state().isBlockingMandatory());
    fresh->onRootDialogRouteClosed(); // a mandatory offer cannot be closed away
    EXPECT_EQ(fresh->state().phase, AppUpdatePhase::sideloadReady);
}

TEST_F(UpdateControllerTest, StoreAddressIsPreferredToADownload)
{
    m_manifest["app_store_url"] = "4242";
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
    EXPECT_EQ(updates->state().bannerChannel, AppUpdateBannerChannel::store);

    runTask(updates->check(AppUpdateTrigger::manual));
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::storeOffer);
    updates->confirmStoreUpdate();
    EXPECT_EQ(m_opener.opened(), QList<QUrl>{QUrl("https://store.test/app/id4242")});
    // The controller's part ends once the store page is opened, so the offer is over and there is
    // no install step to wait for.
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::idle);
    EXPECT_EQ(packageRequests(), 0);
}

TEST_F(UpdateControllerTest, LaterSnoozeAndSkipKeepColdStartsQuiet)
{
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::coldStart));
    updates->openDiscoveryDialogFromBanner();
    updates->onRootDialogRouteClosed(); // closing an optional offer turns it into the banner
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
    updates->openDiscoveryDialogFromBanner();
    updates->dismissOptionalDiscovery();
    // This flag is part of the session state of one controller. It silences that controller's
    // later cold starts but does not stop a manual check.
    EXPECT_TRUE(updates->state().suppressOptionalDiscoveryThisSession);
    runTask(updates->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::idle);
    runTask(updates->check(AppUpdateTrigger::manual)); // a manual check offers it again
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);

    // The banner's close snoozes for the day; "Skip this version" for the release.
    PendingInstallStore(m_prefs).clear();
    auto second = controller();
    runTask(second->check(AppUpdateTrigger::coldStart));
    second->snoozeOptionalBannerToday();
    EXPECT_EQ(second->state().phase, AppUpdatePhase::idle);
    // The snooze was made by another controller, so it can only reach this one through the
    // preferences.
    auto third = controller();
    runTask(third->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(third->state().phase, AppUpdatePhase::idle);
    // The clock moves from 09:30 on the 16th to 09:30 on the 17th, which ends the snooze while the
    // release stays the same.
    m_clock.advance(std::chrono::hours(24));
    auto nextDay = controller();
    runTask(nextDay->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(nextDay->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
    nextDay->openDiscoveryDialogFromBanner();
    nextDay->ignoreThisReleaseAndDismiss();
    // The clock has not moved since nextDay showed its banner, so the snooze cannot be the cause
    // here: the stored skip of this release keeps the start quiet.
    auto afterSkip = controller();
    runTask(afterSkip->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(afterSkip->state().phase, AppUpdatePhase::idle);
}

// Nothing on the computer opens the package: the state says so and keeps the package's place,
// and once told, start-up stops offering that release; a check from the settings still does.
TEST_F(UpdateControllerTest, APackageNothingOpensIsToldOnceNotOfferedAtEveryStart)
{
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::manual));
    ASSERT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
    // value_or keeps a missing path from being dereferenced; the comparison below would then fail
    // in the ordinary way.
    const QString path = updates->state().localPath.value_or(QString());
    // Set only after the download, so that the failure comes from opening the package and not from
    // fetching it.
    m_installer.setFailing(true);
    runTask(updates->confirmInstallDownloaded());
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
    EXPECT_TRUE(updates->state().installOpenFailed);
    EXPECT_EQ(updates->state().localPath, path);
    // The record is kept because the package itself is sound: the manual check further down offers
    // it again from the disk.
    EXPECT_TRUE(PendingInstallStore(m_prefs).load());
    updates->dismissInstallReady();
    EXPECT_FALSE(updates->state().installOpenFailed);

    auto restarted = controller();
    runTask(restarted->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(restarted->state().phase, AppUpdatePhase::idle);
    // It is not enough for the phase to be idle. The release must be gone from the state too, so
    // nothing is left to offer.
    EXPECT_FALSE(restarted->state().release);
    auto asked = controller();
    runTask(asked->check(AppUpdateTrigger::manual));
    EXPECT_EQ(asked->state().phase, AppUpdatePhase::sideloadReady);
    EXPECT_FALSE(asked->state().installOpenFailed);
    // One download serves the whole test so far: the check from the settings reused the stored
    // file.
    EXPECT_EQ(packageRequests(), 1);

    // A later release is offered at start again.
    m_manifest["version"] = "1.2.0";
    m_manifest["build_number"] = 12;
    auto later = controller();
    runTask(later->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(later->state().phase, AppUpdatePhase::optionalDiscoveryBanner);
}

// The launch's check asks for nothing before the privacy consent is answered, and nothing when
// it is refused.
TEST_F(UpdateControllerTest, ColdStartCheckWaitsForThePrivacyConsent)
{
    // The refusal runs first. Each turn has a container of its own, so both the consent and the
    // controller are read anew.
    for (const bool granted : {false, true}) {
        platform::ProviderContainer container;
        container.overrideWith(appUpdateControllerProvider,
                               [this](platform::ProviderContainer&) { return controller(); });
        m_http.clearRequests();
        UpdateManager::scheduleColdStartCheck(container);
        // Lets the scheduled check run as far as it can, so the zero below shows that it is held
        // back by the consent and not merely still queued.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_http.requests().size(), 0) << granted;
        auto& consent = container.read(analytics::analyticsConsentProvider);
        granted ? consent.grant() : consent.decline();
        const auto& updates = container.read(appUpdateControllerProvider);
        // A request, once asked for, is on the fake's list at once: no waiting for a refusal.
        const QDeadlineTimer deadline(granted ? 5000 : 0);
        while (updates.state().phase != AppUpdatePhase::optionalDiscoveryBanner &&
               !deadline.hasExpired()) {
            // processEvents returns once nothing is pending, at the latest after 20 ms, so the
            // loop looks at the phase over and over until the banner appears or the time is up.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(manifestRequests(), granted ? 1 : 0) << granted;
    }
}

TEST_F(UpdateControllerTest, FailuresBecomeErrorCodes)
{
    // Each case changes one thing through arrange and names the error code that a manual check
    // must end with. The name is added to each failure message, since the cases share their
    // assertions.
    struct Case {
        const char* name;
        std::function<void(UpdateControllerTest&)> arrange;
        const char* error;
    };
    // The last two cases fail at different steps. The tampered package has the right 16 bytes of
    // length, so only its digest gives it away: verify_failed. With artifact_size at 21 the 16
    // bytes served do not match the promised length, and it ends earlier as download_failed.
    const Case cases[] = {
        {"unreachable manifest", [](UpdateControllerTest& t) { t.m_manifestStatus = 503; },
         "meta_fetch_failed"},
        {"no update base", [](UpdateControllerTest& t) { t.m_base.clear(); }, "meta_fetch_failed"},
        {"unreadable manifest", [](UpdateControllerTest& t) { t.m_manifest["version"] = 3; },
         "meta_fetch_failed"},
        {"tampered package",
         [](UpdateControllerTest& t) { t.m_served = QByteArray(kPackage.size(), 't'); },
         "verify_failed"},
        {"size differs",
         [](UpdateControllerTest& t) { t.m_manifest["artifact_size"] = kPackage.size() + 5; },
         "download_failed"},
    };
    for (const Case& c : cases) {
        UpdateControllerTest& t = *this;
        // Everything a case may change is put back before the next one. A new case that touches
        // another field needs a line here too, or its change leaks into the cases after it.
        t.m_manifestStatus = 200;
        t.m_base = kBase;
        t.m_served = kPackage;
        t.m_manifest["artifact_size"] = kPackage.size();
        t.m_manifest["version"] = "1.1.0";
        // Starts from an empty cache, so a package file found below can only come from this case.
        QDir(cacheDir()).removeRecursively();
        c.arrange(t);
        auto updates = controller();
        runTask(updates->check(AppUpdateTrigger::manual));
        EXPECT_EQ(updates->state().phase, AppUpdatePhase::error) << c.name;
        EXPECT_EQ(updates->state().errorMessage, QString::fromLatin1(c.error)) << c.name;
        // The busy flag has to fall on failure as well as on success, or the settings would show a
        // check that never ends.
        EXPECT_FALSE(updates->state().manualCheckBusy) << c.name;
        EXPECT_TRUE(cacheFiles().filter(".deb").isEmpty()) << c.name;
        EXPECT_FALSE(PendingInstallStore(m_prefs).load()) << c.name;
        updates->clearError();
        EXPECT_EQ(updates->state().phase, AppUpdatePhase::idle) << c.name;
    }
}

// A manifest that signs a release statement is judged by it, not by its digest signature.
TEST_F(UpdateControllerTest, ReleaseStatementDecidesOverTheDigestSignature)
{
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::manual));
    ASSERT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
    updates->dismissInstallReady();

    // The same package offered under another build: its digest signature still holds.
    PendingInstallStore(m_prefs).clear();
    // The statement rebuilt from the manifest now says build=12, while the signature was made over
    // build=11. Its digest differs, so the check fails although the package bytes and
    // artifact_sha256_sig are unchanged.
    m_manifest["build_number"] = 12;
    auto changed = controller();
    runTask(changed->check(AppUpdateTrigger::manual));
    EXPECT_EQ(changed->state().phase, AppUpdatePhase::error);
    EXPECT_EQ(changed->state().errorMessage, QStringLiteral("verify_failed"));
    // The file goes from the cache even though the same bytes were accepted a moment ago under
    // build 11.
    EXPECT_TRUE(cacheFiles().filter(".deb").isEmpty());
}

// Only a version that the signed statement proves newer is ever installed. A manifest without
// the statement offers no download (a manual check says the update data is incomplete); one
// whose statement names an older or the running release is no update. Each manifest claims
// more than the running 1.0.0 (build 10) where it can: the old package signed by its digest
// alone was taken for whatever version its manifest named.
TEST_F(UpdateControllerTest, OnlyAVersionTheSignedStatementProvesNewerIsInstalled)
{
    // Each case ends without a download, so what tells them apart is the signal a manual check
    // raises: metadataIncomplete picks which of the two must be set, and the other must stay
    // unset.
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool metadataIncomplete; // else: told it is the latest version
    };
    // A missing artifact_size counts as no statement, because the size is one of the signed lines.
    // The older and the running release carry valid signatures, so it is the version comparison
    // that turns them down and not the verifier.
    const Case cases[] = {
        {"no statement", [](nlohmann::json& m) { m.erase("artifact_release_sig"); }, true},
        {"blank statement", [](nlohmann::json& m) { m["artifact_release_sig"] = " "; }, true},
        {"statement without a size", [](nlohmann::json& m) { m.erase("artifact_size"); }, true},
        {"statement of an older release",
         [](nlohmann::json& m) {
             m["version"] = "0.9.0";
             m["build_number"] = 9;
             m["artifact_release_sig"] = statementSignature("0.9.0", 9);
         },
         false},
        {"statement of the running release",
         [](nlohmann::json& m) {
             m["version"] = "1.0.0";
             m["build_number"] = 10;
             m["artifact_release_sig"] = statementSignature("1.0.0", 10);
         },
         false},
    };
    // A copy of the whole manifest, because the cases erase keys as well as change them; assigning
    // it back restores both.
    const nlohmann::json released = m_manifest;
    for (const Case& c : cases) {
        m_manifest = released;
        c.change(m_manifest);
        m_http.clearRequests();
        // The cold start comes first and must stay silent. The manual check then meets the same
        // manifest and has to say why there is nothing to install.
        auto cold = controller();
        runTask(cold->check(AppUpdateTrigger::coldStart));
        EXPECT_EQ(cold->state().phase, AppUpdatePhase::idle) << c.name;

        auto updates = controller();
        runTask(updates->check(AppUpdateTrigger::manual));
        EXPECT_EQ(updates->state().phase, AppUpdatePhase::idle) << c.name;
        EXPECT_EQ(updates->state().manualMetaInvalidSignal, c.metadataIncomplete) << c.name;
        EXPECT_EQ(updates->state().manualAlreadyLatestSignal, !c.metadataIncomplete) << c.name;
        EXPECT_EQ(packageRequests(), 0) << c.name;
        EXPECT_TRUE(cacheFiles().isEmpty()) << c.name << cacheFiles().join(' ').toStdString();
        EXPECT_FALSE(PendingInstallStore(m_prefs).load()) << c.name;
    }
    EXPECT_TRUE(m_installer.installed().isEmpty());

    // A package kept by an earlier run from a manifest without the statement is refused at the
    // next start, deleted and forgotten; nothing is offered for installation.
    QDir().mkpath(cacheDir());
    const QString kept = QDir(cacheDir()).filePath(QStringLiteral("mirt-note_1.1.0.deb"));
    {
        // The inner scope closes the file, so its bytes are on the disk before a controller reads
        // them.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kPackage);
    }
    m_manifest = released;
    // The kept bytes are the real package and the digest signature still holds, so the missing
    // release statement is the only reason to refuse it.
    m_manifest.erase("artifact_release_sig");
    PendingInstallStore(m_prefs).save(kept, LatestRelease::fromJson(m_manifest,
                                                                    OtaArtifactResolver::Processor::x86_64));
    auto restarted = controller();
    runTask(restarted->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(restarted->state().phase, AppUpdatePhase::error);
    EXPECT_EQ(restarted->state().errorMessage, QStringLiteral("verify_failed"));
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_FALSE(PendingInstallStore(m_prefs).load());
    // Asking to install after the refusal must do nothing: the path in question no longer leads to
    // an accepted package.
    runTask(restarted->confirmInstallDownloaded());
    EXPECT_TRUE(m_installer.installed().isEmpty());
}

TEST_F(UpdateControllerTest, PendingPackageIsCheckedAgainBeforeItIsOffered)
{
    auto first = controller();
    runTask(first->check(AppUpdateTrigger::manual));
    const QString path = first->state().localPath.value_or(QString());
    ASSERT_TRUE(QFile::exists(path));
    // The counts below then cover the second run alone, and zero means that not even the manifest
    // was asked for.
    m_http.clearRequests();

    // Next run: offered without a request.
    auto second = controller();
    runTask(second->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(second->state().phase, AppUpdatePhase::sideloadReady);
    EXPECT_EQ(m_http.requests().size(), 0);

    // Changed on disk meanwhile: refused, deleted and forgotten, both at resume and at install.
    {
        QFile file(path);
        // Appending one byte is enough: the digest covers the whole file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("x");
    }
    // The offer was accepted at resume, yet the package is verified again at this point, because
    // the file can change while the dialog is open.
    runTask(second->confirmInstallDownloaded());
    EXPECT_EQ(second->state().errorMessage, QStringLiteral("verify_failed"));
    EXPECT_TRUE(m_installer.installed().isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The refused file and its record are gone, so this run downloads a good copy for the resume
    // half of the test.
    runTask(controller()->check(AppUpdateTrigger::manual));
    // Each load here looks at the preferences again, so this one object can follow what the
    // controllers store and remove.
    PendingInstallStore pending(m_prefs);
    ASSERT_TRUE(pending.load());
    {
        QFile package(pending.load()->path);
        ASSERT_TRUE(package.open(QIODevice::WriteOnly | QIODevice::Truncate));
        package.write("tampered");
    }
    auto third = controller();
    runTask(third->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(third->state().errorMessage, QStringLiteral("verify_failed"));
    EXPECT_FALSE(pending.load());
    // load also finds nothing when a record exists but cannot be used, so the key itself is
    // checked to be gone.
    EXPECT_FALSE(m_prefs.contains(PendingInstallStore::kKey));

    // Once the installed version caught up, the stored package is forgotten.
    runTask(controller()->check(AppUpdateTrigger::manual));
    ASSERT_TRUE(pending.load());
    // The installed version is 1.2.0 but its build is still 10, below the stored package's 11. The
    // version decides before the build number, so the stored 1.1.0 counts as caught up with.
    runTask(controller("1.2.0")->check(AppUpdateTrigger::coldStart));
    EXPECT_FALSE(pending.load());
}

TEST_F(UpdateControllerTest, NoWayToUpdateSignalsOnlyAManualCheck)
{
    // The release signature is still there, but without the digest signature there is no download
    // to offer, and the manifest has no store address either.
    m_manifest.erase("artifact_sha256_sig");
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::coldStart));
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::idle);
    EXPECT_FALSE(updates->state().manualMetaInvalidSignal);
    runTask(updates->check(AppUpdateTrigger::manual));
    EXPECT_TRUE(updates->state().manualMetaInvalidSignal);
    // The signal lasts until it is consumed, so the page that shows it must call this or it would
    // show the message again.
    updates->consumeManualMetaInvalidSignal();
    EXPECT_FALSE(updates->state().manualMetaInvalidSignal);

    // The digest signature is still missing, yet the answer is now "already latest": whether the
    // release is newer is settled before the ways to get it.
    m_manifest["version"] = "1.0.0";
    m_manifest["build_number"] = 10;
    runTask(updates->check(AppUpdateTrigger::manual));
    EXPECT_TRUE(updates->state().manualAlreadyLatestSignal);
}

TEST_F(UpdateControllerTest, SaveNameFromTheAddressStaysInTheCache)
{
    // Decoded, the last part of the path is "../../x". Used as it is, it would climb from
    // cache/app_update to the top of the temporary directory. Each slash has to become an
    // underscore, which gives ".._.._x".
    m_manifest["artifact_download_url"] = "https://updates.test/..%2F..%2Fx";
    auto updates = controller();
    runTask(updates->check(AppUpdateTrigger::manual));
    ASSERT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
    const QFileInfo saved(*updates->state().localPath);
    EXPECT_EQ(saved.absolutePath(), QFileInfo(cacheDir()).absoluteFilePath());
    EXPECT_EQ(saved.fileName(), QStringLiteral(".._.._x"));
}

TEST_F(UpdateControllerTest, SlowCheckLeavesTheWindowRunningAndChecksStaySingle)
{
    // The sleep blocks whichever thread runs the check. On the main thread it would stop the
    // ticker below, and that is how the test tells the two apart.
    m_verify = [](const QString& hex, const QString& path, const QString& signature) {
        QThread::msleep(300);
        fakeVerify(hex, path, signature);
    };
    // Makes the cold start download and verify by itself; an optional release would stop at the
    // banner and never reach the slow check.
    m_manifest["mandatory"] = true;
    auto updates = controller();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);

    bool coldDone = false;
    auto cold = [&]() -> QCoro::Task<void> {
        co_await updates->check(AppUpdateTrigger::coldStart);
        coldDone = true;
    }();
    // The cold-start check now waits for the package check on a worker thread.
    EXPECT_FALSE(coldDone);
    // The second check returns while the first is still at work: it neither waits for it nor
    // starts another download, and it leaves no busy flag behind.
    runTask(updates->check(AppUpdateTrigger::manual));
    EXPECT_FALSE(updates->state().manualCheckBusy);
    EXPECT_FALSE(coldDone);
    // Runs the first check to its end before the locals it refers to go out of scope.
    runTask(std::move(cold));
    EXPECT_TRUE(coldDone);
    // At 10 ms a tick, the 300 ms check leaves room for about 30. Asking for more than 5 tolerates
    // a slow machine but would still fail if the event loop stood still.
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(updates->state().phase, AppUpdatePhase::sideloadReady);
}

} // namespace
