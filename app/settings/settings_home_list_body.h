#pragma once

#include "settings/settings_environment.h"
#include "ui_kit/theme_mode_notifier.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class SettingsListTile;
}

namespace mirt::settings {

class SettingsSubpageNavigation;

// The settings home list: language, theme, font, export, import, deploy targets, the search
// index row, help, contact and the update row, then the footer links. It never navigates by
// itself; the navigation it is handed decides between routes and the modal's pages.
class SettingsHomeListBody final : public QWidget {
    Q_OBJECT
public:
    SettingsHomeListBody(platform::ProviderContainer& container,
                         std::shared_ptr<SettingsSubpageNavigation> navigation,
                         bool isInSettingsModal, QWidget* parent = nullptr);

    // The Language entry's subtitle for a stored tag (none follows the system).
    [[nodiscard]] static QString languageSubtitle(const std::optional<QString>& localeTag);
    [[nodiscard]] static QString themeSubtitle(ui_kit::ThemeMode mode);
    // "<font or Follow system> · <size>".
    [[nodiscard]] static QString fontSubtitle(const std::optional<QString>& fontId, int textSize);

    // The ten entries in order (the search-index and update rows as their inner tiles).
    [[nodiscard]] QList<ui_kit::SettingsListTile*> entries() const { return m_entries; }
    [[nodiscard]] QList<QWidget*> footerLinks() const { return m_footerLinks; }
    [[nodiscard]] bool isInSettingsModal() const { return m_isInSettingsModal; }

    // The Contact entry's tap.
    void contactUs();

private:
    void refreshSubtitles();

    platform::ProviderContainer& m_container;
    std::shared_ptr<SettingsSubpageNavigation> m_navigation;
    SettingsEnvironment m_environment;
    bool m_isInSettingsModal;
    QList<ui_kit::SettingsListTile*> m_entries;
    // Puts the rows' fixed words in the language in effect.
    QList<std::function<void()>> m_wordings;
    QList<QWidget*> m_footerLinks;
};

} // namespace mirt::settings
