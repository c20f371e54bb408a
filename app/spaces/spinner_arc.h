#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace mirt::spaces {

// A small indeterminate progress ring: an arc turning once a second. Painted by list
// delegates through paint() and shown alone as this widget.
class SpinnerArc final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;

    // `diameter` and `stroke` in logical pixels; an invalid colour means the theme's primary.
    explicit SpinnerArc(int diameter, double stroke, QWidget* parent = nullptr);

    // The ring inside `rect` at the wall-clock phase, so every spinner turns together.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, double stroke);

    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    double m_stroke;
    QTimer m_timer;
};

} // namespace mirt::spaces
