/*
 * Draws the publishing icons as vector strokes. The pixmap path picks a shape by kind and runs it
 * on the painter that the shared canvas has prepared, so the coordinates below are grid units from
 * 0 to 24 with y pointing down. The icon path wraps that same drawing in a callback, which lets
 * the themed icon helper ask for it with its own colour, side and ratio.
 */
#include "publish/publish_icons.h"

#include "publish/publish_icon_canvas.h"
#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace mirt::publish {

namespace {

// Uses whatever pen and brush are current, so the caller decides the look. With the 2-unit pen and
// no brush, a radius of 1.1 inks from 0.1 to 2.1 units and reads as a solid dot.
void strokePublishDot(QPainter& painter, const QPointF& centre, double radius)
{
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

QPixmap PublishIcons::pixmap(Kind kind, const QColor& color, int size, qreal ratio)
{
    // Capturing by reference is enough here, because paint() calls the lambda before it returns. A
    // kind without a case would leave the pixmap transparent.
    return PublishIconCanvas::paint(color, size, ratio, [&](QPainter& painter) {
        switch (kind) {
        case Kind::openInNew:
            // A box open at its top right, an arrow leaving through the gap.
            painter.drawPolyline(QPolygonF({QPointF(10.5, 5), QPointF(5, 5), QPointF(5, 19),
                                            QPointF(19, 19), QPointF(19, 13.5)}));
            painter.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(19, 5), QPointF(19, 10)}));
            // The line starts at the arrow head's corner (19, 5) and runs down at 45 degrees into
            // the box.
            painter.drawLine(QPointF(19, 5), QPointF(11, 13));
            break;
        case Kind::palette: {
            // A round board with a thumb notch at its lower right and three paint dots.
            QPainterPath board;
            // The path ends where it starts, at (12, 3.5), so the outline closes without
            // closeSubpath().
            board.moveTo(12, 3.5);
            board.cubicTo(16.9, 3.5, 20.5, 7, 20.5, 11);
            board.cubicTo(20.5, 13.5, 18.6, 14.5, 16.8, 14.5);
            board.cubicTo(14.8, 14.5, 14, 15.6, 14.4, 17);
            board.cubicTo(14.9, 18.8, 13.8, 20.5, 12, 20.5);
            board.cubicTo(7.3, 20.5, 3.5, 16.7, 3.5, 12);
            board.cubicTo(3.5, 7.3, 7.3, 3.5, 12, 3.5);
            painter.drawPath(board);
            strokePublishDot(painter, QPointF(8, 11), 1.1);
            strokePublishDot(painter, QPointF(10.5, 7.5), 1.1);
            strokePublishDot(painter, QPointF(15, 8), 1.1);
            break;
        }
        case Kind::home:
            // A roof over a house with a door gap.
            painter.drawPolyline(
                QPolygonF({QPointF(3.5, 11.5), QPointF(12, 4), QPointF(20.5, 11.5)}));
            // The walls start at y 9.5 while the roof line passes x 6 at about y 9.3, so the
            // strokes overlap and leave no gap.
            painter.drawPolyline(
                QPolygonF({QPointF(6, 9.5), QPointF(6, 20), QPointF(10, 20), QPointF(10, 14.5),
                           QPointF(14, 14.5), QPointF(14, 20), QPointF(18, 20), QPointF(18, 9.5)}));
            break;
        case Kind::sweep:
            // A broom: a slanted handle and a fanned head.
            painter.drawLine(QPointF(19.5, 4), QPointF(12.5, 12));
            painter.drawPolygon(QPolygonF({QPointF(10, 10.5), QPointF(14.5, 14.5), QPointF(11, 20),
                                           QPointF(4, 20), QPointF(4.5, 15)}));
            // A single bristle line, rising from the bottom edge of the head at y 20.
            painter.drawLine(QPointF(8, 20), QPointF(9.5, 16.5));
            break;
        case Kind::download:
            // The shaft stops at (12, 15), which is also the tip of the arrow head below it.
            painter.drawLine(QPointF(12, 4), QPointF(12, 15));
            painter.drawPolyline(
                QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
            painter.drawPolyline(
                QPolygonF({QPointF(5, 16), QPointF(5, 20), QPointF(19, 20), QPointF(19, 16)}));
            break;
        case Kind::cloudUpload: {
            QPainterPath cloud;
            // The outline runs clockwise from (7, 18.5) to (17.8, 18.5) and is left open along the
            // bottom, where the arrow's shaft comes through.
            cloud.moveTo(7, 18.5);
            cloud.cubicTo(4.5, 18.5, 3, 16.8, 3, 14.7);
            cloud.cubicTo(3, 12.6, 4.6, 11, 6.6, 11);
            cloud.cubicTo(7.2, 7.6, 9.6, 5.5, 12.5, 5.5);
            cloud.cubicTo(15.8, 5.5, 18.2, 8, 18.4, 11.1);
            cloud.cubicTo(20.2, 11.4, 21.5, 12.9, 21.5, 14.8);
            cloud.cubicTo(21.5, 16.9, 19.9, 18.5, 17.8, 18.5);
            painter.drawPath(cloud);
            painter.drawLine(QPointF(12.2, 20), QPointF(12.2, 11.5));
            painter.drawPolyline(
                QPolygonF({QPointF(9.2, 14.3), QPointF(12.2, 11.3), QPointF(15.2, 14.3)}));
            break;
        }
        case Kind::document:
            painter.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(14, 3.5), QPointF(18.5, 8),
                                           QPointF(18.5, 20.5), QPointF(6, 20.5)}));
            painter.drawLine(QPointF(9, 12), QPointF(15.5, 12));
            painter.drawLine(QPointF(9, 15.5), QPointF(15.5, 15.5));
            break;
        case Kind::moreVert:
            // This kind is filled instead of stroked: with the pen off, the radius of 1.8 is the
            // exact size of the dot. The painter belongs to one paint() call, so nothing has to be
            // restored.
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            strokePublishDot(painter, QPointF(12, 5.5), 1.8);
            strokePublishDot(painter, QPointF(12, 12), 1.8);
            strokePublishDot(painter, QPointF(12, 18.5), 1.8);
            break;
        }
    });
}

QIcon PublishIcons::icon(Kind kind, const QColor& color, int size)
{
    // The kind is captured by value, so the callback does not depend on this call's arguments
    // staying alive.
    return ui_kit::AppIcons::themedPixmaps(
        [kind](const QColor& ink, int side, qreal ratio) { return pixmap(kind, ink, side, ratio); },
        color, size);
}

} // namespace mirt::publish
