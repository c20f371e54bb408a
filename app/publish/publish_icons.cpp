#include "publish/publish_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace mirt::publish {

namespace {

void strokePublishDot(QPainter& painter, const QPointF& centre, double radius)
{
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

QPixmap PublishIcons::pixmap(Kind kind, const QColor& color, int size, qreal ratio)
{
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * ratio / 24.0, size * ratio / 24.0);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::openInNew:
        // A box open at its top right, an arrow leaving through the gap.
        painter.drawPolyline(QPolygonF(
            {QPointF(10.5, 5), QPointF(5, 5), QPointF(5, 19), QPointF(19, 19), QPointF(19, 13.5)}));
        painter.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(19, 5), QPointF(19, 10)}));
        painter.drawLine(QPointF(19, 5), QPointF(11, 13));
        break;
    case Kind::palette: {
        // A round board with a thumb notch at its lower right and three paint dots.
        QPainterPath board;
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
    }
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon PublishIcons::icon(Kind kind, const QColor& color, int size)
{
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(kind, color, size, ratio));
    }
    return result;
}

} // namespace mirt::publish
