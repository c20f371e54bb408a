#pragma once

#include "shell/home_narrow_app_bar_model.h"
#include "ui_kit/route_page_app_bar.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The narrow home screen's bar: the selection bar while selection mode is on, the publish
// bar on the publish tab (none while its site preview fills the page), else the filter bar
// with the menu button, the filter title that opens the space and tag selector, and "New
// Note" outside the trash. It follows the holders it reads.
class HomeNarrowAppBar final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openDrawer;
        std::function<void()> newNote;
        std::function<void()> newPublishSite;
        std::function<void()> openSelector;
    };

    HomeNarrowAppBar(platform::ProviderContainer& container, Actions actions,
                     QWidget* parent = nullptr);

    [[nodiscard]] const HomeNarrowAppBarModel& model() const { return m_model; }
    [[nodiscard]] ui_kit::RoutePageAppBar* bar() const { return m_bar; }
    // Reads the holders again and rebuilds the bar when what it shows changed.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] HomeNarrowAppBarModel currentModel() const;
    void rebuild();
    [[nodiscard]] QWidget* buildFilterLeading();

    platform::ProviderContainer& m_container;
    Actions m_actions;
    HomeNarrowAppBarModel m_model;
    bool m_built = false;
    QVBoxLayout* m_column;
    QPointer<ui_kit::RoutePageAppBar> m_bar;
};

} // namespace mirt::shell
