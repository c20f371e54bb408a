/*
 * Draws the log viewer's icons as vector strokes in the requested colour. The icon function wraps
 * the pixmap function in a callback, so one drawing routine serves each colour, side and pixel
 * ratio the icon set asks for. Coordinates are in grid units, and the canvas helper receives the
 * real size and ratio.
 */
#include "publish/logs/publish_log_icons.h"

#include "publish/publish_icon_canvas.h"
#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace mirt::publish {

QPixmap PublishLogIcons::pixmap(Kind kind, const QColor& color, int size, qreal ratio)
{
    // The cases set no pen of their own except for the dots, so strokes rely on the painter as the
    // canvas hands it over.
    return PublishIconCanvas::paint(color, size, ratio, [&](QPainter& painter) {
        switch (kind) {
        case Kind::moreVert:
            // The dots are filled shapes; a pen would add its stroke around the 1.9 radius and
            // make them larger.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (double y : {5.5, 12.0, 18.5})
                painter.drawEllipse(QPointF(12, y), 1.9, 1.9);
            break;
        case Kind::wrapText: {
            // A full line, a line that turns back under itself with an arrow, a short line.
            painter.drawLine(QPointF(4, 6), QPointF(20, 6));
            QPainterPath turn;
            turn.moveTo(4, 12);
            turn.lineTo(17, 12);
            turn.cubicTo(20.5, 12, 20.5, 18, 17, 18);
            turn.lineTo(12, 18);
            painter.drawPath(turn);
            // The arrow tip at x 11.5 lies just past the turned line's end at 12, and the short
            // line stops at 8 to leave a gap before it.
            painter.drawPolyline(
                QPolygonF({QPointF(14, 15.5), QPointF(11.5, 18), QPointF(14, 20.5)}));
            painter.drawLine(QPointF(4, 18), QPointF(8, 18));
            break;
        }
        case Kind::alignBottom:
            painter.drawLine(QPointF(12, 4), QPointF(12, 15));
            painter.drawPolyline(
                QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
            painter.drawLine(QPointF(5, 20), QPointF(19, 20));
            break;
        case Kind::download:
            painter.drawLine(QPointF(12, 4), QPointF(12, 14.5));
            painter.drawPolyline(
                QPolygonF({QPointF(7.5, 10), QPointF(12, 14.5), QPointF(16.5, 10)}));
            // The tray is an open polyline: down the left side, along the bottom and up the right,
            // with no top edge.
            painter.drawPolyline(QPolygonF(
                {QPointF(5, 15.5), QPointF(5, 19.5), QPointF(19, 19.5), QPointF(19, 15.5)}));
            break;
        case Kind::arrowUp:
            painter.drawLine(QPointF(12, 19), QPointF(12, 5));
            painter.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(12, 5), QPointF(18, 11)}));
            break;
        // This is the up arrow mirrored about y 12, so each y becomes 24 minus y: the head's 11
        // turns into 13. Change both together.
        case Kind::arrowDown:
            painter.drawLine(QPointF(12, 5), QPointF(12, 19));
            painter.drawPolyline(QPolygonF({QPointF(6, 13), QPointF(12, 19), QPointF(18, 13)}));
            break;
        case Kind::document:
            // A polyline does not close itself, so the first point is repeated at the end; that
            // last segment, from (18, 7.5) to (14, 3.5), is the cut corner.
            painter.drawPolyline(
                QPolygonF({QPointF(14, 3.5), QPointF(6, 3.5), QPointF(6, 20.5), QPointF(18, 20.5),
                           QPointF(18, 7.5), QPointF(14, 3.5)}));
            painter.drawLine(QPointF(9, 12), QPointF(15, 12));
            painter.drawLine(QPointF(9, 16), QPointF(15, 16));
            break;
        }
    });
}

QIcon PublishLogIcons::icon(Kind kind, const QColor& color, int size)
{
    return ui_kit::AppIcons::themedPixmaps(
        [kind](const QColor& ink, int side, qreal ratio) { return pixmap(kind, ink, side, ratio); },
        color, size);
}

} // namespace mirt::publish
