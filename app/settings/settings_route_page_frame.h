#pragma once

#include <QWidget>
#include <functional>

namespace mirt::ui_kit {
class RoutePageAppBar;
}

namespace mirt::settings {

// A settings page shown as a route: the routed-page app bar with its title and a back button
// over the page, which scrolls. Escape goes back as the arrow does; the page takes the keyboard
// when it shows and nothing else has it, so that Escape reaches it.
class SettingsRoutePageFrame final : public QWidget {
    Q_OBJECT
public:
    SettingsRoutePageFrame(const QString& title, QWidget* body, std::function<void()> onBack,
                           QWidget* parent = nullptr);

    [[nodiscard]] QWidget* body() const { return m_body; }
    // The title in the language in effect, again after each switch (made on this very page).
    void followLanguage(std::function<QString()> title);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ui_kit::RoutePageAppBar* m_bar = nullptr;
    QWidget* m_body;
    std::function<void()> m_onBack;
};

} // namespace mirt::settings
