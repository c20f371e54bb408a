#include "ui_kit/app_progress_ring.h"

#include "ui_kit/app_theme_notifier.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirt::ui_kit {

namespace {

constexpr int kTurnMs = 1000;
constexpr int kArcSpanDegrees = 270;

} // namespace

AppProgressRing::AppProgressRing(int size, double stroke, QWidget* parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("AppProgressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(kTurnMs);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void AppProgressRing::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void AppProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.isValid() ? m_color : AppThemeNotifier::of(this).scheme.primary;
    painter.setPen(QPen(color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const double inset = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.drawArc(box, int(-m_angle * 16), kArcSpanDegrees * 16);
}

void AppProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void AppProgressRing::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace mirt::ui_kit
