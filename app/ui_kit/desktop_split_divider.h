#pragma once

#include "ui_kit/desktop_split_view_theme.h"

#include <QWidget>

namespace mirt::ui_kit {

// One divider of a horizontal split view: a vertical line `thickness` wide whose grab zones
// lie over the neighbouring areas, so the areas keep their exact widths. The split view
// places it with placeAt() and moves its areas on dragMoved.
class DesktopSplitDivider final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopSplitDivider(QWidget* parent = nullptr);

    void setTheme(const DesktopSplitViewTheme& theme);
    [[nodiscard]] const DesktopSplitViewTheme& theme() const { return m_theme; }
    // Puts the line's left edge at `lineX` of the parent, over `height` pixels from `top`.
    void placeAt(double lineX, int top, int height);
    [[nodiscard]] bool isHighlighted() const { return m_hovered || m_dragging; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }

signals:
    void dragStarted();
    // Horizontal travel since the drag started, in pixels.
    void dragMoved(double dx);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DesktopSplitViewTheme m_theme;
    bool m_hovered = false;
    bool m_dragging = false;
    double m_pressX = 0;
};

} // namespace mirt::ui_kit
