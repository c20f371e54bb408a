/*
 * Strokes two tag glyphs with QPainter on a square grid and wraps either one as a QIcon.
 * beginGrid() saves the painter and maps the grid onto the target; the paint functions then draw
 * in grid units and must call restore() themselves.
 */
#include "spaces/tag_icons.h"

#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirt::spaces {

namespace {

// Drawn on a 24-unit grid and scaled to the target square.
constexpr double kTagGrid = 24;

void beginGrid(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the glyph is centred: a 48 by 24 target gives a square
    // of 24 starting 12 in from the left.
    const double side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kTagGrid, side / kTagGrid);
    painter.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

void drawTagOutline(QPainter& painter, const QColor& color)
{
    // A label turned 45°: square end at the bottom right, point at the top left, with a hole.
    QPainterPath outline;
    outline.moveTo(4, 4);
    outline.lineTo(11.2, 4);
    outline.lineTo(20.2, 13);
    outline.lineTo(13, 20.2);
    outline.lineTo(4, 11.2);
    outline.closeSubpath();
    painter.drawPath(outline);
    // The hole is a solid dot in the same colour. The painter is left without a pen, so a line
    // drawn afterwards must set one.
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(8, 8), 1.5, 1.5);
}

} // namespace

void TagIcons::paintTag(QPainter& painter, const QRectF& rect, const QColor& color)
{
    beginGrid(painter, rect, color);
    drawTagOutline(painter, color);
    painter.restore();
}

void TagIcons::paintTagOff(QPainter& painter, const QRectF& rect, const QColor& color)
{
    beginGrid(painter, rect, color);
    drawTagOutline(painter, color);
    painter.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 3), QPointF(21, 21));
    painter.restore();
}

QIcon TagIcons::icon(bool crossedOut, const QColor& color, int size)
{
    // The lambda draws with the ink it is handed, not with the colour given to icon().
    return ui_kit::AppIcons::themed(
        [crossedOut](QPainter& painter, const QRectF& box, const QColor& ink) {
            if (crossedOut)
                paintTagOff(painter, box, ink);
            else
                paintTag(painter, box, ink);
        },
        color, size);
}

} // namespace mirt::spaces
