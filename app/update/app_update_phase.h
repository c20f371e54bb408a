#pragma once

namespace mirt::update {

// Where the self-update stands; the four sideload/store phases are the dialog's.
enum class AppUpdatePhase {
    idle,
    checking,
    optionalDiscoveryBanner,
    storeOffer,
    sideloadPrompt,
    sideloadDownloading,
    sideloadReady,
    error,
};

enum class AppUpdateTrigger { coldStart, manual };

// What the banner leads to when tapped.
enum class AppUpdateBannerChannel { store, sideload };

[[nodiscard]] constexpr bool isDialogPhase(AppUpdatePhase phase) noexcept
{
    return phase == AppUpdatePhase::storeOffer || phase == AppUpdatePhase::sideloadPrompt ||
           phase == AppUpdatePhase::sideloadDownloading || phase == AppUpdatePhase::sideloadReady;
}

[[nodiscard]] const char* phaseName(AppUpdatePhase phase) noexcept;
[[nodiscard]] const char* channelName(AppUpdateBannerChannel channel) noexcept;

} // namespace mirt::update
