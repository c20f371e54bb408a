#pragma once

class QWidget;

namespace mirt::ui_kit {

// A page frame that can show a drawer at its start edge (the navigation sidebar on narrow
// windows). Widgets that implement it are found among the ancestors of a page's widgets.
class StartDrawerHost {
public:
    virtual ~StartDrawerHost() = default;

    [[nodiscard]] virtual bool hasStartDrawer() const = 0;
    virtual void closeStartDrawer() = 0;

    // The nearest host among the ancestors of `widget` (the widget itself included).
    [[nodiscard]] static StartDrawerHost* of(QWidget* widget);
};

} // namespace mirt::ui_kit
