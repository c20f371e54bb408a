/*
 * Paints an SVG as a one-colour shape. Each paint renders the document into a transparent image,
 * floods the covered pixels with effectiveColor and draws the result centred. Since the colour is
 * looked up while painting, setColor needs only a repaint.
 */
#include "ui_kit/settings/settings_list_tile_leading_icon.h"

#include "ui_kit/app_theme_notifier.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace mirt::ui_kit {

namespace {

int leadingIconSize(const QWidget* context)
{
    const double icon = AppThemeNotifier::of(context).controls.iconSize;
    // A size of zero or less in the theme falls back to 24 pixels.
    return icon > 0 ? int(std::lround(icon)) : 24;
}

} // namespace

SettingsListTileLeadingIcon::SettingsListTileLeadingIcon(QString svg, std::optional<QColor> color,
                                                         QWidget* parent)
    : QWidget(parent), m_svg(std::move(svg)), m_color(std::move(color))
{
    setObjectName(QStringLiteral("SettingsListTileLeadingIcon"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsListTileLeadingIcon::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

QColor SettingsListTileLeadingIcon::effectiveColor() const
{
    if (m_color)
        return *m_color;
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

QSize SettingsListTileLeadingIcon::sizeHint() const
{
    const int size = leadingIconSize(this);
    return {size, size};
}

void SettingsListTileLeadingIcon::paintEvent(QPaintEvent*)
{
    const int size = std::min(width(), height());
    if (size <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The image is allocated in device pixels but drawn in logical ones: size 24 at ratio 2 gives
    // 48 × 48 pixels, which keeps edges sharp.
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The artwork gives the shape; the row decides the colour.
        QPainter shape(&image);
        QSvgRenderer renderer(m_svg.toUtf8());
        renderer.render(&shape, QRectF(0, 0, size, size));
        // SourceIn keeps the alpha already in the image and replaces the colour, so soft edges
        // stay soft and empty areas stay transparent.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(QRectF(0, 0, size, size), effectiveColor());
    }
    QPainter painter(this);
    painter.drawImage(QPointF((width() - size) / 2.0, (height() - size) / 2.0), image);
}

} // namespace mirt::ui_kit
