#pragma once

#include "publish/deploy/deploy_site_session.h"

#include <QSet>
#include <cstdint>
#include <map>

namespace mirt::publish {

// The deploy registry's published value. sessionsBySiteId never holds an idle session.
struct PublishDeployRegistryState {
    int64_t registryStartMs = 0;
    std::map<int32_t, DeploySiteSession> sessionsBySiteId;
    // Rises whenever a run ends in a way that changes the history.
    int64_t logListRevision = 0;
    // Rises with every change of sessionsBySiteId.
    int64_t sessionGeneration = 0;

    [[nodiscard]] DeploySiteSession sessionFor(int32_t siteId) const
    {
        const auto it = sessionsBySiteId.find(siteId);
        return it == sessionsBySiteId.end() ? DeploySiteSession::idle() : it->second;
    }
    [[nodiscard]] QSet<int32_t> runningSiteIds() const
    {
        QSet<int32_t> ids;
        for (const auto& [id, session] : sessionsBySiteId) {
            if (session.phase == DeploySessionPhase::running) {
                ids.insert(id);
            }
        }
        return ids;
    }

    bool operator==(const PublishDeployRegistryState&) const = default;
};

} // namespace mirt::publish
