/*
 * Judges a locale by its language code alone and leaves picking the object to
 * lookupAppLocalizations, whose LocalizationLoadError passes through.
 */
#include "shell/app_localizations_delegate.h"

namespace mirt::shell {

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale)
{
    return locale.languageCode == QLatin1String("en") || locale.languageCode == QLatin1String("zh");
}

const AppLocalizations& AppLocalizationsDelegate::load(const AppLocale& locale)
{
    return lookupAppLocalizations(locale);
}

} // namespace mirt::shell
