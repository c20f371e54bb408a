#pragma once

#include "ui_kit/app_color_scheme.h"

#include <QPainterPath>
#include <QWidget>

namespace mirt::ui_kit {

// The panel around an anchored list: a raised surface-coloured card with 12-pixel corners, a
// thin outline and a soft shadow. Colours follow the window's theme as it changes.
class AnchoredOverlayPanelChrome final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 12;
    static constexpr double kBorderOpacity = 0.55;
    static constexpr double kShadowOpacity = 0.28;
    static constexpr double kShadowBlur = 14;
    static constexpr double kShadowOffsetY = 3;

    // Puts `child` inside a new panel (the panel takes it over).
    [[nodiscard]] static AnchoredOverlayPanelChrome* wrap(QWidget* child);

    // The outline of a panel occupying `rect`.
    [[nodiscard]] static QPainterPath shape(const QRectF& rect);
    [[nodiscard]] static QColor borderColor(const AppColorScheme& scheme);
    [[nodiscard]] static QColor shadowColor(const AppColorScheme& scheme);

    [[nodiscard]] QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    explicit AnchoredOverlayPanelChrome(QWidget* child);
    void refreshShadow();

    QWidget* m_child;
};

} // namespace mirt::ui_kit
