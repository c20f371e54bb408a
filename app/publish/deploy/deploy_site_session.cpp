/*
 * Derives a new session from an existing one and a set of optional changes. copyWith works on a
 * copy, so the original stays as it was, and takeIfGiven overwrites just the fields the change
 * carries.
 */
#include "publish/deploy/deploy_site_session.h"

namespace mirt::publish {

namespace {

template <class T> void takeIfGiven(T& field, const std::optional<T>& given)
{
    if (given) {
        field = *given;
    }
}

// Chosen for fields that are optional themselves. With an optional QString on both sides, the
// first template would need T to be two types at once, so only this one fits.
template <class T> void takeIfGiven(std::optional<T>& field, const std::optional<T>& given)
{
    if (given) {
        field = given;
    }
}

} // namespace

DeploySiteSession DeploySiteSession::copyWith(const DeploySiteSessionChange& c) const
{
    DeploySiteSession s = *this;
    takeIfGiven(s.phase, c.phase);
    takeIfGiven(s.runPhase, c.runPhase);
    // An absent runPhase already means "keep", so emptying the field needs a flag. It is applied
    // after the value and wins when both are given.
    if (c.clearRunPhase) {
        s.runPhase.reset();
    }
    takeIfGiven(s.reExport, c.reExport);
    takeIfGiven(s.exportEngaged, c.exportEngaged);
    takeIfGiven(s.logId, c.logId);
    takeIfGiven(s.platform, c.platform);
    takeIfGiven(s.remoteSiteName, c.remoteSiteName);
    takeIfGiven(s.remoteSiteId, c.remoteSiteId);
    takeIfGiven(s.percent, c.percent);
    takeIfGiven(s.bytesSent, c.bytesSent);
    takeIfGiven(s.totalBytes, c.totalBytes);
    takeIfGiven(s.deployUrl, c.deployUrl);
    takeIfGiven(s.errorMessage, c.errorMessage);
    takeIfGiven(s.durationMs, c.durationMs);
    takeIfGiven(s.distBytes, c.distBytes);
    takeIfGiven(s.exportLogPath, c.exportLogPath);
    takeIfGiven(s.exportDownloaded, c.exportDownloaded);
    takeIfGiven(s.exportPending, c.exportPending);
    takeIfGiven(s.exportDiscovered, c.exportDiscovered);
    takeIfGiven(s.exportFailedCount, c.exportFailedCount);
    takeIfGiven(s.retry, c.retry);
    // The same order holds here: a change carrying both retry and clearRetry ends without a
    // notice.
    if (c.clearRetry) {
        s.retry.reset();
    }
    return s;
}

} // namespace mirt::publish
