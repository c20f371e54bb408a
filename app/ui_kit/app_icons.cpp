/*
 * Draws the interface icons as vector strokes and wraps drawings in a QIcon engine that picks its
 * colour at paint time. A request for an icon becomes a drawing callback held by the engine; when
 * Qt asks for a paint or a pixmap, the engine works out a square, resolves the colour and runs the
 * callback. The link to the theme is made once, when the engine is built: it remembers which
 * scheme role the colour had and later reads that role from the theme applied at that moment.
 */
#include "ui_kit/app_icons.h"

#include "ui_kit/app_style.h"
#include "ui_kit/theme_recolour.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// Icons are designed on a 24-unit grid and scaled to the target rectangle.
constexpr double kGrid = 24;

// Strokes with whatever pen is current; the inside stays empty because paint sets no brush.
void strokeCircle(QPainter& p, const QPointF& centre, double radius)
{
    p.drawEllipse(centre, radius, radius);
}

} // namespace

void AppIcons::paint(QPainter& painter, AppIcon icon, const QRectF& rect, const QColor& color)
{
    // Pairs with the restore at the end, which undoes the transform, pen, brush and render hint.
    // Cases therefore leave the switch with break; a return would leak this state to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Fits the largest centred square: a 40 by 24 rectangle at the origin gives side 24 and an
    // offset of (8, 0).
    const double side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);

    // The width is in grid units and scales with the icon: 2.0 is 2 pixels at size 24 and 1 pixel
    // at size 12.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (icon) {
    case AppIcon::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case AppIcon::arrowBack:
        painter.drawLine(QPointF(19, 12), QPointF(5, 12));
        painter.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case AppIcon::chevronRight:
        painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
        break;
    case AppIcon::checkCircle:
        strokeCircle(painter, QPointF(12, 12), 9);
        painter.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case AppIcon::info:
        strokeCircle(painter, QPointF(12, 12), 9);
        painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // A point drawn with a round cap is a disc as wide as the pen, here 2.6 units. The wider
        // pen stays set until the restore, so the dot comes last.
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(12, 7.8));
        break;
    case AppIcon::error:
        strokeCircle(painter, QPointF(12, 12), 9);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(12, 16.4));
        break;
    case AppIcon::warning: {
        QPainterPath triangle;
        triangle.moveTo(12, 3.5);
        triangle.lineTo(21.5, 20);
        triangle.lineTo(2.5, 20);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(12, 17.2));
        break;
    }
    case AppIcon::copy:
        painter.drawRoundedRect(QRectF(8.5, 8.5, 11, 11), 2, 2);
        // Only the edges of the rear sheet that the front one leaves visible, hence an open line
        // and not a second rectangle.
        painter.drawPolyline(QPolygonF(
            {QPointF(15.5, 5.5), QPointF(6.5, 5.5), QPointF(4.5, 7.5), QPointF(4.5, 15.5)}));
        break;
    case AppIcon::check:
        painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(9.5, 17), QPointF(19, 7.5)}));
        break;
    case AppIcon::arrowDropDown: {
        // A filled caret pointing down.
        painter.setPen(Qt::NoPen);
        // With the pen off, the brush alone makes the shape, so the caret has no rounded outline
        // around it.
        painter.setBrush(color);
        painter.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    }
    case AppIcon::remove:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIcon::add:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case AppIcon::arrowForward:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case AppIcon::refresh: {
        QPainterPath arc;
        // Qt measures angles counter-clockwise from three o'clock, so 300 degrees from 60 leave a
        // gap between 0 and 60 for the arrow head. Without arcMoveTo, arcTo would first draw a
        // line from the path's origin.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
        painter.drawPath(arc);
        painter.drawPolyline(
            QPolygonF({QPointF(15.8, 2.8), QPointF(16.2, 6.6), QPointF(12.4, 7.2)}));
        break;
    }
    case AppIcon::deleteOutline:
        painter.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        painter.drawPolyline(
            QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)}));
        painter.drawRoundedRect(QRectF(6.5, 6.5, 11, 13.5), 1.5, 1.5);
        painter.drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
        painter.drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
        break;
    case AppIcon::folder: {
        QPainterPath folder;
        folder.moveTo(3.5, 18.5);
        folder.lineTo(3.5, 6);
        folder.lineTo(9.5, 6);
        folder.lineTo(11.5, 8);
        folder.lineTo(20.5, 8);
        folder.lineTo(20.5, 18.5);
        folder.closeSubpath();
        painter.drawPath(folder);
        break;
    }
    case AppIcon::note:
        // One stroke goes round the sheet back to (14, 3.5), then down and right to add the folded
        // corner.
        painter.drawPolyline(
            QPolygonF({QPointF(14, 3.5), QPointF(6, 3.5), QPointF(6, 20.5), QPointF(18, 20.5),
                       QPointF(18, 7.5), QPointF(14, 3.5), QPointF(14, 7.5), QPointF(18, 7.5)}));
        painter.drawLine(QPointF(9, 12), QPointF(15, 12));
        painter.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    case AppIcon::inbox:
        painter.drawRoundedRect(QRectF(4, 4.5, 16, 15), 2, 2);
        painter.drawPolyline(QPolygonF({QPointF(4, 13.5), QPointF(8.5, 13.5), QPointF(10, 16),
                                        QPointF(14, 16), QPointF(15.5, 13.5), QPointF(20, 13.5)}));
        break;
    case AppIcon::settings: {
        // A gear: eight teeth round a ring with a hole.
        QPainterPath gear;
        constexpr int kTeeth = 8;
        // Sixteen steps of 22.5 degrees alternate between radius 9 (tooth) and 7 (gap). Step 0
        // covers -11.25 to 11.25 degrees, and each step starts at the angle where the previous one
        // ended, so the tooth flanks run straight along the radius.
        for (int i = 0; i < kTeeth * 2; ++i) {
            const double r = (i % 2 == 0) ? 9.0 : 7.0;
            const double a0 = (i - 0.5) * M_PI / kTeeth;
            const double a1 = (i + 0.5) * M_PI / kTeeth;
            const QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        // Thinner than the usual 2.0 so that the teeth stay distinct; the hole below uses this pen
        // as well.
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(gear);
        strokeCircle(painter, QPointF(12, 12), 3);
        break;
    }
    case AppIcon::label:
    case AppIcon::labelOff: {
        // A tag: a pointed label with a hole; crossed out for labelOff.
        QPainterPath tag;
        tag.moveTo(3.5, 12);
        tag.lineTo(10.5, 5);
        tag.lineTo(19.5, 5);
        tag.lineTo(19.5, 19);
        tag.lineTo(10.5, 19);
        tag.closeSubpath();
        painter.drawPath(tag);
        strokeCircle(painter, QPointF(14.5, 12), 1.2);
        // Both icons share the tag, and the stroke is added on top for this one alone.
        if (icon == AppIcon::labelOff)
            painter.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    }
    case AppIcon::expandMore:
        painter.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case AppIcon::edit:
        painter.drawPolygon(QPolygonF({QPointF(4.5, 19.5), QPointF(5, 15.5), QPointF(15.5, 5),
                                       QPointF(19, 8.5), QPointF(8.5, 19)}));
        painter.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    case AppIcon::dragHandle:
        painter.drawLine(QPointF(5, 9.5), QPointF(19, 9.5));
        painter.drawLine(QPointF(5, 14.5), QPointF(19, 14.5));
        break;
    case AppIcon::moreVert:
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        for (const double y : {6.0, 12.0, 18.0})
            painter.drawPoint(QPointF(12, y));
        break;
    case AppIcon::openInBrowser:
        // A window with an arrow leaving it at the top right.
        painter.drawPolyline(QPolygonF({QPointF(11, 4.5), QPointF(6.5, 4.5), QPointF(4.5, 6.5),
                                        QPointF(4.5, 17.5), QPointF(6.5, 19.5), QPointF(17.5, 19.5),
                                        QPointF(19.5, 17.5), QPointF(19.5, 13)}));
        painter.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        painter.drawPolyline(QPolygonF({QPointF(14, 4.5), QPointF(19.5, 4.5), QPointF(19.5, 10)}));
        break;
    case AppIcon::link:
        // Two interlocking rounded links, tilted.
        painter.translate(12, 12);
        // Turns about the grid's centre, because the origin was moved there first; the rectangles
        // below use coordinates relative to it.
        painter.rotate(-45);
        // The radius is half the height of 7, which makes the ends semicircles. The two links
        // overlap between x = -0.5 and 0.5.
        painter.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        painter.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        break;
    case AppIcon::camera:
        // A camera body with its viewfinder hump and a round lens.
        painter.drawPolyline(QPolygonF({QPointF(4.5, 7.5), QPointF(8, 7.5), QPointF(9.5, 5),
                                        QPointF(14.5, 5), QPointF(16, 7.5), QPointF(19.5, 7.5),
                                        QPointF(19.5, 18.5), QPointF(4.5, 18.5), QPointF(4.5, 7.5)}));
        painter.drawEllipse(QPointF(12, 13), 3.5, 3.5);
        break;
    }
    painter.restore();
}

QIcon AppIcons::icon(AppIcon icon, const QColor& color, int size)
{
    // The callback paints with the ink passed in, not with `color`, since the engine may have
    // swapped in the role's current colour.
    return themed([icon](QPainter& painter, const QRectF& rect,
                         const QColor& ink) { AppIcons::paint(painter, icon, rect, ink); },
                  color, size);
}

QIcon AppIcons::themed(Drawing draw, const QColor& color, int size)
{
    // QIcon takes ownership of the engine.
    return QIcon(new ThemedIconEngine(std::move(draw), color, size));
}

QIcon AppIcons::themedPixmaps(PixmapAt render, const QColor& color, int size)
{
    return themed(
        [render = std::move(render)](QPainter& painter, const QRectF& rect, const QColor& ink) {
            // The ratio comes from the device being painted. On a pixmap made by scaledPixmap it
            // is 1 and the rectangle is already in device pixels, so a 24-pixel icon at scale 2
            // asks for size 48 at ratio 1.
            const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
            // The picture is placed, not stretched, so `render` must return one whose logical size
            // matches the width it was given.
            painter.drawPixmap(rect.topLeft(), render(ink, int(std::lround(rect.width())), ratio));
        },
        color, size);
}

AppIcons::ThemedIconEngine::ThemedIconEngine(Drawing draw, const QColor& color, int size)
    : m_draw(std::move(draw)), m_color(color), m_size(std::max(1, size))
{
    // Looked up only here: an icon built before a theme is applied has no role and keeps its
    // literal colour through later theme changes.
    if (const auto& applied = AppStyle::appliedTheme())
        m_role = ThemeRecolour::roleOf(applied->scheme, color);
}

QColor AppIcons::ThemedIconEngine::colorFor(QIcon::Mode mode) const
{
    QColor color = m_color;
    const auto& applied = AppStyle::appliedTheme();
    if (m_role && applied) {
        // The role is a pointer to a scheme member, so this reads the same role from whichever
        // scheme is applied now.
        color = applied->scheme.*(*m_role);
        // The theme replaces the hue but not the opacity the caller chose: a half-transparent
        // colour stays half-transparent.
        color.setAlpha(m_color.alpha());
    }
    // Multiplies the existing opacity: 1.0 becomes 0.38 and 0.5 becomes 0.19.
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.38);
    return color;
}

QSize AppIcons::ThemedIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // Like a picture of `m_size` pixels: never larger than that, smaller to fit.
    const int side = std::min({size.width(), size.height(), m_size});
    // For example, 32 by 20 with m_size 24 gives 20 by 20.
    return {side, side};
}

void AppIcons::ThemedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                       QIcon::State state)
{
    const QSize side = actualSize(rect.size(), mode, state);
    QRect target(QPoint(), side);
    // A larger rectangle leaves a margin: m_size 24 in a 40 by 40 rectangle is drawn as a 24-pixel
    // square in the middle.
    target.moveCenter(rect.center());
    m_draw(*painter, target, colorFor(mode));
}

QPixmap AppIcons::ThemedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap AppIcons::ThemedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode,
                                                 QIcon::State, qreal scale)
{
    // The size limit grows with the scale, as `size` counts device pixels: 24 at scale 1.5 allows
    // 36. Scales below 1 count as 1.
    const int limit = int(std::lround(m_size * std::max<qreal>(1.0, scale)));
    // At least 1, because QPainter cannot paint on a null pixmap.
    const int side = std::max(1, std::min({size.width(), size.height(), limit}));
    QPixmap pixmap(side, side);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    m_draw(painter, QRectF(0, 0, side, side), colorFor(mode));
    return pixmap;
}

QIconEngine* AppIcons::ThemedIconEngine::clone() const
{
    // Copies the role too; a fresh lookup could miss it once the theme has changed and m_color is
    // no longer among its colours.
    return new ThemedIconEngine(*this);
}

} // namespace mirt::ui_kit
