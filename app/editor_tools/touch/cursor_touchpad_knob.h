#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

namespace mirt::editor_tools {

// The cursor pad's 80 × 80 knob with an I-beam. A finger on it locks the panel's tab swiping;
// a drag becomes start, move and end calls (global positions); a touch that never moved only
// releases the lock. The mouse drives it the same way.
class CursorTouchpadKnob final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 80;
    static constexpr double kDragSlop = 2;

    struct Callbacks {
        std::function<void(bool)> setLocked;
        std::function<void(QPointF)> onDragStart;
        std::function<void(QPointF)> onDragUpdate;
        // Ended or cancelled: the drag is committed.
        std::function<void()> onDragEnd;
    };

    explicit CursorTouchpadKnob(Callbacks callbacks, QWidget* parent = nullptr);

    void setSelectionMode(bool on);
    [[nodiscard]] bool isDragging() const { return m_dragging; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void begin(QPointF global);
    void move(QPointF global);
    void finish();

    Callbacks m_callbacks;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_selectionMode = false;
    QPointF m_pressAt;
};

} // namespace mirt::editor_tools
