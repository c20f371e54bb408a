/*
 * Renders an icon into a pixmap of physical pixels by handing a prepared painter to a drawing
 * callback, so callers draw in grid units whatever the size and ratio.
 */
#include "publish/publish_icon_canvas.h"

#include <QPainter>

namespace mirt::publish {

QPixmap PublishIconCanvas::paint(const QColor& color, int size, qreal ratio,
                                 const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 24 and ratio 2 the pixmap is 48 pixels wide and one grid unit covers 2 pixels.
    painter.scale(size * ratio / 24.0, size * ratio / 24.0);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    // Set after painting, because QPainter would apply the ratio a second time to a pixmap that
    // already carries it.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace mirt::publish
