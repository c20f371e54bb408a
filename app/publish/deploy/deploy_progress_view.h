#pragma once

#include "core_bridge/deploy_records.h"
#include "platform/localized_text.h"
#include "publish/deploy/deploy_site_session.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace mirt::publish {

// interrupted: cut short by a restart; cancelled: stopped by the user.
enum class DeployProgressKind { running, done, error, interrupted, cancelled };

// How the step indicator draws one step. A finished run shows every step active and completed.
struct DeployStepState {
    bool active = false;
    bool completed = false;

    bool operator==(const DeployStepState&) const = default;
};

// What the progress page draws, from a live session or from one history entry, so that both
// sources read the same way. Fields no rule sets stay false, 0 or absent.
struct DeployProgressView {
    QString header;
    DeployProgressKind kind = DeployProgressKind::running;
    std::optional<DeployRunPhase> step;
    bool exportSkipped = false;
    int64_t percent = 0;
    int64_t bytesSent = 0;
    int64_t totalBytes = 0;
    std::optional<int64_t> durationMs;
    std::optional<int64_t> distBytes;
    std::optional<QString> deployUrl;
    std::optional<QString> errorMessage;
    bool showAddressActions = false;
    std::optional<QString> exportLogPath;
    int64_t exportDownloaded = 0;
    int64_t exportPending = 0;
    int64_t exportDiscovered = 0;
    int64_t exportFailedCount = 0;
    // A running live view whose platform request is being tried again: what to say about it.
    std::optional<QString> retryText;

    [[nodiscard]] static DeployProgressView
    fromSession(const DeploySiteSession& session,
                std::optional<platform::LocalizationKind> language);
    // An unknown status reads as preparing.
    [[nodiscard]] static DeployProgressView
    fromEntry(const core_bridge::DeployLogEntry& entry,
              std::optional<platform::LocalizationKind> language);

    // Export, Prepare, Upload, Deploy.
    [[nodiscard]] std::array<DeployStepState, 4> stepStates() const;

    bool operator==(const DeployProgressView&) const = default;
};

} // namespace mirt::publish
