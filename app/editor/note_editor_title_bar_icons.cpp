/*
 * Builds icons from vector shapes laid out on a 24 by 24 grid, so one set of coordinates serves
 * every size and colour. The icon method hands a paint callback to the shared themed icon helper.
 * That callback maps the grid onto the rectangle it is given, then passes the painter to a single
 * switch that strokes or fills the chosen shape. The shapes change pen, brush and composition mode
 * freely, because the callback saves the painter before and restores it after.
 */
#include "editor/note_editor_title_bar_icons.h"

#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirt::editor {

namespace {

// Draws on a 24 by 24 grid.
void paintTitleBarIcon(QPainter& p, TitleBarIcon icon, const QColor& color)
{
    // Round caps matter beyond looks: drawPoint with this pen leaves a round dot 1.8 units wide,
    // which the warning and error marks use as the foot of their exclamation mark.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case TitleBarIcon::save: {
        QPainterPath body;
        body.moveTo(5, 4);
        body.lineTo(16, 4);
        body.lineTo(20, 8);
        body.lineTo(20, 20);
        body.lineTo(4, 20);
        body.lineTo(4, 5);
        body.closeSubpath();
        p.drawPath(body);
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    }
    case TitleBarIcon::hourglass:
        p.drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
        p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
        // The left and right halves are open lines that meet at (12, 12). With no brush set, only
        // the strokes show.
        p.drawPolyline(QPolygonF({QPointF(7, 4), QPointF(7, 7), QPointF(12, 12), QPointF(7, 17),
                                  QPointF(7, 20)}));
        p.drawPolyline(QPolygonF({QPointF(17, 4), QPointF(17, 7), QPointF(12, 12), QPointF(17, 17),
                                  QPointF(17, 20)}));
        break;
    case TitleBarIcon::more:
        // Without a pen the brush alone decides the size, so each dot has a radius of exactly 1.8
        // instead of growing by half a stroke.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 12), 1.8, 1.8);
        break;
    case TitleBarIcon::warning: {
        QPainterPath tri;
        tri.moveTo(12, 3.5);
        tri.lineTo(21.5, 20);
        tri.lineTo(2.5, 20);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case TitleBarIcon::properties:
    case TitleBarIcon::propertiesFilled:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        // Both variants split the frame at x = 14. The filled panel is 6.5 wide and ends at 20.5,
        // which is the frame's own right edge (3.5 + 17).
        if (icon == TitleBarIcon::propertiesFilled) {
            p.setBrush(color);
            p.drawRect(QRectF(14, 4.5, 6.5, 15));
        } else {
            p.drawLine(QPointF(14, 4.5), QPointF(14, 19.5));
        }
        break;
    case TitleBarIcon::preview:
    case TitleBarIcon::previewFilled: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
        eye.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
        if (icon == TitleBarIcon::previewFilled)
            p.setBrush(color);
        p.drawPath(eye);
        p.setBrush(icon == TitleBarIcon::previewFilled ? Qt::transparent : color);
        if (icon == TitleBarIcon::previewFilled) {
            // Clear mode erases what is already painted, so the pupil becomes a hole in the filled
            // eye. The eye has to be drawn first, and the normal mode is put back afterwards.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        }
        break;
    }
    case TitleBarIcon::commandPalette:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
        p.drawPolyline(QPolygonF({QPointF(7.5, 9.5), QPointF(10.5, 12), QPointF(7.5, 14.5)}));
        p.drawLine(QPointF(12.5, 15), QPointF(16.5, 15));
        break;
    case TitleBarIcon::dropDown:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case TitleBarIcon::noteOutline: {
        QPainterPath page;
        page.moveTo(6, 3.5);
        page.lineTo(14, 3.5);
        page.lineTo(19, 8.5);
        page.lineTo(19, 20.5);
        page.lineTo(6, 20.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
        p.drawLine(QPointF(9, 16), QPointF(16, 16));
        break;
    }
    case TitleBarIcon::errorOutline:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.3));
        break;
    }
}

} // namespace

QIcon NoteEditorTitleBarIcons::icon(TitleBarIcon icon, const QColor& color, int size)
{
    return ui_kit::AppIcons::themed(
        [icon](QPainter& painter, const QRectF& rect, const QColor& ink) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(rect.topLeft());
            // Pen widths scale with the grid: at the default size of 20 the factor is 20 / 24, so
            // the 1.8 stroke comes out 1.5 wide.
            painter.scale(rect.width() / 24.0, rect.height() / 24.0);
            paintTitleBarIcon(painter, icon, ink);
            painter.restore();
        },
        color, size);
}

} // namespace mirt::editor
