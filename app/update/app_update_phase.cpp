/*
 * Gives phases and banner channels fixed text names, which the dialog host sends with its
 * analytics event, so changing a string changes the reported data.
 */
#include "update/app_update_phase.h"

namespace mirt::update {

const char* phaseName(AppUpdatePhase phase) noexcept
{
    switch (phase) {
    case AppUpdatePhase::idle: return "idle";
    case AppUpdatePhase::checking: return "checking";
    case AppUpdatePhase::optionalDiscoveryBanner: return "optionalDiscoveryBanner";
    case AppUpdatePhase::storeOffer: return "storeOffer";
    case AppUpdatePhase::sideloadPrompt: return "sideloadPrompt";
    case AppUpdatePhase::sideloadDownloading: return "sideloadDownloading";
    case AppUpdatePhase::sideloadReady: return "sideloadReady";
    case AppUpdatePhase::error: return "error";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new phase lacks a name.
    return "idle";
}

const char* channelName(AppUpdateBannerChannel channel) noexcept
{
    return channel == AppUpdateBannerChannel::store ? "store" : "sideload";
}

} // namespace mirt::update
