#pragma once

#include "deploy/deploy_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesko::deploy {

// The deploy history: the table deploy_log of the notes database, newest first. Runs insert
// an entry at their start and update it as they go; statuses are "preparing", "uploading",
// "deploying", "success", "failed", "interrupted" (the application went away mid-run) and
// "cancelled" (the user stopped the run).
class DeployHistory final {
public:
    explicit DeployHistory(std::filesystem::path databaseFile);

    [[nodiscard]] std::vector<DeployLogEntry> list(std::optional<std::int32_t> siteId) const;
    // Inserts an entry and answers it (with its new id); the name is the project's id until
    // one is known.
    DeployLogEntry begin(std::int32_t siteId, const std::string& platform,
                         const std::string& remoteSiteId, std::int64_t startedAt,
                         const std::string& remoteSiteName = {});
    void setStatus(const std::string& id, const std::string& status);
    void setRemoteSiteName(const std::string& id, const std::string& name);
    void setDistBytes(const std::string& id, std::int64_t bytes);
    void finishSuccess(const std::string& id, const std::string& url, std::int64_t durationMs);
    void finishFailed(const std::string& id, const std::string& status,
                      const std::string& message, std::int64_t durationMs);
    // Keeps the site's newest `keep` entries; answers how many were removed.
    std::uint64_t prune(std::int32_t siteId, std::uint32_t keep);
    // Unfinished entries of the site started before `beforeMs` become "interrupted".
    std::uint64_t markInterruptedStale(std::int32_t siteId, std::int64_t beforeMs);

private:
    std::filesystem::path m_file;
};

} // namespace vesko::deploy
