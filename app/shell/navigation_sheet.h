#pragma once

#include "ui_kit/horizontal_drag_tracker.h"
#include "ui_kit/modal_overlay.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace mirt::ui_kit {
class ModalCompletion;
} // namespace mirt::ui_kit

namespace mirt::shell {

// The navigation sidebar as a modal side sheet at the left edge of a wide window that has no
// room for the inline panel: full height, the window width less 32 (at most 380), rounded on
// its two outer corners. It slides in over 300 ms and out over 250 ms; a tap outside it, or a
// drag or fling towards the left edge, closes it.
class NavigationSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;
    static constexpr int kWindowGap = 32;
    static constexpr int kEnterMs = 300;
    static constexpr int kExitMs = 250;
    static constexpr int kCornerRadius = 16;
    static constexpr double kFlingVelocity = 365;
    static constexpr double kCloseThreshold = 0.5;
    static constexpr double kBarrierOpacity = 0.32;

    // Takes ownership of `content`, which fills the sheet.
    explicit NavigationSheet(QWidget* content, QWidget* parent = nullptr);

    // min(max(window width − 32, 0), 380).
    [[nodiscard]] static int sheetWidth(int windowWidth);
    // The sheet's opacity and its offset (0 in place, 1 a whole width to the left) at route
    // animation value `t`, opening or closing.
    [[nodiscard]] static double opacityAt(double t, bool closing);
    [[nodiscard]] static double offsetAt(double t, bool closing);

    // Shows the sheet over the window of `context` and completes once it has gone.
    QCoro::Task<void> present(QWidget* context);
    // Slides the sheet out; the presentation then completes. Later calls do nothing.
    void requestClose();
    // Jumps to the end of a running slide (tests and screenshots).
    void finishAnimation();
    [[nodiscard]] bool isClosing() const { return m_closing; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] ui_kit::ModalOverlay* overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRouteValue(double t);
    void applyTheme();

    QPointer<QWidget> m_content;
    QPointer<ui_kit::ModalOverlay> m_overlay;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QVariantAnimation* m_animation = nullptr;
    ui_kit::ModalCompletion* m_completion = nullptr;
    ui_kit::HorizontalDragTracker m_tracker{10};
    QColor m_background;
    QColor m_scrim = Qt::black;
    double m_t = 0;
    double m_dragOffset = 0;
    double m_pressX = 0;
    bool m_closing = false;
};

} // namespace mirt::shell
