/*
 * Runs deploys per site and publishes their live state. startDeploy opens a stream on the core,
 * and each event, error or end from it is queued as a task that folds it into the site's session
 * through mergeSiteSession and patchSite. A subscription's serial number lets tasks of a replaced
 * or cancelled run be recognised and dropped. A run that ends triggers a notice unless the site is
 * being watched, and raises the log revision.
 */
#include "publish/deploy/publish_deploy_registry.h"

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "platform/readable_error.h"
#include "platform/stream_error.h"
#include "platform/localized_text.h"
#include "publish/deploy/deploy_progress_view.h"
#include "publish/deploy/deploy_requests.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <limits>

MIRT_LOGGING_CATEGORY(lcDeployRegistry, "mirt.publish.deploy.registry")

namespace mirt::publish {

namespace {

using namespace core_bridge;

// The core's unsigned counts kept as signed values; past the signed range they saturate.
int64_t saturatedCount(uint64_t value)
{
    // For example, 9223372036854775808 becomes 9223372036854775807; a plain cast would turn it
    // negative.
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(value > kMax ? kMax : value);
}

QString failureOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The clock is read once, for registryStartMs, which prepareDialogOpen later hands to the core.
PublishDeployRegistry::PublishDeployRegistry(platform::Clock& clock, ApiSource api,
                                             FailureReporter reportFailure,
                                             RunEndNotice runEndNotice)
    : platform::Notifier<PublishDeployRegistryState>(
          PublishDeployRegistryState{.registryStartMs = clock.currentMSecsSinceEpoch()}),
      m_api(std::move(api)), m_reportFailure(std::move(reportFailure)),
      m_runEndNotice(std::move(runEndNotice))
{
    // Without a notice from the caller, the end of a run is shown as a toast coloured by its
    // outcome.
    if (!m_runEndNotice) {
        m_runEndNotice = [](const QString& text, bool failed) {
            ui_kit::showToast(text, failed ? ui_kit::ToastKind::error : ui_kit::ToastKind::success);
        };
    }
}

// Any phase other than done is worded as a failure, so this should be called only for a session
// that has ended.
QString PublishDeployRegistry::runEndText(const DeploySiteSession& session)
{
    const auto language = platform::ActiveLocalization::instance().kind();
    const QString header = DeployProgressView::fromSession(session, language).header;
    if (session.phase == DeploySessionPhase::done) {
        return platform::localized(language, QStringLiteral("Deploy succeeded: "),
                                   QStringLiteral("部署成功：")) +
               header;
    }
    QString text =
        platform::localized(language, QStringLiteral("Deploy failed: "), QStringLiteral("部署失败：")) +
        header;
    // The reason is appended only when there is one, so the text never ends in a bare dash.
    if (const QString message = session.errorMessage.value_or(QString()); !message.isEmpty()) {
        text += QStringLiteral(" — ") + message;
    }
    return text;
}

void PublishDeployRegistry::watchSite(int32_t siteId)
{
    // A count rather than a flag, because several views may watch one site. The first watch
    // creates the entry at 0 and raises it to 1.
    ++m_watchers[siteId];
}

void PublishDeployRegistry::unwatchSite(int32_t siteId)
{
    // After two watches, one unwatch leaves 1 and the site is still watched; the second removes
    // the entry. An unwatch without a watch does nothing.
    if (const auto it = m_watchers.find(siteId); it != m_watchers.end() && --it.value() <= 0) {
        m_watchers.erase(it);
    }
}

// Reads the outcome from the published state, so the terminal session must be merged before this
// is called.
void PublishDeployRegistry::noticeRunEnd(int32_t siteId)
{
    if (m_watchers.value(siteId) > 0 || !m_runEndNotice) {
        return;
    }
    const DeploySiteSession session = state().sessionFor(siteId);
    m_runEndNotice(runEndText(session), session.phase != DeploySessionPhase::done);
}

PublishDeployRegistry::~PublishDeployRegistry()
{
    // Closes the streams still open. Tasks already queued have this object as their context, and
    // Qt discards them along with it.
    for (auto& [siteId, subscription] : m_subscriptions) {
        subscription.stream.cancel();
    }
}

QString PublishDeployRegistry::endedWithoutResultMessage()
{
    return QStringLiteral("Deploy ended without a result");
}

CoreLibApi& PublishDeployRegistry::api() const
{
    return m_api ? m_api() : coreApi();
}

void PublishDeployRegistry::patchSite(int32_t siteId, const DeploySiteSession& session)
{
    PublishDeployRegistryState next = state();
    // Idle is stored as the absence of an entry, so the map holds only sites that have a run to
    // show.
    if (session.phase == DeploySessionPhase::idle) {
        next.sessionsBySiteId.erase(siteId);
    } else {
        next.sessionsBySiteId[siteId] = session;
    }
    // Grows on every patch, even when the new session equals the one before.
    ++next.sessionGeneration;
    setState(std::move(next));
}

void PublishDeployRegistry::mergeSiteSession(int32_t siteId, const DeploySiteSessionChange& change)
{
    // The change is applied to the session as published now, so consecutive merges build on each
    // other.
    patchSite(siteId, state().sessionFor(siteId).copyWith(change));
}

void PublishDeployRegistry::bumpLogRevision()
{
    PublishDeployRegistryState next = state();
    ++next.logListRevision;
    setState(std::move(next));
}

// The common end of a failed run. An absent exportEngaged or exportLogPath keeps the session's own
// value, and runPhase is left alone, so the step that failed can still be read from the session.
void PublishDeployRegistry::setTerminalError(int32_t siteId, const QString& message,
                                             std::optional<bool> exportEngaged,
                                             int64_t exportFailedCount,
                                             std::optional<QString> exportLogPath)
{
    DeploySiteSessionChange change;
    change.phase = DeploySessionPhase::error;
    change.errorMessage = message;
    change.exportLogPath = std::move(exportLogPath);
    change.exportFailedCount = exportFailedCount;
    change.exportEngaged = exportEngaged;
    change.clearRetry = true;
    mergeSiteSession(siteId, change);
    // Must follow the merge, because the notice takes its text from the published session.
    noticeRunEnd(siteId);
    // An injected reporter replaces the shared analytics service; the failure is not reported to
    // both.
    if (m_reportFailure) {
        m_reportFailure(message);
    } else {
        analytics::AnalyticsService::instance().trackFailure(QString::fromLatin1(kFailureEvent),
                                                             {}, nullptr, message);
    }
    bumpLogRevision();
}

void PublishDeployRegistry::cancelSubscription(int32_t siteId)
{
    const auto it = m_subscriptions.find(siteId);
    if (it != m_subscriptions.end()) {
        // Erasing the entry matters as much as cancelling: tasks queued before the cancel then
        // fail isCurrent and change nothing.
        it->second.stream.cancel();
        m_subscriptions.erase(it);
    }
}

// If run 3 is cancelled and the site restarts as run 4, a late task carrying 3 finds 4 here and is
// dropped. The site id alone could not tell the two apart.
bool PublishDeployRegistry::isCurrent(int32_t siteId, quint64 serial) const
{
    const auto it = m_subscriptions.find(siteId);
    return it != m_subscriptions.end() && it->second.serial == serial;
}

QCoro::Task<DeployStartResult> PublishDeployRegistry::startDeploy(DeployPlatformKind kind,
                                                                  int32_t siteId, bool reExport,
                                                                  QString remoteSiteId,
                                                                  QString remoteSiteName,
                                                                  DeploySettings settings)
{
    // A start under way counts as running: the steps below await, and a second start
    // arriving meanwhile must not open a second stream.
    if (state().sessionFor(siteId).phase == DeploySessionPhase::running ||
        m_starting.contains(siteId)) {
        co_return DeployStartResult::alreadyRunning;
    }
    m_starting.insert(siteId);
    QPointer<PublishDeployRegistry> self(this);

    // A run that ended through an event keeps its subscription until its stream closes, so an old
    // one may still be here.
    cancelSubscription(siteId);

    DeployRunPhase firstStep = DeployRunPhase::exporting;
    // An export that was asked for needs no check; otherwise existing output lets the display
    // begin at preparing. firstStep affects only what is shown and is not passed to the core.
    if (!reExport) {
        try {
            const bool hasOutput =
                co_await api().publishDistHasArtifacts(static_cast<uint32_t>(siteId));
            firstStep = hasOutput ? DeployRunPhase::preparing : DeployRunPhase::exporting;
        } catch (const std::exception& error) {
            // A failed check does not stop the deploy. The step stays at exporting until an event
            // sets another.
            qCWarning(lcDeployRegistry) << "export output check failed:" << failureOf(error);
        }
    }
    // The registry may have been destroyed during the await. From here on members are used, so
    // this test has to come first.
    if (!self) {
        co_return DeployStartResult::failedToStart;
    }

    // Starts from a fresh session instead of a merge, so the last run's address, error and figures
    // do not carry over.
    DeploySiteSession session;
    session.phase = DeploySessionPhase::running;
    session.runPhase = firstStep;
    session.reExport = reExport;
    session.platform = deployPlatformWireValue(kind);
    session.remoteSiteName = remoteSiteName;
    session.remoteSiteId = remoteSiteId;
    // Published before the stream opens, so a failure to open it is merged into a session that
    // already names the platform and the remote site.
    patchSite(siteId, session);

    try {
        const auto stream = api().deployRunNamed(
            buildDeployParams(kind, remoteSiteId, settings, reExport), static_cast<uint32_t>(siteId),
            remoteSiteName);
        const quint64 serial = ++m_nextSerial;
        // Recorded before listening starts, since each queued task looks up its serial here.
        m_subscriptions[siteId] = Subscription{stream, serial};
        // Each event, error and the end is applied in a task of its own, in arrival order.
        stream.listen(
            this,
            [this, siteId, serial](const DeployEvent& event) {
                // The event is captured by value because the reference does not outlast the
                // callback. Sharing one queue with the error and end tasks means that an end
                // cannot overtake the event that arrived before it.
                QMetaObject::invokeMethod(
                    this, [this, siteId, serial, event] { applyEvent(siteId, serial, event); },
                    Qt::QueuedConnection);
            },
            [this, siteId, serial](const platform::StreamError& error) {
                // The text is taken out now, so the queued task does not depend on the error
                // object.
                const QString text = error.text();
                QMetaObject::invokeMethod(
                    this, [this, siteId, serial, text] { applyStreamError(siteId, serial, text); },
                    Qt::QueuedConnection);
            },
            [this, siteId, serial] {
                QMetaObject::invokeMethod(
                    this, [this, siteId, serial] { applyStreamEnd(siteId, serial); },
                    Qt::QueuedConnection);
            });
    } catch (const std::exception& error) {
        qCWarning(lcDeployRegistry) << "deploy could not start:" << failureOf(error);
        // Released before the error is published, so a new start made in response is not refused
        // as already running.
        m_starting.remove(siteId);
        setTerminalError(siteId, platform::readableError(error));
        co_return DeployStartResult::failedToStart;
    }
    // From here the running phase in the state is what refuses a second start.
    m_starting.remove(siteId);
    co_return DeployStartResult::started;
}

void PublishDeployRegistry::applyEvent(int32_t siteId, quint64 serial, const DeployEvent& event)
{
    // Drops what a cancelled, dismissed or replaced run had left in the queue.
    if (!isCurrent(siteId, serial)) {
        return;
    }
    // Any step forward means the platform answered: a retry notice ends with it.
    const auto merge = [this, siteId](DeploySiteSessionChange change) {
        change.clearRetry = true;
        mergeSiteSession(siteId, change);
    };
    // Handlers are matched by position. Several have the same parameter list, three of them a
    // single string, so swapping two of those would compile and mix up their meanings.
    event.when(
        [&] { merge({.runPhase = DeployRunPhase::deploying}); },
        [&](const QString& url, uint64_t durationMs) {
            const DeploySiteSession current = state().sessionFor(siteId);
            DeploySiteSessionChange change{.phase = DeploySessionPhase::done,
                                           .clearRunPhase = true,
                                           .deployUrl = url,
                                           .durationMs = saturatedCount(durationMs)};
            // The size comes from the upload figures. With a total of 0 distBytes stays absent, so
            // an unknown size is not recorded as zero.
            if (current.totalBytes > 0) {
                change.distBytes = current.totalBytes;
            }
            // State first, then the notice that reads it, then the log revision: the same order as
            // in setTerminalError.
            merge(change);
            noticeRunEnd(siteId);
            bumpLogRevision();
        },
        [&](const QString& message) { setTerminalError(siteId, message); },
        [&](uint64_t pages, uint64_t, const QString& logPath) {
            // The final page count replaces the last progress figure, and the run moves on to
            // preparing.
            merge({.runPhase = DeployRunPhase::preparing,
                                      .exportLogPath = logPath,
                                      .exportDownloaded = saturatedCount(pages)});
        },
        [&](const QString& message, const QString& logPath, uint64_t failedCount) {
            // The failure came from the export, so the session is marked as having used it and
            // keeps the log path and the number of failures.
            setTerminalError(siteId, message, true, saturatedCount(failedCount), logPath);
        },
        [&](const QString& logPath) {
            merge({.phase = DeploySessionPhase::running,
                                      .runPhase = DeployRunPhase::exporting,
                                      .exportEngaged = true,
                                      .exportLogPath = logPath});
        },
        [&](uint64_t downloaded, uint64_t pending, uint64_t discovered, uint64_t failedCount) {
            merge({.runPhase = DeployRunPhase::exporting,
                                      .exportEngaged = true,
                                      .exportDownloaded = saturatedCount(downloaded),
                                      .exportPending = saturatedCount(pending),
                                      .exportDiscovered = saturatedCount(discovered),
                                      .exportFailedCount = saturatedCount(failedCount)});
        },
        [&] {
            merge({.phase = DeploySessionPhase::running,
                                      .runPhase = DeployRunPhase::preparing});
        },
        [&](uint64_t totalBytes) {
            // Sets the total alone; bytesSent and percent wait for a progress event.
            merge({.runPhase = DeployRunPhase::uploading,
                                      .totalBytes = saturatedCount(totalBytes)});
        },
        [&](const DeployEventRetrying& retry) {
            // This reason only takes the notice away; the step and the figures stay as they are.
            if (retry.reason == DeployRetryReason::answered) {
                mergeSiteSession(siteId, {.clearRetry = true});
                return;
            }
            // Goes round the merge helper on purpose: it sets clearRetry, which copyWith applies
            // after retry, so the new notice would be wiped at once.
            mergeSiteSession(siteId, {.retry = DeployRetryNotice{retry.reason, retry.attempt,
                                                                 retry.attempts, retry.detail}});
        },
        [&](const QString& logId) {
            merge({.phase = DeploySessionPhase::running, .logId = logId});
        },
        [&](uint64_t bytesSent, uint64_t totalBytes, uint32_t percent) {
            // A 32-bit percent always fits the signed field, so it needs no saturation, unlike the
            // byte counts.
            merge({.runPhase = DeployRunPhase::uploading,
                                      .percent = static_cast<int64_t>(percent),
                                      .bytesSent = saturatedCount(bytesSent),
                                      .totalBytes = saturatedCount(totalBytes)});
        });
}

void PublishDeployRegistry::applyStreamError(int32_t siteId, quint64 serial, const QString& message)
{
    if (!isCurrent(siteId, serial)) {
        return;
    }
    qCWarning(lcDeployRegistry) << "deploy stream failed:" << message;
    // Erased before the error is published, so an end task that follows for the same run is
    // ignored and cannot report a second failure.
    m_subscriptions.erase(siteId);
    setTerminalError(siteId, message);
}

void PublishDeployRegistry::applyStreamEnd(int32_t siteId, quint64 serial)
{
    if (!isCurrent(siteId, serial)) {
        return;
    }
    // After a done or error event the phase is no longer running, and removing the subscription is
    // all that is left to do.
    m_subscriptions.erase(siteId);
    // A stream that closes while the run still shows running never said how it ended.
    if (state().sessionFor(siteId).phase == DeploySessionPhase::running) {
        setTerminalError(siteId, endedWithoutResultMessage());
    }
}

void PublishDeployRegistry::cancelDeploy(int32_t siteId)
{
    if (state().sessionFor(siteId).phase != DeploySessionPhase::running) {
        return;
    }
    // Closing the stream is what stops the run: the core asks whether anyone listens while
    // it waits on the platform, and ends the run ("cancelled") once nobody does.
    cancelSubscription(siteId);
    // A cancelled run returns to idle rather than to error, so it raises no notice and no failure
    // report.
    patchSite(siteId, DeploySiteSession::idle());
    bumpLogRevision();
}

void PublishDeployRegistry::acknowledgeTerminalSession(int32_t siteId)
{
    // A running session is left untouched, so a late acknowledgement cannot hide a new run.
    const DeploySessionPhase phase = state().sessionFor(siteId).phase;
    if (phase == DeploySessionPhase::done || phase == DeploySessionPhase::error) {
        patchSite(siteId, DeploySiteSession::idle());
    }
}

void PublishDeployRegistry::dismissSession(int32_t siteId)
{
    // Applies in any phase and, unlike cancelDeploy, leaves the log revision alone.
    cancelSubscription(siteId);
    // Without an entry there is nothing to remove, and skipping the patch avoids publishing a new
    // state for it.
    if (state().sessionsBySiteId.count(siteId) != 0) {
        patchSite(siteId, DeploySiteSession::idle());
    }
}

QCoro::Task<void> PublishDeployRegistry::prepareDialogOpen(int32_t siteId)
{
    // Copied before the first await, while the registry is known to exist.
    const int64_t startMs = state().registryStartMs;
    QPointer<PublishDeployRegistry> self(this);
    try {
        (void)co_await api().deployLogPrune(static_cast<uint32_t>(siteId));
    } catch (const std::exception& error) {
        qCWarning(lcDeployRegistry) << "deploy history prune failed:" << failureOf(error);
    }
    if (!self) {
        co_return;
    }
    // Tried separately from the pruning, so a failure there does not keep stale entries from being
    // marked.
    try {
        (void)co_await api().deployLogMarkInterruptedStale(static_cast<uint32_t>(siteId), startMs);
    } catch (const std::exception& error) {
        qCWarning(lcDeployRegistry) << "deploy history stale marking failed:" << failureOf(error);
    }
}

std::unique_ptr<PublishDeployRegistry> makePublishDeployRegistry(platform::ProviderContainer& container)
{
    auto& analytics = container.read(analytics::analyticsServiceProvider);
    // The empty ApiSource makes api() fall back to the core, and with no notice passed the
    // constructor installs the toast. The analytics service is captured by reference and must
    // outlive the registry.
    return std::make_unique<PublishDeployRegistry>(
        container.read(platform::clockProvider), PublishDeployRegistry::ApiSource{},
        [&analytics](const QString& message) {
            analytics.trackFailure(QString::fromLatin1(PublishDeployRegistry::kFailureEvent), {},
                                   nullptr, message);
        });
}

} // namespace mirt::publish
