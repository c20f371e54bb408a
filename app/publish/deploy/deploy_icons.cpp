/*
 * Draws the four marks of the deploy pages as vector shapes and hands them out as a single pixmap
 * or a themed icon. icon() gives the shared icon builder a callback into pixmap(), which receives
 * the ink, side and pixel ratio to draw with. The coordinates stay the same for every size; the
 * canvas gets the size and ratio.
 */
#include "publish/deploy/deploy_icons.h"

#include "publish/publish_icon_canvas.h"
#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace mirt::publish {

QPixmap DeployIcons::pixmap(Kind kind, const QColor& color, int size, qreal ratio)
{
    return PublishIconCanvas::paint(color, size, ratio, [&](QPainter& painter) {
        switch (kind) {
        case Kind::history: {
            // A clock face left open at its upper left, where an arrow turns it back.
            QPainterPath arc;
            // Qt counts arc angles counter-clockwise from three o'clock, so the sweep of -320 runs
            // clockwise from 160 to 200 degrees and leaves a 40-degree gap. The arc starts near
            // (4.5, 9.3), close to the arrow's corner.
            arc.arcMoveTo(QRectF(4, 4, 16, 16), 160);
            arc.arcTo(QRectF(4, 4, 16, 16), 160, -320);
            painter.drawPath(arc);
            painter.drawPolyline(
                QPolygonF({QPointF(3, 7.5), QPointF(4.6, 10.6), QPointF(7.6, 9.2)}));
            painter.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
            break;
        }
        case Kind::pauseCircle:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            painter.drawLine(QPointF(10, 9), QPointF(10, 15));
            painter.drawLine(QPointF(14, 9), QPointF(14, 15));
            break;
        case Kind::errorCircle:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            painter.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
            // The ring and the stroke need the pen the painter came with, so it is dropped only
            // now, for the filled dot.
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(12, 16), 1.2, 1.2);
            break;
        case Kind::checkCircleFilled: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(12, 12), 10, 10);
            // The tick is cut out of the disc so it reads on any background.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            // Clear mode erases whatever the stroke covers, so the pen's colour doesn't matter;
            // its width sets the thickness of the tick.
            painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(
                QPolygonF({QPointF(7.5, 12.2), QPointF(10.6, 15.2), QPointF(16.5, 9)}));
            break;
        }
        }
    });
}

QIcon DeployIcons::icon(Kind kind, const QColor& color, int size)
{
    return ui_kit::AppIcons::themedPixmaps(
        [kind](const QColor& ink, int side, qreal ratio) { return pixmap(kind, ink, side, ratio); },
        color, size);
}

} // namespace mirt::publish
