#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTouchEvent;

namespace mirt::engine {

// One touch selection handle: a drop hanging below a selection end (left for the start of a
// range, right for its end, centred under a caret). The widget is the handle's touch target,
// 48 x 48 around the drop; it fades in and out over 150 ms. A finger that stays within the
// drag distance taps it; one that moves further drags it, from where it went down. Points
// are global coordinates.
class CodeSelectionHandle final : public QWidget {
public:
    enum class Type { left, right, collapsed };

    static constexpr int kTargetSize = 48;
    static constexpr int kFadeMs = 150;
    static constexpr double kRadius = 10;

    struct Callbacks {
        std::function<void()> tap;
        std::function<void(QPointF)> dragStart;
        std::function<void(QPointF)> dragUpdate;
        std::function<void(QPointF)> dragEnd;
        std::function<void()> dragCancel;
    };

    CodeSelectionHandle(Type type, Callbacks callbacks, QWidget* parent);

    [[nodiscard]] Type type() const { return m_type; }
    void setColor(const QColor& color);
    // Hangs the drop from `leader`, in the parent's coordinates.
    void setLeader(QPointF leader);
    // Fades in or out; the fade is a QPropertyAnimation that tests step with setCurrentTime.
    void setVisibleAnimated(bool visible);
    [[nodiscard]] bool isShownByFade() const { return m_visible; }
    [[nodiscard]] double opacity() const;
    [[nodiscard]] QPropertyAnimation* fadeAnimation() const { return m_fade; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QPointF dropCentre() const;
    void onTouch(const QTouchEvent& event);

    Type m_type;
    Callbacks m_callbacks;
    QColor m_color = QColor(0x1a, 0x73, 0xe8);
    QGraphicsOpacityEffect* m_effect;
    QPropertyAnimation* m_fade;
    bool m_visible = false;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
};

} // namespace mirt::engine
