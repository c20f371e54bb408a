#pragma once

#include "ui_kit/theme_mode_notifier.h"

#include <QWidget>

class QButtonGroup;
class QLabel;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::settings {

// The appearance: light, dark or following the system. As a routed page it has its own app
// bar and a heading; inside the settings modal it is the choice alone.
class ThemeSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    ThemeSettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                        QWidget* parent = nullptr);

    // The modes of the three choices, in order.
    [[nodiscard]] static QList<ui_kit::ThemeMode> choiceModes();

    [[nodiscard]] QButtonGroup* choices() const { return m_choices; }
    [[nodiscard]] QLabel* heading() const { return m_heading; }

private:
    void selectCurrent();

    ui_kit::ThemeModeNotifier& m_themeMode;
    QButtonGroup* m_choices = nullptr;
    QLabel* m_heading = nullptr;
};

} // namespace mirt::settings
