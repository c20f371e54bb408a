/*
 * Frames the selector content as a rounded card with a shadow and closes its route once. The
 * content's close callback and the Escape key caught by an application-wide event filter both end
 * in dismiss, which passes the reason for restoring focus on to the route. The filter is installed
 * as the last step of construction and removed by dismiss, or by the destructor if the card goes
 * away another way.
 */
#include "spaces/space_selector_overlay_panel.h"

#include "spaces/space_selector_content.h"
#include "ui_kit/app_theme_notifier.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirt::spaces {

SpaceSelectorOverlayPanel::SpaceSelectorOverlayPanel(platform::ProviderContainer& container,
                                                     ui_kit::DesktopOverlayRoute route,
                                                     QWidget* parent)
    : QWidget(parent), m_route(std::move(route))
{
    setObjectName(QStringLiteral("SpaceSelectorOverlayPanel"));
    // The corners outside the rounded path are not painted, so no background may be filled in
    // behind them.
    setAttribute(Qt::WA_NoSystemBackground);
    SpaceSelectorContent::Options options;
    options.profile = ui_kit::PickerInteractionProfile::desktopOverlay;
    options.showCloseButton = true;
    options.onClose = [this](ui_kit::DesktopOverlayFocusRestoreReason reason) { dismiss(reason); };
    m_content = new SpaceSelectorContent(container, std::move(options));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor shadowColor(Qt::black);
    shadowColor.setAlphaF(float(kShadowOpacity));
    shadow->setColor(shadowColor);
    // An elevation of 6 gives a blur radius of 18 and a downward offset of 3.
    shadow->setBlurRadius(kElevation * 3);
    shadow->setOffset(0, kElevation / 2);
    setGraphicsEffect(shadow);
    qApp->installEventFilter(this);
}

SpaceSelectorOverlayPanel::~SpaceSelectorOverlayPanel()
{
    // The application object can already be gone at shutdown, and qApp is null then.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void SpaceSelectorOverlayPanel::dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason)
{
    if (m_dismissed)
        return;
    // Set before the route closes, so a second request arriving during the close returns at the
    // check above.
    m_dismissed = true;
    qApp->removeEventFilter(this);
    // The route may have been closed from elsewhere; then only the filter needed removing.
    if (m_route.isOpen())
        m_route.close(reason);
}

bool SpaceSelectorOverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Key events pass the filter once per receiver on their way up; the first is enough.
    if (event->type() == QEvent::KeyPress && !m_dismissed && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss(ui_kit::DesktopOverlayFocusRestoreReason::escape);
            // Consumes the key, so the focused widget does not react to the same Escape.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpaceSelectorOverlayPanel::paintEvent(QPaintEvent*)
{
    const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel of inset puts the 1 px outline wholly inside the widget; fill and outline share
    // the path.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, scheme.surface);
    // A faint outline keeps the card apart from a dark scrim.
    QColor border = scheme.outlineVariant;
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void SpaceSelectorOverlayPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list and the bar stay inside the rounded corners.
    QPainterPath path;
    // The mask is in the content's own coordinates. The layout has no margins, so the content's
    // corners coincide with the card's.
    path.addRoundedRect(QRectF(m_content->rect()), kRadius, kRadius);
    m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace mirt::spaces
