#pragma once

#include <QWidget>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::settings {

class SettingsHomeListBody;

// The routed settings home at "/settings": an app bar over the scrolling home list. Reports
// "settings_open" once after its first frame.
class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kOpenEvent = "settings_open";

    explicit SettingsScreen(platform::ProviderContainer& container, QWidget* parent = nullptr);

    [[nodiscard]] SettingsHomeListBody* list() const { return m_list; }

private:
    SettingsHomeListBody* m_list = nullptr;
};

} // namespace mirt::settings
