#pragma once

#include "deploy/deploy_records.h"
#include "deploy/https_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {
class NotesStore;
}
namespace vesko::publish {
class PublishService;
}

namespace vesko::deploy {

// Validates credentials, lists remote projects and runs deploys of a publish site's exported
// output, keeping the history in the notes database. Every text it answers or reports has the
// request's credentials scrubbed out.
class DeployService final {
public:
    struct Limits {
        std::uint64_t maxSiteBytes = 1024ULL * 1024 * 1024;
        std::uint64_t maxFileBytes = 100ULL * 1024 * 1024;
        std::size_t maxFiles = 20000;
        // How long the platform part of a run (from preparing to done) may take, plus the
        // site's size at this rate, so that a big upload on a slow line still fits. A run
        // past it fails: retries and polls of a silent platform never go on for ever.
        std::chrono::milliseconds runDeadline{std::chrono::minutes(10)};
        std::size_t deadlineBytesPerSecond = 128U * 1024U;
        // Per-request limits in place of the platform client's own (tests).
        std::optional<HttpsClient::Limits> requestLimits;
    };
    static constexpr int kProgressIntervalMs = 100;

    [[nodiscard]] static DeployService& instance();

    DeployService();
    DeployService(publish::PublishService& publisher, Limits limits);

    [[nodiscard]] std::uint32_t validate(const DeployParams& params) const;
    [[nodiscard]] std::vector<RemoteSite> listRemoteSites(const DeployParams& params) const;

    // Runs one deploy: `deliver` receives started, the export events (when it exports), preparing,
    // preparingDone, uploading (at most ten a second), deploying, then done or error (or
    // exportFailed); retrying whenever a platform request is tried again or got through after
    // failing. It answers false once nobody listens, which stops the run; its history
    // entry then reads "cancelled". `stopRequested`, when given, is also watched while the
    // run waits on the network, so a listener that left is noticed within a fraction of a second.
    // A run past its deadline (Limits::runDeadline) ends in error.
    void run(const std::shared_ptr<store::NotesStore>& store, const DeployParams& params,
             std::int32_t siteId, const std::function<bool(const DeployEvent&)>& deliver,
             const std::function<bool()>& stopRequested = {}) const;

    [[nodiscard]] std::vector<DeployLogEntry> logList(const std::shared_ptr<store::NotesStore>& store,
                                                      std::optional<std::int32_t> siteId) const;
    std::uint64_t logPrune(const std::shared_ptr<store::NotesStore>& store, std::int32_t siteId,
                           std::uint32_t keep) const;
    std::uint64_t logMarkInterruptedStale(const std::shared_ptr<store::NotesStore>& store,
                                          std::int32_t siteId, std::int64_t beforeMs) const;

    // The site's exported files with their sizes and digests, within the limits (throws when
    // the site is over them).
    [[nodiscard]] DeploySite collectSite(const std::filesystem::path& dist) const;

private:
    publish::PublishService& m_publisher;
    Limits m_limits;
};

} // namespace vesko::deploy
