#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace mirt::ui_kit {

// An integer setting edited with a slider between a minus and a plus button, the value and
// its unit beside it. The slider follows the pointer at once but hands a value to its owner
// only after `commitDelayMs` without further change, and at once when a drag ends or a button
// is pressed (a delay of 0 hands over every change).
class StepValueSlider final : public QWidget {
    Q_OBJECT
public:
    StepValueSlider(int value, int min, int max, const QString& unitLabel, int commitDelayMs,
                    QWidget* parent = nullptr);

    // The owner's value; shown only while no drag is in progress and no commit is pending.
    void setValue(int value);
    [[nodiscard]] int value() const { return m_value; }
    // The value shown.
    [[nodiscard]] int localValue() const { return m_localValue; }
    [[nodiscard]] bool isCommitPending() const { return m_commitTimer.isActive(); }

    [[nodiscard]] QSlider* slider() const { return m_slider; }
    [[nodiscard]] QToolButton* minusButton() const { return m_minus; }
    [[nodiscard]] QToolButton* plusButton() const { return m_plus; }

    // Width of the value box: wide enough for every value up to `max`, so it never jumps.
    [[nodiscard]] static int valueBoxWidth(int max);

signals:
    // A committed value that differs from the owner's value.
    void changed(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void step(int delta);
    void onSliderMoved(int value);
    void onDragEnded();
    void commit(int value);
    void showLocal(int value);
    void applyLook();

    int m_value;
    int m_min;
    int m_max;
    int m_localValue;
    bool m_dragging = false;
    QTimer m_commitTimer;
    int m_pendingValue = 0;
    QSlider* m_slider;
    QToolButton* m_minus;
    QToolButton* m_plus;
    QLabel* m_valueLabel;
    QLabel* m_unitLabel;
};

} // namespace mirt::ui_kit
