#pragma once

#include "update/app_update_phase.h"
#include "update/latest_release.h"

#include <QString>
#include <optional>

namespace mirt::update {

// The self-update's state, replaced as a whole on every change.
struct AppUpdateSessionState {
    AppUpdatePhase phase = AppUpdatePhase::idle;
    std::optional<LatestRelease> release;
    std::optional<AppUpdateBannerChannel> bannerChannel;
    std::optional<QString> localPath;
    std::optional<double> downloadProgress;
    // An error code ("meta_fetch_failed", "download_failed", "verify_failed",
    // "missing_crypto_metadata") or the text of an unexpected failure.
    std::optional<QString> errorMessage;
    bool suppressOptionalDiscoveryThisSession = false;
    bool manualCheckBusy = false;
    std::optional<AppUpdateTrigger> lastTrigger;
    // One-shot signals for the settings row: a manual check found nothing newer / a newer
    // release that offers no way to update.
    bool manualAlreadyLatestSignal = false;
    bool manualMetaInvalidSignal = false;
    // "Install now" found nothing on this computer that opens the package at `localPath`.
    bool installOpenFailed = false;

    // The fields copyWith may change; absent ones stay.
    struct Changes {
        std::optional<AppUpdatePhase> phase;
        std::optional<double> downloadProgress;
        std::optional<QString> errorMessage;
        std::optional<AppUpdateTrigger> lastTrigger;
        std::optional<bool> manualAlreadyLatestSignal;
        std::optional<bool> manualCheckBusy;
        std::optional<bool> manualMetaInvalidSignal;
        std::optional<bool> suppressOptionalDiscoveryThisSession;
        std::optional<bool> installOpenFailed;
        bool clearRelease = false; // also clears the banner channel
        bool clearLocalPath = false;
        bool clearProgress = false;
        bool clearError = false;
    };

    [[nodiscard]] AppUpdateSessionState copyWith(const Changes& changes) const;

    // A mandatory release is being offered in the dialog: it cannot be put off.
    [[nodiscard]] bool isBlockingMandatory() const;

    friend bool operator==(const AppUpdateSessionState&, const AppUpdateSessionState&) = default;
};

} // namespace mirt::update
