/*
 * Drives the app's update session from a check to a store offer or a downloaded, verified package.
 * A check first tries a package left from an earlier run, then fetches release data, filters by
 * version and rollout, and ends in a banner, a dialog phase, an error or idle. Progress and
 * results reach the interface through the session state. Work continues across suspensions, so
 * coroutines test a shared alive flag, and downloads also a generation number, before they touch
 * members again. A package is checked after its download, when resumed, and right before it is
 * opened.
 */
#include "update/app_update_controller.h"

#include "platform/address_opener.h"
#include "platform/clock.h"
#include "platform/installer.h"
#include "platform/logging.h"
#include "platform/preferences_store.h"
#include "update/pending_install_store.h"
#include "update/release_statement.h"
#include "update/release_version.h"
#include "update/rollout_gate.h"
#include "update/update_reminder_prefs.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

MIRT_LOGGING_CATEGORY(lcUpdateController, "mirt.update.controller")

namespace mirt::update {

namespace {

// These are codes for errorMessage, not texts to show. A check that ends in an unexpected
// exception stores the exception's own text there instead.
const QString kMetaFetchFailed = QStringLiteral("meta_fetch_failed");
const QString kDownloadFailed = QStringLiteral("download_failed");
const QString kVerifyFailed = QStringLiteral("verify_failed");
const QString kMissingCryptoMetadata = QStringLiteral("missing_crypto_metadata");

} // namespace

// The helpers are built from the members, not from the parameters, because the parameters have
// already been moved from.
AppUpdateController::AppUpdateController(AppUpdateEnvironment environment, Services services,
                                         QObject* parent)
    : Notifier(AppUpdateSessionState{}, parent), m_environment(std::move(environment)),
      m_services(std::move(services)),
      m_targets(m_environment.storeHost, m_environment.defaultStoreUrl),
      m_fetcher(m_services.http, m_services.clock, m_environment.processor),
      m_downloader(m_services.http)
{
}

// Suspended coroutines hold copies of the alive flag; setting it to false tells them on resuming
// that the members are gone. Cancelling then stops a transfer that nobody is waiting for.
AppUpdateController::~AppUpdateController()
{
    *m_alive = false;
    cancelActiveDownload();
}

QString AppUpdateController::cacheDir() const
{
    // Without a provider the path is empty, and resumePendingInstall() then accepts no stored
    // package.
    return m_environment.cacheDir ? m_environment.cacheDir() : QString();
}

// Starts from a default state, so whatever is not set here, such as an old error, is dropped. Two
// things survive: the choice to hide optional offers for this session, and the last trigger when
// the caller passes none.
void AppUpdateController::setFresh(Fresh fresh)
{
    AppUpdateSessionState next;
    next.phase = fresh.phase;
    next.release = std::move(fresh.release);
    next.bannerChannel = fresh.channel;
    next.localPath = std::move(fresh.localPath);
    next.downloadProgress = fresh.progress;
    next.suppressOptionalDiscoveryThisSession = state().suppressOptionalDiscoveryThisSession;
    next.lastTrigger = fresh.lastTrigger ? fresh.lastTrigger : state().lastTrigger;
    setState(std::move(next));
}

// The fields set here override the same fields in the caller's changes; the rest, such as signals
// or the busy flag, pass through.
void AppUpdateController::setClearedIdle(AppUpdateSessionState::Changes extra)
{
    extra.phase = AppUpdatePhase::idle;
    extra.clearRelease = true;
    extra.clearLocalPath = true;
    extra.clearProgress = true;
    extra.clearError = true;
    extra.installOpenFailed = false;
    change(extra);
}

QCoro::Task<void> AppUpdateController::check(AppUpdateTrigger trigger)
{
    const bool manual = trigger == AppUpdateTrigger::manual;
    // One check runs at a time. Since a check also waits for the download it starts, a second
    // request during that download ends here; for a manual one, the busy flag is taken back.
    if (m_checkInFlight) {
        if (manual) {
            change({.manualCheckBusy = false});
        }
        co_return;
    }
    m_checkInFlight = true;
    // A copy of the shared pointer lives in the coroutine frame, so the flag can be read even
    // after the controller is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    // A manual check shows itself through the busy flag and leaves the phase alone, while an
    // automatic one moves the phase to checking and clears an old error.
    if (manual) {
        change({.lastTrigger = trigger, .manualCheckBusy = true});
    } else {
        change({.phase = AppUpdatePhase::checking, .lastTrigger = trigger, .clearError = true});
    }
    // The exception is only noted here, because the state may not be touched until the alive flag
    // has been tested.
    std::optional<QString> failure;
    try {
        co_await runCheck(trigger);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // After destruction even m_checkInFlight must not be reset, as it is a member too.
    if (!*alive) {
        co_return;
    }
    if (failure) {
        qCWarning(lcUpdateController) << "Update check failed:" << *failure;
        change({.phase = AppUpdatePhase::error, .errorMessage = *failure,
                .manualCheckBusy = false});
    }
    m_checkInFlight = false;
    if (manual) {
        change({.manualCheckBusy = false});
    }
}

// Each step can end the check: a resumed package, failed release data, no newer version, a rollout
// miss, or no usable way to update. Only what passes them all reaches the store or the sideload
// path.
QCoro::Task<void> AppUpdateController::runCheck(AppUpdateTrigger trigger)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool finished = co_await resumePendingInstall(trigger);
    // A finished resume has already set the state, either ready or rejected, and going on would
    // overwrite it.
    if (!*alive || finished) {
        co_return;
    }
    const bool storeCopy = UpdateLaunchTargets::inferStoreDistribution(
        m_environment.distribution, m_environment.installerStore);
    std::optional<LatestRelease> release = co_await m_fetcher.fetch(
        m_environment.updateBaseUrl, m_services.preferences, m_keptRelease, trigger);
    if (!*alive) {
        co_return;
    }
    if (!release) {
        change({.phase = AppUpdatePhase::error, .errorMessage = kMetaFetchFailed,
                .manualCheckBusy = false});
        co_return;
    }
    // Replaced only after a successful fetch, so the next fetch is given the last good release
    // even if one failed in between.
    m_keptRelease = release;
    const bool newer =
        isRemoteBuildNewer(m_environment.installedBuildNumber, m_environment.installedVersion,
                           release->manifest.buildNumber, release->manifest.version);
    // The rollout is asked only about a newer build. A release that is not yet rolled out to this
    // installation ends like having no update at all.
    if (!newer ||
        !RolloutGate(cacheDir(), m_services.rolloutDraw)
             .isRolloutHit(m_environment.installedVersion, *release)) {
        noUpdate(trigger);
        co_return;
    }
    // A store copy skips this test because surfaceStoreOffer() looks for its address itself, after
    // the user's reminder choices have been honoured.
    if (!storeCopy && !m_targets.hasAnyUserAction(*release)) {
        qCWarning(lcUpdateController)
            << "New version has no usable update method:" << release->fingerprint();
        metadataMissing(trigger);
        co_return;
    }
    // The store is preferred to a download whenever the release names one.
    if (storeCopy || m_targets.hasStoreLaunchUri(*release)) {
        surfaceStoreOffer(*release, trigger);
        co_return;
    }
    co_await surfaceSideload(*release, trigger);
}

// Answers true when the check must stop, because the state is settled or the controller is gone,
// and false when the normal fetch should follow.
QCoro::Task<bool> AppUpdateController::resumePendingInstall(AppUpdateTrigger trigger)
{
    PendingInstallStore store(m_services.preferences);
    const auto pending = store.load();
    if (!pending) {
        co_return false;
    }
    const bool stillNewer = isRemoteBuildNewer(
        m_environment.installedBuildNumber, m_environment.installedVersion,
        pending->release.manifest.buildNumber, pending->release.manifest.version);
    // Only a package inside the update cache is trusted from the preferences.
    const QString cache = QFileInfo(cacheDir()).canonicalFilePath();
    // The package must lie directly in the cache folder, with links resolved: for a cache at /c,
    // /c/a.pkg passes, while /c/x/a.pkg and a link in /c that leads elsewhere do not.
    const QFileInfo file(pending->path);
    const bool inCache = !cache.isEmpty() && file.isFile() &&
                         file.canonicalPath() == cache;
    // The artifact is required because checkPackage() dereferences it. Only the record is cleared
    // here; the file is left alone.
    if (!inCache || !stillNewer || !pending->release.artifact) {
        store.clear();
        co_return false;
    }
    // Offered again at every start, a package nothing here opens would be a loop the user
    // cannot leave; the package stays for a check from the settings.
    if (trigger == AppUpdateTrigger::coldStart && !pending->release.manifest.mandatory &&
        installOpenFailureTold(pending->release)) {
        co_return false;
    }
    // The file may have been changed since it was checked: check it again.
    const std::shared_ptr<bool> alive = m_alive;
    const auto refusal = co_await checkPackage(pending->release, pending->path);
    if (!*alive) {
        co_return true;
    }
    // The check ends with the rejection, so that the verification error stays visible instead of
    // being replaced by a fresh offer.
    if (refusal) {
        rejectPackage(pending->path, *refusal);
        co_return true;
    }
    setFresh({AppUpdatePhase::sideloadReady, pending->release, std::nullopt, pending->path,
              std::nullopt, trigger});
    co_return true;
}

// Reminder choices silence an offer only at a cold start and only when it is optional; a manual
// check or a mandatory release passes every such test.
void AppUpdateController::surfaceStoreOffer(const LatestRelease& release, AppUpdateTrigger trigger)
{
    const bool coldStart = trigger == AppUpdateTrigger::coldStart;
    const bool mandatory = release.manifest.mandatory;
    if (coldStart && !mandatory && state().suppressOptionalDiscoveryThisSession) {
        setClearedIdle({});
        return;
    }
    UpdateReminderPrefs reminders(m_services.preferences, m_services.clock);
    if (coldStart && !mandatory &&
        (reminders.isSnoozedToday() || reminders.isReleaseIgnored(release) ||
         installOpenFailureTold(release))) {
        noUpdate(trigger);
        return;
    }
    // Tested after the silencing rules, so a release the user has put off does not produce a
    // warning about its address.
    if (!m_targets.hasStoreLaunchUri(release)) {
        qCWarning(lcUpdateController) << "No store address available:" << release.fingerprint();
        metadataMissing(trigger);
        return;
    }
    // An optional release found at start appears as a banner first; anything else goes straight to
    // the offer.
    if (coldStart && !mandatory) {
        setFresh({AppUpdatePhase::optionalDiscoveryBanner, release, AppUpdateBannerChannel::store,
                  std::nullopt, std::nullopt, trigger});
    } else {
        setFresh({AppUpdatePhase::storeOffer, release, std::nullopt, std::nullopt, std::nullopt,
                  trigger});
    }
}

// The release is taken by value because a reference could dangle once the coroutine is suspended
// during the download.
QCoro::Task<void> AppUpdateController::surfaceSideload(LatestRelease release,
                                                       AppUpdateTrigger trigger)
{
    const bool coldStart = trigger == AppUpdateTrigger::coldStart;
    const bool mandatory = release.manifest.mandatory;
    if (coldStart && !mandatory && state().suppressOptionalDiscoveryThisSession) {
        setClearedIdle({});
        co_return;
    }
    UpdateReminderPrefs reminders(m_services.preferences, m_services.clock);
    if (coldStart && !mandatory &&
        (reminders.isSnoozedToday() || reminders.isReleaseIgnored(release) ||
         installOpenFailureTold(release))) {
        noUpdate(trigger);
        co_return;
    }
    // The banner starts no download; the package is fetched after the user asks for it through
    // startSideloadDownloadIfNeeded().
    if (coldStart && !mandatory) {
        setFresh({AppUpdatePhase::optionalDiscoveryBanner, release,
                  AppUpdateBannerChannel::sideload, std::nullopt, std::nullopt, trigger});
        co_return;
    }
    // Phase and zero progress are set before the call, since downloadVerifyAndSave() itself does
    // not enter the downloading phase.
    setFresh({AppUpdatePhase::sideloadDownloading, release, std::nullopt, std::nullopt, 0.0,
              trigger});
    co_await downloadVerifyAndSave(std::move(release));
}

// An unreadable record counts as not told, so a storage error cannot hide an update.
bool AppUpdateController::installOpenFailureTold(const LatestRelease& release) const
{
    try {
        return UpdateReminderPrefs(m_services.preferences, m_services.clock)
            .isInstallOpenFailureTold(release);
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController)
            << "Reading the installer open failure record failed:" << error.what();
        return false;
    }
}

// Only a manual check raises the already-latest signal; automatic checks end silently.
void AppUpdateController::noUpdate(AppUpdateTrigger trigger)
{
    setClearedIdle({.manualAlreadyLatestSignal = trigger == AppUpdateTrigger::manual,
                    .manualMetaInvalidSignal = false});
}

// A person who asked learns that the release data is unusable; an automatic check just returns to
// idle.
void AppUpdateController::metadataMissing(AppUpdateTrigger trigger)
{
    if (trigger == AppUpdateTrigger::manual) {
        setClearedIdle({.manualCheckBusy = false, .manualMetaInvalidSignal = true});
    } else {
        setClearedIdle({});
    }
}

void AppUpdateController::cancelActiveDownload()
{
    if (m_activeDownload) {
        m_activeDownload->cancel();
        m_activeDownload.reset();
    }
    // Raised even when no transfer is active, so that a download coroutine still suspended
    // recognises itself as outdated and leaves the state alone.
    ++m_downloadGeneration;
}

// An empty result means the package passed; otherwise the text is the reason for refusal. Without
// a verifier the package is refused.
QCoro::Task<std::optional<QString>>
AppUpdateController::verifyOffThread(QString sha256Hex, QString filePath, QString signatureBase64)
{
    if (!m_services.verify) {
        co_return QStringLiteral("no package check is available");
    }
    // Hashing a large package takes seconds: the window keeps running meanwhile.
    co_return co_await QtConcurrent::run(
        [verify = m_services.verify, sha256Hex, filePath,
         signatureBase64]() -> std::optional<QString> {
            try {
                verify(sha256Hex, filePath, signatureBase64);
                return std::nullopt;
            } catch (const std::exception& error) {
                // An exception must end as text, since an empty optional would mean success; an
                // empty message therefore gets a general one.
                const QString text = QString::fromUtf8(error.what());
                return text.isEmpty() ? QStringLiteral("package check failed") : text;
            } catch (...) {
                return QStringLiteral("package check failed");
            }
        });
}

// The release's own statement is checked first, because it costs no file hashing and yields the
// signature for the second step. Callers must make sure that the release has an artifact, which is
// dereferenced here.
QCoro::Task<std::optional<QString>> AppUpdateController::checkPackage(LatestRelease release,
                                                                      QString filePath)
{
    const ReleaseStatement::PackageCheck check =
        ReleaseStatement::check(release, m_environment.processor, m_environment.installedVersion,
                                m_environment.installedBuildNumber);
    if (!check.refusal.isEmpty()) {
        co_return check.refusal;
    }
    co_return co_await verifyOffThread(release.artifact->sha256Hex.value_or(QString()),
                                       std::move(filePath), check.signature);
}

void AppUpdateController::rejectPackage(const QString& path, const QString& reason)
{
    qCWarning(lcUpdateController) << "Installer package verification failed:" << path << reason;
    // A file that is already gone needs no deleting and no warning.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(lcUpdateController)
            << "Deleting the installer package that failed verification failed:" << path;
    }
    try {
        PendingInstallStore store(m_services.preferences);
        // A record that names another package is kept; one for this path, or one that does not
        // load, is cleared.
        if (const auto pending = store.load(); !pending || pending->path == path) {
            store.clear();
        }
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController)
            << "Clearing the pending install record failed:" << error.what();
    }
    change({.phase = AppUpdatePhase::error, .errorMessage = kVerifyFailed,
            .manualCheckBusy = false, .clearLocalPath = true, .clearProgress = true});
}

// Fetches the package, checks it, records it for later starts and offers it. The result counts
// only while this call is the latest download; after a dismissal or a newer download it ends
// without touching the state.
QCoro::Task<void> AppUpdateController::downloadVerifyAndSave(LatestRelease release)
{
    cancelActiveDownload();
    const platform::CancelToken token;
    m_activeDownload = token;
    // Read after cancelActiveDownload(), which raises the number; read earlier, it would make this
    // download outdated from the start.
    const quint64 generation = m_downloadGeneration;
    const std::shared_ptr<bool> alive = m_alive;
    const auto current = [this, alive, generation] {
        // The alive flag is tested first, because the generation is a member and may no longer
        // exist.
        return *alive && generation == m_downloadGeneration;
    };

    std::optional<QString> path;
    bool cancelled = false;
    std::optional<QString> failure;
    try {
        if (!UpdateLaunchTargets::hasSideloadArtifact(release)) {
            // Thrown inside the try block so that missing package data takes the same error path
            // as a failed transfer.
            throw PackageDownloadError("the release has no package with digest, size and signatures");
        }
        const OtaArtifactQuad& artifact = *release.artifact;
        path = co_await m_downloader.downloadToAppUpdateCache(
            QUrl(artifact.downloadUrl), cacheDir(), artifact.sizeBytes,
            [this, current](qint64 received, qint64 total) {
                // Without a known total there is no fraction to show. The value is capped at 1: 50
                // of 200 bytes gives 0.25, and 210 of 200 gives 1.0.
                if (current() && total > 0) {
                    change({.downloadProgress = std::min(1.0, double(received) / double(total))});
                }
            },
            token);
    } catch (const PackageDownloadCancelled&) {
        // The outcome is only noted, since the test for an outdated download has to come before
        // any change of state.
        cancelled = true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!current()) {
        co_return; // dismissed or replaced meanwhile; whoever did it owns the state
    }
    // A cancelled transfer that is still the current one returns to idle without an error.
    if (cancelled) {
        m_activeDownload.reset();
        setClearedIdle({});
        co_return;
    }
    if (failure || !path) {
        qCWarning(lcUpdateController)
            << "Downloading the installer package failed:" << failure.value_or(QString());
        m_activeDownload.reset();
        change({.phase = AppUpdatePhase::error, .errorMessage = kDownloadFailed,
                .manualCheckBusy = false, .clearProgress = true});
        co_return;
    }
    // The download still counts as active during this check, so a dismissal in the meantime raises
    // the generation and the result is dropped below.
    const auto refusal = co_await checkPackage(release, *path);
    if (!current()) {
        co_return;
    }
    m_activeDownload.reset();
    if (refusal) {
        rejectPackage(*path, *refusal);
        co_return;
    }
    // If saving fails, the package can still be installed now from the path in the state; only
    // resuming it in a later run is lost.
    try {
        PendingInstallStore(m_services.preferences).save(*path, release);
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController)
            << "Saving the pending install record failed:" << error.what();
    }
    // No trigger is passed, so the one that started the session is kept.
    setFresh({AppUpdatePhase::sideloadReady, std::move(release), std::nullopt, *path,
              std::nullopt, std::nullopt});
}

QCoro::Task<void> AppUpdateController::startSideloadDownloadIfNeeded()
{
    // Copied, because the state can change while the download is suspended.
    const auto release = state().release;
    if (!release) {
        co_return;
    }
    if (!UpdateLaunchTargets::hasSideloadArtifact(*release)) {
        qCWarning(lcUpdateController)
            << "New version lacks verification data:" << release->fingerprint();
        change({.phase = AppUpdatePhase::error, .errorMessage = kMissingCryptoMetadata});
        co_return;
    }
    // A repeated request must not restart a running download, which downloadVerifyAndSave() would
    // cancel first.
    if (state().phase == AppUpdatePhase::sideloadDownloading) {
        co_return;
    }
    if (state().phase == AppUpdatePhase::sideloadPrompt) {
        change({.phase = AppUpdatePhase::sideloadDownloading, .downloadProgress = 0.0});
    }
    co_await downloadVerifyAndSave(*release);
}

void AppUpdateController::confirmStoreUpdate()
{
    const auto release = state().release;
    if (!release) {
        return;
    }
    const auto address = m_targets.resolveStoreHttpsUri(*release);
    // Without an address the offer stays as it is.
    if (!address) {
        qCWarning(lcUpdateController) << "No store address available:" << release->fingerprint();
        return;
    }
    if (!m_services.addressOpener.open(*address)) {
        qCWarning(lcUpdateController) << "打开商店链接失败:" << *address;
    }
    setClearedIdle({.manualMetaInvalidSignal = false});
}

QCoro::Task<void> AppUpdateController::confirmInstallDownloaded()
{
    // Path and release are copied before the first suspension, so what is checked is also what
    // gets opened, even if the state changes meanwhile.
    const auto path = state().localPath;
    const auto release = state().release;
    if (!path || !release || !release->artifact) {
        co_return;
    }
    // The file lay on disk since it was checked: check it again right before it is opened.
    const std::shared_ptr<bool> alive = m_alive;
    const auto refusal = co_await checkPackage(*release, *path);
    if (!*alive) {
        co_return;
    }
    if (refusal) {
        rejectPackage(*path, *refusal);
        co_return;
    }
    const bool opened = co_await m_services.installer.install(*path);
    if (!*alive) {
        co_return;
    }
    if (!opened) {
        qCWarning(lcUpdateController) << "打开本地安装包失败:" << *path;
        // The dialog tells it with the package's place, unless it was put away meanwhile;
        // once told, start-up stops offering the package.
        if (state().phase != AppUpdatePhase::sideloadReady || state().localPath != path) {
            co_return;
        }
        try {
            UpdateReminderPrefs(m_services.preferences, m_services.clock)
                .rememberInstallOpenFailureTold(*release);
        } catch (const std::exception& error) {
            qCWarning(lcUpdateController)
                << "Saving the installer open failure record failed:" << error.what();
        }
        change({.installOpenFailed = true});
        co_return;
    }
    // The record is cleared only after the installer has opened; after a failed opening it
    // remains, so that a manual check can offer the package again.
    try {
        PendingInstallStore(m_services.preferences).clear();
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController)
            << "Clearing the pending install record failed:" << error.what();
    }
}

// Stops a running download and hides optional offers from cold-start checks for the rest of the
// session. Manual checks and mandatory releases are not affected.
void AppUpdateController::dismissOptionalDiscovery()
{
    cancelActiveDownload();
    setClearedIdle({.manualAlreadyLatestSignal = false, .manualCheckBusy = false,
                    .manualMetaInvalidSignal = false,
                    .suppressOptionalDiscoveryThisSession = true});
}

// The stored record stays, so a later check can offer the same package without downloading it
// again.
void AppUpdateController::dismissInstallReady()
{
    setClearedIdle({.manualCheckBusy = false, .manualMetaInvalidSignal = false});
}

void AppUpdateController::ignoreThisReleaseAndDismiss()
{
    const auto release = state().release;
    if (!release) {
        return;
    }
    // If the choice cannot be stored, the offer is still dismissed, and the session flag set below
    // hides it until the app ends.
    try {
        UpdateReminderPrefs(m_services.preferences, m_services.clock).ignoreRelease(*release);
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController) << "Recording the skipped version failed:" << error.what();
    }
    cancelActiveDownload();
    setClearedIdle({.manualCheckBusy = false, .manualMetaInvalidSignal = false,
                    .suppressOptionalDiscoveryThisSession = true});
}

// Acts only while the banner is showing. The session flag is left alone, so keeping quiet for the
// day rests on the stored choice.
void AppUpdateController::snoozeOptionalBannerToday()
{
    if (state().phase != AppUpdatePhase::optionalDiscoveryBanner) {
        return;
    }
    try {
        UpdateReminderPrefs(m_services.preferences, m_services.clock).snoozeToday();
    } catch (const std::exception& error) {
        qCWarning(lcUpdateController)
            << "Recording the no-reminder-today choice failed:" << error.what();
    }
    setClearedIdle({.manualCheckBusy = false, .manualMetaInvalidSignal = false});
}

void AppUpdateController::openDiscoveryDialogFromBanner()
{
    const AppUpdateSessionState& current = state();
    if (current.phase != AppUpdatePhase::optionalDiscoveryBanner || !current.release ||
        !current.bannerChannel) {
        return;
    }
    // The channel remembered with the banner selects the dialog. The sideload one opens as a
    // prompt, so the download waits for the user's consent.
    const AppUpdatePhase phase = *current.bannerChannel == AppUpdateBannerChannel::store
                                     ? AppUpdatePhase::storeOffer
                                     : AppUpdatePhase::sideloadPrompt;
    // The argument copies the release before setFresh() replaces the state that current refers to.
    setFresh({phase, current.release, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

// Closing a dialog turns an open offer back into its banner and cancels its download. Nothing
// happens if the phase has already left the dialogs, for example after one of the dismiss methods,
// or if a mandatory update blocks.
void AppUpdateController::onRootDialogRouteClosed()
{
    // A copy, because the release is still needed after the calls below.
    const AppUpdateSessionState current = state();
    if (!isDialogPhase(current.phase) || current.isBlockingMandatory()) {
        return;
    }
    // A finished package does not return to a banner; its record is enough for a later check to
    // offer it.
    if (current.phase == AppUpdatePhase::sideloadReady) {
        dismissInstallReady();
        return;
    }
    const AppUpdateBannerChannel channel = current.phase == AppUpdatePhase::storeOffer
                                               ? AppUpdateBannerChannel::store
                                               : AppUpdateBannerChannel::sideload;
    cancelActiveDownload();
    if (!current.release) {
        setState(AppUpdateSessionState{});
        return;
    }
    setFresh({AppUpdatePhase::optionalDiscoveryBanner, current.release, channel, std::nullopt,
              std::nullopt, std::nullopt});
}

void AppUpdateController::clearError()
{
    change({.phase = AppUpdatePhase::idle, .manualMetaInvalidSignal = false, .clearError = true});
}

// The signals are one-shot: whoever has shown the message resets its signal so that it is not
// shown again.
void AppUpdateController::consumeManualAlreadyLatestSignal()
{
    change({.manualAlreadyLatestSignal = false});
}

void AppUpdateController::consumeManualMetaInvalidSignal()
{
    change({.manualMetaInvalidSignal = false});
}

} // namespace mirt::update
