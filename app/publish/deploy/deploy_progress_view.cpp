/*
 * Reduces a live session or a stored history entry to one plain value that the progress page can
 * draw and compare. Each factory starts from the default view, a running deploy with zero figures,
 * and sets just the fields its phase or status calls for. Texts are localized while the view is
 * built, so a change in wording also makes two views unequal. stepStates() is then derived from
 * the kind, the step and exportSkipped alone.
 */
#include "publish/deploy/deploy_progress_view.h"

#include "publish/deploy/deploy_platform_kind.h"
#include "publish/deploy/deploy_progress_format.h"

namespace mirt::publish {

namespace {

// Uses whichever of platform and remote site name is not blank: both give "Vercel · my-site", one
// alone stands without the separator, and neither gives the general title.
QString liveProgressHeader(const DeploySiteSession& session,
                           std::optional<platform::LocalizationKind> language)
{
    const QString platform = deployPlatformWireDisplayName(language, session.platform).trimmed();
    const QString remote = session.remoteSiteName.value_or(QString()).trimmed();
    if (platform.isEmpty() && remote.isEmpty()) {
        return platform::localized(language, QStringLiteral("Deploy progress"),
                                   QStringLiteral("部署进度"));
    }
    if (platform.isEmpty() || remote.isEmpty()) {
        return platform.isEmpty() ? remote : platform;
    }
    return platform + QStringLiteral(" · ") + remote;
}

// Maps an empty string to an absent value, so the page can leave out the line by testing the
// optional.
std::optional<QString> nonEmptyText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

DeployProgressView DeployProgressView::fromSession(const DeploySiteSession& session,
                                                   std::optional<platform::LocalizationKind> language)
{
    DeployProgressView view;
    view.header = liveProgressHeader(session, language);
    switch (session.phase) {
    case DeploySessionPhase::idle:
        // The kind stays at its default, so an idle session is drawn as a running deploy that is
        // preparing.
        view.step = DeployRunPhase::preparing;
        break;
    case DeploySessionPhase::running:
        view.step = session.runPhase;
        view.percent = session.percent;
        view.bytesSent = session.bytesSent;
        view.totalBytes = session.totalBytes;
        view.exportLogPath = session.exportLogPath;
        view.exportDownloaded = session.exportDownloaded;
        view.exportPending = session.exportPending;
        view.exportDiscovered = session.exportDiscovered;
        view.exportFailedCount = session.exportFailedCount;
        // The export counts as skipped when none was requested and none has started. Either flag
        // being true keeps the Export step open until the run has moved past it.
        view.exportSkipped = !session.reExport && !session.exportEngaged;
        if (session.retry) {
            // The notice is stored as finished text, so a new attempt number changes the view and
            // makes the page redraw.
            view.retryText = formatDeployRetryNotice(
                language, deployPlatformWireDisplayName(language, session.platform).trimmed(),
                *session.retry);
        }
        break;
    case DeploySessionPhase::done:
        view.kind = DeployProgressKind::done;
        view.durationMs = session.durationMs;
        view.distBytes = session.distBytes;
        view.deployUrl = session.deployUrl;
        view.showAddressActions = true;
        break;
    case DeploySessionPhase::error:
        view.kind = DeployProgressKind::error;
        view.errorMessage = session.errorMessage;
        // Kept for a failed run too, since the page offers the export log below the error.
        view.exportLogPath = session.exportLogPath;
        break;
    }
    return view;
}

DeployProgressView DeployProgressView::fromEntry(const core_bridge::DeployLogEntry& entry,
                                                 std::optional<platform::LocalizationKind> language)
{
    DeployProgressView view;
    view.header = deployPlatformWireDisplayName(language, entry.platform) + QStringLiteral(" · ") +
                  entry.remoteSiteName;
    const QString& status = entry.status;
    // The status is compared exactly, including case. A spelling not listed here ends in the last
    // branch and reads as preparing.
    if (status == QLatin1String("success")) {
        view.kind = DeployProgressKind::done;
        view.durationMs = entry.durationMs;
        view.distBytes = entry.distBytes;
        view.deployUrl = nonEmptyText(entry.deployUrl);
        view.showAddressActions = !entry.deployUrl.isEmpty();
    } else if (status == QLatin1String("interrupted")) {
        view.kind = DeployProgressKind::interrupted;
    } else if (status == QLatin1String("cancelled")) {
        view.kind = DeployProgressKind::cancelled;
    } else if (status == QLatin1String("failed")) {
        view.kind = DeployProgressKind::error;
        view.errorMessage = nonEmptyText(entry.errorMessage);
    } else if (status == QLatin1String("uploading")) {
        view.step = DeployRunPhase::uploading;
        view.percent = entry.distBytes > 0 ? 100 : 0;
        view.totalBytes = entry.distBytes;
    } else if (status == QLatin1String("deploying")) {
        view.step = DeployRunPhase::deploying;
        view.totalBytes = entry.distBytes;
    } else {
        view.step = DeployRunPhase::preparing;
        view.totalBytes = entry.distBytes;
    }
    return view;
}

std::array<DeployStepState, 4> DeployProgressView::stepStates() const
{
    std::array<DeployStepState, 4> states{};
    if (kind == DeployProgressKind::done) {
        // A finished run has no step set, so it is answered before the test for a missing step.
        states.fill(DeployStepState{true, true});
        return states;
    }
    // Error, interrupted and cancelled views have no step and leave all four states off.
    if (!step) {
        return states;
    }
    // The cast relies on DeployRunPhase being numbered from 0 in the order Export, Prepare,
    // Upload, Deploy; reordering the enum would light the wrong step.
    const int current = int(*step);
    for (int i = 0; i < int(states.size()); ++i) {
        states[std::size_t(i)].active = i == current;
    }
    // With the upload at 2, Export and Prepare are completed and Upload is active. A skipped
    // export is completed from the start. Deploy has no line here, as only a finished run
    // completes it.
    states[0].completed = exportSkipped || current > int(DeployRunPhase::exporting);
    states[1].completed = current > int(DeployRunPhase::preparing);
    states[2].completed = current > int(DeployRunPhase::uploading);
    return states;
}

} // namespace mirt::publish
