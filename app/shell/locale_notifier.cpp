/*
 * Holds the chosen interface language and keeps it in step with the preference store. The
 * constructor queues loadLocale for a later turn, while setLocale may come at any time; m_loaded
 * decides between them, so whichever runs first prevents a late load from replacing a newer
 * choice. parseStoredLocale and storedValue translate between the state and its text form.
 */
#include "shell/locale_notifier.h"

#include "platform/deferred.h"
#include "platform/logging.h"

#include <QStringList>

namespace mirt::shell {

namespace {
MIRT_LOGGING_CATEGORY(lcLocaleNotifier, "mirt.shell.locale")
} // namespace

LocaleNotifier::LocaleNotifier(platform::PreferencesStore& preferences, QObject* parent)
    : Notifier(std::nullopt, parent), m_preferences(preferences)
{
    platform::defer(this, [this] { loadLocale(); });
}

void LocaleNotifier::loadLocale()
{
    // A choice made before the stored one was read is newer; keep it.
    if (m_loaded) {
        return;
    }
    // Set before the read, so a read that throws still counts as loaded.
    m_loaded = true;
    try {
        // With no stored preference the state stays at none.
        if (const auto stored = m_preferences.getString(kPreferenceKey)) {
            setState(parseStoredLocale(*stored));
        }
    } catch (const std::exception& e) {
        qCDebug(lcLocaleNotifier) << "Reading the interface language failed, following the system:"
                                  << e.what();
    }
}

void LocaleNotifier::setLocale(std::optional<AppLocale> locale)
{
    // Makes a load that is still queued return without touching the state.
    m_loaded = true;
    setState(locale);
    try {
        if (locale) {
            m_preferences.setString(kPreferenceKey, storedValue(*locale));
        } else {
            m_preferences.remove(kPreferenceKey);
        }
    } catch (const std::exception& e) {
        qCDebug(lcLocaleNotifier)
            << "Saving the interface language failed, it holds for this run only:" << e.what();
    }
}

std::optional<AppLocale> LocaleNotifier::parseStoredLocale(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char('-'));
    for (const QString& part : parts) {
        // Catches "zh-", which splits into "zh" and an empty part, and also an empty value, which
        // splits into one empty part.
        if (part.isEmpty()) {
            return std::nullopt;
        }
    }
    if (parts.size() == 1) {
        return AppLocale{parts[0], {}, {}};
    }
    if (parts.size() == 2) {
        return AppLocale{parts[0], {}, parts[1]};
    }
    return std::nullopt;
}

QString LocaleNotifier::storedValue(const AppLocale& locale)
{
    // The script is not written: zh with script Hant and country TW is stored as "zh-TW".
    if (locale.countryCode.isEmpty()) {
        return locale.languageCode;
    }
    return locale.languageCode + QLatin1Char('-') + locale.countryCode;
}

} // namespace mirt::shell
