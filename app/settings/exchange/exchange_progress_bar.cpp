/*
 * Paints a segment that sweeps across a faint track for as long as the widget is visible. Show and
 * hide events start and stop an endless animation, whose value becomes m_phase and triggers a
 * repaint.
 */
#include "settings/exchange/exchange_progress_bar.h"

#include "ui_kit/app_theme_notifier.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirt::settings {

ExchangeProgressBar::ExchangeProgressBar(QWidget* parent)
    : QWidget(parent), m_sweep(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ExchangeProgressBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1400);
    // A negative count repeats the sweep until hideEvent stops it.
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toDouble();
        update();
    });
}

void ExchangeProgressBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_sweep->start();
}

void ExchangeProgressBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_sweep->stop();
}

void ExchangeProgressBar::paintEvent(QPaintEvent*)
{
    const QColor primary = ui_kit::AppThemeNotifier::of(this).scheme.primary;
    QPainter painter(this);
    QColor track = primary;
    track.setAlphaF(0.18f);
    painter.fillRect(rect(), track);
    // A segment of 40 % of the width entering on the left and leaving on the right.
    const double segment = width() * 0.4;
    // The travel is the width plus one segment, so both ends lie out of sight and the restart is
    // not seen. At width 500 the segment is 200 and left runs from -200 through 150 at half phase
    // to 500.
    const double left = -segment + m_phase * (width() + segment);
    painter.fillRect(QRectF(left, 0, segment, height()), primary);
}

} // namespace mirt::settings
