#pragma once

#include <QWidget>
#include <functional>

namespace mirt::settings {

// A settings page shown as a route: the routed-page app bar with its title and a back button
// over the page, which scrolls.
class SettingsRoutePageFrame final : public QWidget {
    Q_OBJECT
public:
    SettingsRoutePageFrame(const QString& title, QWidget* body, std::function<void()> onBack,
                           QWidget* parent = nullptr);

    [[nodiscard]] QWidget* body() const { return m_body; }

private:
    QWidget* m_body;
};

} // namespace mirt::settings
