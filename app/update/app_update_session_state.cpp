/*
 * Derives the next session state from the current one: copyWith starts from a full copy and
 * applies only what Changes asks for, leaving the original untouched.
 */
#include "update/app_update_session_state.h"

namespace mirt::update {

AppUpdateSessionState AppUpdateSessionState::copyWith(const Changes& changes) const
{
    AppUpdateSessionState next = *this;
    next.phase = changes.phase.value_or(phase);
    // Changes can only clear the release, banner channel and local path; a new value for them has
    // to be set on the state itself.
    if (changes.clearRelease) {
        next.release.reset();
        next.bannerChannel.reset();
    }
    if (changes.clearLocalPath) {
        next.localPath.reset();
    }
    // Clearing wins when both the flag and a new value are given.
    if (changes.clearProgress) {
        next.downloadProgress.reset();
    } else if (changes.downloadProgress) {
        next.downloadProgress = changes.downloadProgress;
    }
    if (changes.clearError) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = changes.errorMessage;
    }
    if (changes.lastTrigger) {
        next.lastTrigger = changes.lastTrigger;
    }
    // An explicit false differs from an absent value: false resets the signal, absent keeps it.
    next.manualAlreadyLatestSignal =
        changes.manualAlreadyLatestSignal.value_or(manualAlreadyLatestSignal);
    next.manualCheckBusy = changes.manualCheckBusy.value_or(manualCheckBusy);
    next.manualMetaInvalidSignal = changes.manualMetaInvalidSignal.value_or(manualMetaInvalidSignal);
    next.suppressOptionalDiscoveryThisSession = changes.suppressOptionalDiscoveryThisSession.value_or(
        suppressOptionalDiscoveryThisSession);
    next.installOpenFailed = changes.installOpenFailed.value_or(installOpenFailed);
    return next;
}

bool AppUpdateSessionState::isBlockingMandatory() const
{
    // A mandatory release blocks only in a dialog phase, so not during the banner or after an
    // error.
    return release && release->manifest.mandatory && isDialogPhase(phase);
}

} // namespace mirt::update
