/*
 * Paints the card behind an anchored list and gives it a drop shadow. The constructor puts the
 * child in a layout without margins and attaches the shadow effect. paintEvent reads the theme at
 * each paint, but the effect stores its colour, so changeEvent has to push a new one through
 * refreshShadow.
 */
#include "ui_kit/anchored_overlay_panel_chrome.h"

#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mirt::ui_kit {

AnchoredOverlayPanelChrome::AnchoredOverlayPanelChrome(QWidget* child) : m_child(child)
{
    setObjectName(QStringLiteral("AnchoredOverlayPanelChrome"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(child);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setOffset(0, kShadowOffsetY);
    setGraphicsEffect(shadow);
    refreshShadow();
}

AnchoredOverlayPanelChrome* AnchoredOverlayPanelChrome::wrap(QWidget* child)
{
    return new AnchoredOverlayPanelChrome(child);
}

QPainterPath AnchoredOverlayPanelChrome::shape(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    return path;
}

QColor AnchoredOverlayPanelChrome::borderColor(const AppColorScheme& scheme)
{
    QColor color = scheme.outlineVariant;
    color.setAlphaF(float(kBorderOpacity));
    return color;
}

QColor AnchoredOverlayPanelChrome::shadowColor(const AppColorScheme& scheme)
{
    // A theme without a valid shadow colour falls back to black. The opacity replaces any alpha
    // the colour had.
    QColor color = scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black);
    color.setAlphaF(float(kShadowOpacity));
    return color;
}

void AnchoredOverlayPanelChrome::paintEvent(QPaintEvent*)
{
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline from being cut at the widget's edge: on a panel 200
    // wide the path runs from 0.5 to 199.5.
    const QPainterPath path = shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(path, scheme.surface);
    painter.setPen(QPen(borderColor(scheme), 1));
    painter.drawPath(path);
}

void AnchoredOverlayPanelChrome::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshShadow();
}

void AnchoredOverlayPanelChrome::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panel's padding stay here: they must not reach a modal's barrier below.
    event->accept();
}

void AnchoredOverlayPanelChrome::refreshShadow()
{
    // Looks the effect up each time because the widget owns it and Qt deletes it when another is
    // set; the cast then gives null and nothing happens.
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect()))
        shadow->setColor(shadowColor(AppThemeNotifier::of(this).scheme));
}

} // namespace mirt::ui_kit
