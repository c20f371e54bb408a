#pragma once

#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/app_locale.h"

#include <optional>

namespace mirt::shell {

// The application's locale choice; none follows the system. Kept in the preference
// `app_locale` as a language tag ("en", "zh-CN").
class LocaleNotifier final : public platform::Notifier<std::optional<AppLocale>> {
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_locale");

    // Starts at none and reads the stored choice in a later turn; a store that cannot be read
    // leaves it at none, silently.
    explicit LocaleNotifier(platform::PreferencesStore& preferences, QObject* parent = nullptr);

    // Takes effect at once, then is stored (none removes the preference). A store that cannot
    // be written keeps the choice for the running process only, silently.
    void setLocale(std::optional<AppLocale> locale);

    // True once the stored choice has been read (or a choice was made first).
    [[nodiscard]] bool isLoaded() const noexcept { return m_loaded; }

    // "zh-CN" → zh with country CN; "en" → en; anything with more parts, or an empty part,
    // → none.
    [[nodiscard]] static std::optional<AppLocale> parseStoredLocale(const QString& value);
    // The language code, then "-" and the country code when there is one.
    [[nodiscard]] static QString storedValue(const AppLocale& locale);

private:
    void loadLocale();

    platform::PreferencesStore& m_preferences;
    bool m_loaded = false;
};

inline const platform::Provider<LocaleNotifier> localeProvider{
    "localeProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<LocaleNotifier>(container.read(platform::preferencesStoreProvider));
    }};

} // namespace mirt::shell
