#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QTimer>
#include <functional>

namespace mirt::ui_kit {

// The 220 ms slide of a side panel: a value running linearly in time from 0 (closed) to 1
// (open) and back, which the owner reads on each tick and maps through curve() to a width.
// Time comes from a monotonic clock that tests replace; each frame tick reads it, so a test
// sets the clock and calls advance() to see any moment of the slide.
class DesktopPanelSlide final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 220;
    // About one display frame.
    static constexpr int kTickMs = 16;

    enum class Status {
        dismissed, // at 0
        forward,   // running towards 1
        reverse,   // running towards 0
        completed, // at 1
    };
    Q_ENUM(Status)

    // Milliseconds from any fixed origin; never goes back.
    using MonotonicClock = std::function<qint64()>;

    explicit DesktopPanelSlide(QObject* parent = nullptr);

    // The ease-out cubic Bézier (0.215, 0.61, 0.355, 1.0) at `t` in 0..1.
    [[nodiscard]] static double curve(double t);

    // Replaces the clock (tests); an empty one restores the steady clock.
    void setClock(MonotonicClock clock);

    // Runs from the current value to 1 / to 0, taking the part of 220 ms that is left.
    void forward();
    void reverse();
    // Jumps to 0 without animating or telling ticked; reports dismissed when it was elsewhere.
    void reset();
    // Reads the clock and moves the value; the frame timer calls it while running.
    void advance();

    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double curvedValue() const { return curve(m_value); }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isAnimating() const { return m_status == Status::forward || m_status == Status::reverse; }

signals:
    // The value moved (linear, 0..1).
    void ticked(double value);
    void statusChanged(mirt::ui_kit::DesktopPanelSlide::Status status);

private:
    void run(Status direction);
    void setStatus(Status status);
    [[nodiscard]] qint64 now() const;

    MonotonicClock m_clock;
    QTimer m_frameTimer;
    double m_value = 0;
    double m_startValue = 0;
    qint64 m_startMs = 0;
    Status m_status = Status::dismissed;
};

} // namespace mirt::ui_kit
