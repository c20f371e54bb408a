#pragma once

#include "core_bridge/deploy_event.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::publish {

// The step of a running deploy; the order is the order of the steps.
enum class DeployRunPhase { exporting, preparing, uploading, deploying };

enum class DeploySessionPhase { idle, running, done, error };

struct DeploySiteSessionChange;

// The platform did not answer a request and it is being tried again: shown with the run's
// figures until the platform answers or the run moves on.
struct DeployRetryNotice {
    core_bridge::DeployRetryReason reason = core_bridge::DeployRetryReason::noAnswer;
    int64_t attempt = 0;
    int64_t attempts = 0;
    QString detail;

    bool operator==(const DeployRetryNotice&) const = default;
};

// The live state of a site's latest deploy run. Immutable; the idle value stands for a site
// without a run.
struct DeploySiteSession {
    DeploySessionPhase phase = DeploySessionPhase::idle;
    std::optional<DeployRunPhase> runPhase;
    bool reExport = false;
    bool exportEngaged = false;
    std::optional<QString> logId;
    std::optional<QString> platform;
    std::optional<QString> remoteSiteName;
    std::optional<QString> remoteSiteId;
    int64_t percent = 0;
    int64_t bytesSent = 0;
    int64_t totalBytes = 0;
    std::optional<QString> deployUrl;
    std::optional<QString> errorMessage;
    std::optional<int64_t> durationMs;
    std::optional<int64_t> distBytes;
    std::optional<QString> exportLogPath;
    int64_t exportDownloaded = 0;
    int64_t exportPending = 0;
    int64_t exportDiscovered = 0;
    int64_t exportFailedCount = 0;
    std::optional<DeployRetryNotice> retry;

    [[nodiscard]] static DeploySiteSession idle() { return {}; }
    // Every field the change gives replaces this one's; clearRunPhase clears runPhase and
    // clearRetry the retry notice.
    [[nodiscard]] DeploySiteSession copyWith(const DeploySiteSessionChange& change) const;

    bool operator==(const DeploySiteSession&) const = default;
};

// The named arguments of DeploySiteSession::copyWith: absent keeps the field.
struct DeploySiteSessionChange {
    std::optional<DeploySessionPhase> phase;
    std::optional<DeployRunPhase> runPhase;
    bool clearRunPhase = false;
    std::optional<bool> reExport;
    std::optional<bool> exportEngaged;
    std::optional<QString> logId;
    std::optional<QString> platform;
    std::optional<QString> remoteSiteName;
    std::optional<QString> remoteSiteId;
    std::optional<int64_t> percent;
    std::optional<int64_t> bytesSent;
    std::optional<int64_t> totalBytes;
    std::optional<QString> deployUrl;
    std::optional<QString> errorMessage;
    std::optional<int64_t> durationMs;
    std::optional<int64_t> distBytes;
    std::optional<QString> exportLogPath;
    std::optional<int64_t> exportDownloaded;
    std::optional<int64_t> exportPending;
    std::optional<int64_t> exportDiscovered;
    std::optional<int64_t> exportFailedCount;
    std::optional<DeployRetryNotice> retry;
    bool clearRetry = false;
};

} // namespace mirt::publish
