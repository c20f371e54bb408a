/*
 * Draws a ring of twelve spokes that turns while a timer runs. Each tick advances the shared angle
 * and requests a repaint, and painting starts from that angle; stopping keeps the angle, so a
 * restart resumes there.
 */
#include "loading_spinner.h"

#include <QPainter>

namespace {
constexpr int kStepMs = 16;
constexpr int kStepDegrees = 6;
constexpr int kSpokes = 12;
} // namespace

LoadingSpinner::LoadingSpinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 6 degrees every 16 ms is 60 ticks, about one second a turn.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void LoadingSpinner::startAnimation()
{
    m_timer.start();
}

void LoadingSpinner::stopAnimation()
{
    m_timer.stop();
}

void LoadingSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    const QColor base = palette().color(QPalette::WindowText);
    const qreal radius = qMin(width(), height()) / 2.0;
    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = base;
        // Opacity climbs from about 0.22 to 1.0 clockwise, so the brightest spoke leads.
        spoke.setAlphaF(0.15 + 0.85 * (i + 1) / kSpokes);
        painter.setPen(QPen(spoke, radius / 6.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / kSpokes);
    }
}
