/*
 * Places the panel and paints the scrim, shadow and surface behind it, all from one progress
 * value. setProgress() stores the values, moves the panel and asks for a repaint; a resize places
 * it again from the stored values. Painting reads the panel's geometry, so the panel has to be
 * placed first.
 */
#include "ui_kit/horizontal_edge_drawer_layer.h"

#include "ui_kit/horizontal_edge_drawer_metrics.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mirt::ui_kit {

HorizontalEdgeDrawerLayer::HorizontalEdgeDrawerLayer(QWidget* parent)
    : QWidget(parent), m_panel(new QWidget(this))
{
    setObjectName(QStringLiteral("HorizontalEdgeDrawerLayer"));
    // Qt does not fill the background, so the page stays visible through the translucent scrim.
    setAttribute(Qt::WA_NoSystemBackground);
    m_panel->setObjectName(QStringLiteral("HorizontalEdgeDrawerPanel"));
    // Focus moves into the panel only by the user's own choice; closing takes it away again.
    m_panel->setFocusPolicy(Qt::NoFocus);
    hide();
}

void HorizontalEdgeDrawerLayer::setProgress(double progress, double panelWidth)
{
    m_progress = progress;
    m_panelWidth = panelWidth;
    place();
    update();
}

void HorizontalEdgeDrawerLayer::setColors(const QColor& scrim, const QColor& surface,
                                          const QColor& shadow)
{
    m_scrim = scrim;
    m_surface = surface;
    m_shadow = shadow;
    update();
}

void HorizontalEdgeDrawerLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void HorizontalEdgeDrawerLayer::place()
{
    // In a layer 400 wide with a panel of 304, progress 0 puts the left edge at 400, just out of
    // sight, 0.5 at 248 and 1 at 96.
    const double shift = m_panelWidth * (1.0 - m_progress);
    const int left = int(std::lround(width() - m_panelWidth + shift));
    m_panel->setGeometry(left, 0, int(std::lround(m_panelWidth)), height());
}

void HorizontalEdgeDrawerLayer::paintEvent(QPaintEvent*)
{
    if (m_progress <= 0)
        return;
    QPainter painter(this);
    QColor scrim = m_scrim;
    // The colour's own alpha is the value at full progress: 0.54 becomes 0.27 halfway.
    scrim.setAlphaF(float(m_scrim.alphaF() * m_progress));
    painter.fillRect(rect(), scrim);

    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panelRect = m_panel->geometry();
    const double radius = HorizontalEdgeDrawerMetrics::kPanelRadius;
    // Elevation as a soft shadow spilling left of the panel, growing with the progress.
    const double elevation = HorizontalEdgeDrawerMetrics::kPanelElevation * m_progress;
    if (elevation > 0.5) {
        QLinearGradient shade(panelRect.left(), 0, panelRect.left() - elevation, 0);
        QColor peak = m_shadow;
        peak.setAlphaF(0.22f);
        QColor clear = m_shadow;
        clear.setAlphaF(0);
        shade.setColorAt(0, peak);
        shade.setColorAt(1, clear);
        // The fill goes on under the panel by one radius, so the shadow also shows behind the
        // rounded corners; right of its start the gradient keeps the peak colour.
        painter.fillRect(QRectF(panelRect.left() - elevation, 0, elevation + radius, height()),
                         shade);
    }
    // Left corners rounded; the right side runs off the layer's edge.
    QPainterPath surface;
    surface.addRoundedRect(panelRect.adjusted(0, 0, radius, 0), radius, radius);
    painter.fillPath(surface, m_surface);
}

} // namespace mirt::ui_kit
