#pragma once

#include "shell/app_localizations.h"

namespace mirt::shell {

// The application's localisation source for the frame: which locales it serves and the object
// for each.
class AppLocalizationsDelegate final {
public:
    // English or Chinese of any country or script.
    [[nodiscard]] static bool isSupported(const AppLocale& locale);
    // At once, without waiting; throws LocalizationLoadError for an unsupported locale.
    [[nodiscard]] static const AppLocalizations& load(const AppLocale& locale);
    // The objects carry no texts, so there is never a reason to load them again.
    [[nodiscard]] static constexpr bool shouldReload() noexcept { return false; }
};

} // namespace mirt::shell
