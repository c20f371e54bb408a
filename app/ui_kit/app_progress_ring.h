#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace mirt::ui_kit {

// An indeterminate progress ring: a turning arc of `stroke` width in a square of `size`.
// Without a colour of its own it draws in the theme's primary colour.
class AppProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit AppProgressRing(int size, double stroke = 2, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    [[nodiscard]] int ringSize() const { return m_size; }
    [[nodiscard]] double stroke() const { return m_stroke; }

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

    // The ring inside `rect` at the wall-clock phase, for list delegates that paint a ring
    // without a widget; every ring turns together.
    static void paintRing(QPainter& painter, const QRectF& rect, const QColor& color,
                          double stroke);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    double m_stroke;
    QColor m_color;
    double m_angle = 0;
    QVariantAnimation* m_spin;
};

} // namespace mirt::ui_kit
