#pragma once

#include "platform/cancel_token.h"
#include "platform/notifier.h"
#include "update/app_update_environment.h"
#include "update/app_update_session_state.h"
#include "update/latest_meta_fetcher.h"
#include "update/package_downloader.h"
#include "update/update_launch_targets.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class AddressOpener;
class Clock;
class HttpClient;
class Installer;
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::update {

// The one state holder of the self-update: checks the manifest at cold start and on request,
// offers the store or a download, downloads and has the core verify the package, keeps a
// verified package across restarts and hands it to the system's installer. Interface thread
// only; the signature check runs on a worker thread.
class AppUpdateController final : public platform::Notifier<AppUpdateSessionState> {
    Q_OBJECT
public:
    // The core's check (digest, path, signature): returns when the package passes, throws
    // otherwise. It is called on a worker thread and must share no state.
    using Verify = std::function<void(const QString& sha256Hex, const QString& filePath,
                                      const QString& signatureBase64)>;

    struct Services {
        platform::HttpClient& http;
        platform::PreferencesStore& preferences;
        const platform::Clock& clock;
        platform::Installer& installer;
        platform::AddressOpener& addressOpener;
        Verify verify;
        // A number from 1 to 100 for the rollout draw; the default is the secure source.
        std::function<int()> rolloutDraw;
    };

    AppUpdateController(AppUpdateEnvironment environment, Services services,
                        QObject* parent = nullptr);
    ~AppUpdateController() override;

    // One update check; completes once its outcome (a download it starts included) is in the
    // state. A check while one runs returns at once.
    QCoro::Task<void> check(AppUpdateTrigger trigger);
    QCoro::Task<void> startSideloadDownloadIfNeeded();
    void confirmStoreUpdate();
    // Hands the verified package to the system; when nothing opens it, the state keeps the
    // package with installOpenFailed set for the dialog to say so.
    QCoro::Task<void> confirmInstallDownloaded();
    void dismissOptionalDiscovery();
    void dismissInstallReady();
    void ignoreThisReleaseAndDismiss();
    void snoozeOptionalBannerToday();
    void openDiscoveryDialogFromBanner();
    void onRootDialogRouteClosed();
    void clearError();
    void consumeManualAlreadyLatestSignal();
    void consumeManualMetaInvalidSignal();

    [[nodiscard]] const UpdateLaunchTargets& launchTargets() const { return m_targets; }

private:
    struct Fresh {
        AppUpdatePhase phase;
        std::optional<LatestRelease> release;
        std::optional<AppUpdateBannerChannel> channel;
        std::optional<QString> localPath;
        std::optional<double> progress;
        std::optional<AppUpdateTrigger> lastTrigger;
    };
    void setFresh(Fresh fresh);
    void setClearedIdle(AppUpdateSessionState::Changes extra);
    void change(AppUpdateSessionState::Changes changes) { setState(state().copyWith(changes)); }

    QCoro::Task<void> runCheck(AppUpdateTrigger trigger);
    // True when it settled the check (a verified package is ready, or it was refused).
    QCoro::Task<bool> resumePendingInstall(AppUpdateTrigger trigger);
    void surfaceStoreOffer(const LatestRelease& release, AppUpdateTrigger trigger);
    QCoro::Task<void> surfaceSideload(LatestRelease release, AppUpdateTrigger trigger);
    [[nodiscard]] bool installOpenFailureTold(const LatestRelease& release) const;
    void noUpdate(AppUpdateTrigger trigger);
    void metadataMissing(AppUpdateTrigger trigger);
    QCoro::Task<void> downloadVerifyAndSave(LatestRelease release);
    // The core's verdict, reached off the interface thread: none when the package passes.
    QCoro::Task<std::optional<QString>> verifyOffThread(QString sha256Hex, QString filePath,
                                                        QString signatureBase64);
    // The release's package at `filePath` checked by the core against the release statement
    // when the manifest signs one, else against the digest signature; a release not newer than
    // this copy is refused unchecked. None when the package passes.
    QCoro::Task<std::optional<QString>> checkPackage(LatestRelease release, QString filePath);
    void rejectPackage(const QString& path, const QString& reason);
    void cancelActiveDownload();
    [[nodiscard]] QString cacheDir() const;

    AppUpdateEnvironment m_environment;
    Services m_services;
    UpdateLaunchTargets m_targets;
    LatestMetaFetcher m_fetcher;
    PackageDownloader m_downloader;
    std::optional<LatestRelease> m_keptRelease;
    std::optional<platform::CancelToken> m_activeDownload;
    quint64 m_downloadGeneration = 0;
    bool m_checkInFlight = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::update
