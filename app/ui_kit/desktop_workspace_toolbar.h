#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace mirt::ui_kit {

// The bar on top of the editor, preview and site-preview panes: an optional leading button,
// the title taking the remaining width, and the action buttons.
class DesktopWorkspaceToolbar final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of every widget given.
    DesktopWorkspaceToolbar(QWidget* leading, QWidget* title, const QList<QWidget*>& actions,
                            QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirt::ui_kit
