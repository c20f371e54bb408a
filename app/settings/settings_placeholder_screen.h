#pragma once

#include <QWidget>
#include <functional>

namespace mirt::settings {

// A settings page whose feature is not built yet (font, export, import, deploy targets): its
// title and a line saying that it is not available, so that no page is a dead end.
class SettingsPlaceholderScreen final : public QWidget {
    Q_OBJECT
public:
    // As a routed page (`onBack` set) it has its own app bar.
    SettingsPlaceholderScreen(const QString& title, bool isInSettingsModal,
                              std::function<void()> onBack = {}, QWidget* parent = nullptr);
};

} // namespace mirt::settings
