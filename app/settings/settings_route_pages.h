#pragma once

#include <QString>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::settings {

// The pages of the settings routes, by route name ("settings", "languageSettings", …).
class SettingsRoutePages final {
public:
    [[nodiscard]] static QWidget* build(platform::ProviderContainer& container,
                                        const QString& routeName);
    // A settings page's title ("Settings", "Language", …) in the interface language.
    [[nodiscard]] static QString title(const QString& page);
    // The page inside the modal or as a route by its short name ("language", "deploy").
    [[nodiscard]] static QWidget* buildPage(platform::ProviderContainer& container,
                                            const QString& page, bool isInSettingsModal);
};

} // namespace mirt::settings
