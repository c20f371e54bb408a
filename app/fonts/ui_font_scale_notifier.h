#pragma once

#include "fonts/ui_font_scale.h"
#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

namespace mirt::fonts {

// The interface text size (12–20, default 14), kept in `app_ui_font_scale_preset`.
class UiFontScaleNotifier final : public platform::Notifier<int> {
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_ui_font_scale_preset");

    // Starts at the default and reads the stored size in a later turn.
    explicit UiFontScaleNotifier(platform::PreferencesStore& preferences, QObject* parent = nullptr);

    // Clamped, effective at once, then stored as decimal text.
    void setFontSize(int size);

    // The interface scale factor the frame's theme uses for the current size.
    [[nodiscard]] double scaleFactor() const { return UiFontScale::resolveUserScale(state()); }

private:
    void loadSize();

    platform::PreferencesStore& m_preferences;
    bool m_loaded = false;
};

inline const platform::Provider<UiFontScaleNotifier> uiFontScaleProvider{
    "uiFontScaleProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<UiFontScaleNotifier>(container.read(platform::preferencesStoreProvider));
    }};

} // namespace mirt::fonts
