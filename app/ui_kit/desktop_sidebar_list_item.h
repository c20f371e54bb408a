#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace mirt::ui_kit {

// One row of the navigation sidebar: its content on a rounded surface that is tinted while
// selected, hovered or pressed; a click reports `tapped`.
class DesktopSidebarListItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColorAnimationMs = 200;

    // Takes ownership of `row`.
    DesktopSidebarListItem(QWidget* row, bool selected, QMarginsF insets, QMarginsF margin,
                           double borderRadius = 8, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QWidget* row() const { return m_row; }
    // The colour the surface is heading to for the current state.
    [[nodiscard]] QColor targetColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QRectF surfaceRect() const;
    void refreshColor();

    QPointer<QWidget> m_row;
    bool m_selected;
    QMarginsF m_insets;
    QMarginsF m_margin;
    double m_radius;
    bool m_hovered = false;
    bool m_pressed = false;
    QColor m_color = Qt::transparent;
    QVariantAnimation* m_animation;
};

} // namespace mirt::ui_kit
