#pragma once

#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/preferences_store.h"
#include "platform/provider.h"
#include "platform/provider_container.h"

#include <QString>
#include <optional>

namespace mirt::ui_kit {

enum class ThemeMode { system, light, dark };

// "system", "light" or "dark", as stored.
[[nodiscard]] QString themeModeName(ThemeMode mode);
// The mode of a stored text; none for anything but the three exact names.
[[nodiscard]] std::optional<ThemeMode> themeModeFromName(const QString& name);

// The appearance the user chose: light, dark or following the system. Starts light, reads the
// stored choice in a later turn, and stores every change under `app_theme_mode`.
class ThemeModeNotifier final : public platform::Notifier<ThemeMode> {
public:
    static constexpr const char* kPreferenceKey = "app_theme_mode";

    explicit ThemeModeNotifier(platform::PreferencesStore& preferences, QObject* parent = nullptr);

    // Sets the mode at once, then stores it; a failing store is logged and the mode stays.
    void setTheme(ThemeMode mode);
    // Reads the stored choice now instead of in the later turn; once only. The frame calls it
    // before it builds its pages, so that they are built in the chosen look from the start.
    void loadStoredModeNow();

private:
    void loadStoredMode();

    platform::PreferencesStore& m_preferences;
    // A choice made before the stored one was read wins over it.
    bool m_chosenBeforeLoad = false;
    bool m_loaded = false;
};

inline const platform::Provider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<ThemeModeNotifier>(
            container.read(platform::preferencesStoreProvider));
    }};

} // namespace mirt::ui_kit
