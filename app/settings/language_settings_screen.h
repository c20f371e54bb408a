#pragma once

#include "settings/settings_environment.h"

#include <QWidget>

class QButtonGroup;
class QLabel;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::settings {

// The interface language: follow the system, Simplified Chinese or English. As a routed page
// it has its own app bar, a heading and a note on the menu bar; inside the settings modal it
// is the choice alone.
class LanguageSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    LanguageSettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                           QWidget* parent = nullptr);

    // The stored tags of the three choices, in order (none follows the system).
    [[nodiscard]] static QList<std::optional<QString>> choiceTags();

    [[nodiscard]] QButtonGroup* choices() const { return m_choices; }
    [[nodiscard]] QLabel* heading() const { return m_heading; }
    [[nodiscard]] QLabel* note() const { return m_note; }
    [[nodiscard]] bool isInSettingsModal() const { return m_isInSettingsModal; }

private:
    void selectCurrent();

    SettingsEnvironment m_environment;
    bool m_isInSettingsModal;
    QButtonGroup* m_choices = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace mirt::settings
