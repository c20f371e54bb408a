/*
 * Draws an SVG icon in one tint and caches the rendered pixmaps for all icons together. The
 * setters only store values and ask for a repaint; paintEvent settles the color and gets its
 * pixmap from render. The static render works without a widget, so other drawing code can share
 * the same cache.
 */
#include "commands/command_icon.h"

#include "ui_kit/app_theme_notifier.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

namespace mirt::commands {

CommandIcon::CommandIcon(QString svg, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_svg(std::move(svg)), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
    // Clicks and hovering pass through to the widget beneath, so the icon does not take them from
    // a surrounding row or button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CommandIcon::setSvg(const QString& svg)
{
    if (svg == m_svg)
        return;
    m_svg = svg;
    update();
}

// Passing none returns the icon to the theme's color.
void CommandIcon::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

QColor CommandIcon::defaultColor(const QWidget* widget)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(widget);
    if (theme.scheme.onSurfaceVariant.isValid())
        return theme.scheme.onSurfaceVariant;
    return theme.scheme.onSurface.isValid() ? theme.scheme.onSurface : QColor(Qt::black);
}

QPixmap CommandIcon::render(const QString& svg, int size, const QColor& color,
                            qreal devicePixelRatio)
{
    if (svg.isEmpty() || size <= 0)
        return {};
    static QCache<QString, QPixmap> cache(512);
    // Size, tint with its alpha and pixel ratio are all part of the key, so a change in one of
    // them leads to a new rendering.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(qHash(svg))
                            .arg(size)
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    if (const QPixmap* hit = cache.object(key))
        return *hit;
    // Opacity stays with the painter, so a translucent tint keeps the drawing's own alpha.
    QColor opaque = color;
    opaque.setAlpha(255);
    QString tinted = svg;
    // Only parts drawn in "currentColor" take the tint; fixed colors in the drawing stay as they
    // are.
    tinted.replace(QStringLiteral("currentColor"), opaque.name(QColor::HexRgb));
    QSvgRenderer renderer(tinted.toUtf8());
    if (!renderer.isValid())
        return {};
    // The pixmap is sized in device pixels: size 16 at a ratio of 1.5 gives 24.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set only after painting, because the painter above works in device pixels; an earlier ratio
    // would scale its coordinates a second time.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this copy and may evict it, so callers receive their own QPixmap value and
    // not a pointer.
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

void CommandIcon::paintEvent(QPaintEvent*)
{
    // Without an explicit color the theme is asked at each paint, so no default is stored that
    // could go stale.
    const QColor color = m_color.value_or(defaultColor(this));
    const QPixmap pixmap = render(m_svg, m_size, color, devicePixelRatioF());
    if (pixmap.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
}

} // namespace mirt::commands
