#pragma once

#include "core_bridge/core_lib_api.h"
#include "platform/clock.h"
#include "platform/event_stream.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "publish/deploy/deploy_settings.h"
#include "publish/deploy/publish_deploy_registry_state.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// How a start request ended.
enum class DeployStartResult { started, alreadyRunning, failedToStart };

// Runs at most one deploy per publish site and keeps each site's live session while the deploy
// pages are closed. Events of a run are applied one per queued task, in arrival order. Lives as
// long as the process; destroying it cancels every subscription. GUI thread only.
class PublishDeployRegistry final : public platform::Notifier<PublishDeployRegistryState> {
    Q_OBJECT
public:
    using ApiSource = std::function<core_bridge::CoreLibApi&()>;
    // Reports a failed run (the analytics event "deploy_fail" with the message).
    using FailureReporter = std::function<void(const QString& message)>;
    // Tells the user that a run ended while no deploy modal showed its site (a toast by
    // default): the text and whether it failed.
    using RunEndNotice = std::function<void(const QString& text, bool failed)>;

    static constexpr const char* kFailureEvent = "deploy_fail";

    PublishDeployRegistry(platform::Clock& clock, ApiSource api = {},
                          FailureReporter reportFailure = {}, RunEndNotice runEndNotice = {});
    ~PublishDeployRegistry() override;

    // Started; already running (also while another start of the site is under way); or
    // failed to start (the session then holds the error).
    QCoro::Task<DeployStartResult> startDeploy(DeployPlatformKind kind, int32_t siteId,
                                               bool reExport, QString remoteSiteId,
                                               QString remoteSiteName, DeploySettings settings);
    // Stops the site's running deploy: the session goes away at once and the core ends the
    // run within a fraction of a second (its entry then reads "cancelled"). Nothing for a
    // site without a running deploy.
    void cancelDeploy(int32_t siteId);
    // Removes a done or error session; nothing for running or idle.
    void acknowledgeTerminalSession(int32_t siteId);
    // A deploy modal shows the site from `watchSite` to `unwatchSite` (counted): a run that ends
    // meanwhile is seen there; one that ends while none shows it is told by the run-end notice.
    void watchSite(int32_t siteId);
    void unwatchSite(int32_t siteId);
    // What the run-end notice says for the site's session, when it has ended.
    [[nodiscard]] static QString runEndText(const DeploySiteSession& session);
    // Stops listening to the site's run and removes its session, whatever its phase.
    void dismissSession(int32_t siteId);
    // Prunes the site's history to its newest 100 entries, then marks runs of earlier
    // processes interrupted. Never fails.
    QCoro::Task<void> prepareDialogOpen(int32_t siteId);

    // The text a run that ended without done, error or exportFailed finishes with.
    static QString endedWithoutResultMessage();

private:
    struct Subscription {
        platform::EventStream<core_bridge::DeployEvent> stream;
        quint64 serial = 0;
    };

    [[nodiscard]] core_bridge::CoreLibApi& api() const;
    void patchSite(int32_t siteId, const DeploySiteSession& session);
    void mergeSiteSession(int32_t siteId, const DeploySiteSessionChange& change);
    void bumpLogRevision();
    void setTerminalError(int32_t siteId, const QString& message,
                          std::optional<bool> exportEngaged = std::nullopt,
                          int64_t exportFailedCount = 0,
                          std::optional<QString> exportLogPath = std::nullopt);
    void cancelSubscription(int32_t siteId);
    void applyEvent(int32_t siteId, quint64 serial, const core_bridge::DeployEvent& event);
    void applyStreamError(int32_t siteId, quint64 serial, const QString& message);
    void applyStreamEnd(int32_t siteId, quint64 serial);
    [[nodiscard]] bool isCurrent(int32_t siteId, quint64 serial) const;
    void noticeRunEnd(int32_t siteId);

    ApiSource m_api;
    FailureReporter m_reportFailure;
    RunEndNotice m_runEndNotice;
    QHash<int32_t, int> m_watchers;
    std::map<int32_t, Subscription> m_subscriptions;
    QSet<int32_t> m_starting;
    quint64 m_nextSerial = 0;
};

[[nodiscard]] std::unique_ptr<PublishDeployRegistry>
makePublishDeployRegistry(platform::ProviderContainer& container);

inline const platform::Provider<PublishDeployRegistry> publishDeployRegistryProvider{
    "publishDeployRegistryProvider", makePublishDeployRegistry};

} // namespace mirt::publish
