/*
 * Draws the note list's action glyphs as vector paths. paint() maps a 24-unit grid onto the target
 * rectangle, sets a shared outline pen and then draws the chosen shape, which may switch on a fill
 * or replace the pen. icon() hands the same routine to the shared icon factory, so painted and
 * button glyphs match.
 */
#include "notes/note_list_action_icons.h"

#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirt::notes {

namespace {

// Drawn on a 24-unit grid, like the shared icons.
constexpr double kActionIconGrid = 24;

// Head and body only; paint() adds the needle from (12, 14), the middle of the base line.
QPainterPath pinShape()
{
    QPainterPath pin;
    pin.moveTo(8, 3.5);
    pin.lineTo(16, 3.5);
    pin.lineTo(15, 5);
    pin.lineTo(15, 10);
    pin.lineTo(18, 14);
    pin.lineTo(6, 14);
    pin.lineTo(9, 10);
    pin.lineTo(9, 5);
    pin.closeSubpath();
    return pin;
}

} // namespace

void NoteListActionIcons::paint(QPainter& painter, NoteListActionIcon icon, const QRectF& rect,
                                const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the drawing is centred: a 48 × 24 rectangle gives scale
    // 1 and a left margin of 12. The pen scales too, so in a 48-pixel square its 1.8 units become
    // 3.6 pixels.
    const double side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kActionIconGrid, side / kActionIconGrid);
    const QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (icon) {
    case NoteListActionIcon::pinOutline:
    case NoteListActionIcon::pinFilled:
    case NoteListActionIcon::pinOff:
        if (icon == NoteListActionIcon::pinFilled) {
            painter.setBrush(color);
        }
        painter.drawPath(pinShape());
        painter.drawLine(QPointF(12, 14), QPointF(12, 20.5));
        if (icon == NoteListActionIcon::pinOff) {
            painter.drawLine(QPointF(4, 4), QPointF(20, 20));
        }
        break;
    case NoteListActionIcon::restore: {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 160);
        // Qt counts angles counter-clockwise, so the sweep of -300 runs clockwise from 160° to
        // -140° and leaves a gap of 60° on the left, by the arrow head.
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 160, -300);
        painter.drawPath(arc);
        painter.drawPolyline(
            QPolygonF({QPointF(2.5, 8.5), QPointF(5.2, 12.2), QPointF(8.6, 9.4)}));
        painter.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        break;
    }
    case NoteListActionIcon::edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        painter.drawPath(pencil);
        painter.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case NoteListActionIcon::checkBoxEmpty:
        painter.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2.5, 2.5);
        break;
    case NoteListActionIcon::checkBoxTicked: {
        QPainterPath box;
        box.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        painter.fillPath(box, color);
        // Clear mode turns the stroked pixels transparent, so the tick is cut out of the box and
        // the pen's black never shows. restore() below ends the mode.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(
            QPolygonF({QPointF(7.5, 12.2), QPointF(10.6, 15.3), QPointF(16.8, 9)}));
        break;
    }
    }
    painter.restore();
}

QIcon NoteListActionIcons::icon(NoteListActionIcon icon, const QColor& color, int size)
{
    return ui_kit::AppIcons::themed([icon](QPainter& painter, const QRectF& rect,
                                           const QColor& ink) { paint(painter, icon, rect, ink); },
                                    color, size);
}

} // namespace mirt::notes
