/*
 * Supplies the drawings of the caret tools and turns SVG text into a tinted QIcon. contextSvg puts
 * the shapes of one icon into a shared stroke frame that names its colour as currentColor, and
 * render swaps that word for a real colour when the icon is painted. The two share no state, so
 * render also takes drawings from other sources, provided they use currentColor where the tint
 * should appear.
 */
#include "editor_tools/toolbar/formatting_toolbar_icons.h"

#include "ui_kit/app_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace mirt::editor_tools {

namespace {

QString strokeSvg(const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                          "fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\">%1</svg>")
        .arg(body);
}

} // namespace

QString FormattingToolbarIcons::contextSvg(FormattingContextIcon icon)
{
    switch (icon) {
    case FormattingContextIcon::brush:
        return strokeSvg(u"<path d=\"M14 4l6 6-7 7-6-6z\"/><path d=\"M7 11l-3 3c-1 1-1 3 0 4l2 2c1 1 3 1 4 0l3-3\"/>"_qs);
    case FormattingContextIcon::chevronLeft:
        return strokeSvg(u"<path d=\"M15 5l-7 7 7 7\"/>"_qs);
    case FormattingContextIcon::chevronRight:
        return strokeSvg(u"<path d=\"M9 5l7 7-7 7\"/>"_qs);
    case FormattingContextIcon::checkBoxTicked:
        return strokeSvg(u"<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"3\"/><path d=\"M8 12l3 3 5-6\"/>"_qs);
    case FormattingContextIcon::checkBoxEmpty:
        return strokeSvg(u"<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"3\"/>"_qs);
    case FormattingContextIcon::pagePlus:
        return strokeSvg(u"<path d=\"M6 3h8l4 4v14H6z\"/><path d=\"M12 10v7M8.5 13.5h7\"/>"_qs);
    case FormattingContextIcon::arrowDown:
        return strokeSvg(u"<path d=\"M12 4v16M6 14l6 6 6-6\"/>"_qs);
    case FormattingContextIcon::arrowUp:
        return strokeSvg(u"<path d=\"M12 20V4M6 10l6-6 6 6\"/>"_qs);
    }
    // Reached by a value outside the enumerators: the frame without shapes, which paints as a
    // blank icon.
    return strokeSvg({});
}

QIcon FormattingToolbarIcons::render(const QString& svg, const QColor& tint, int size)
{
    return ui_kit::AppIcons::themed(
        [svg](QPainter& painter, const QRectF& rect, const QColor& ink) {
            QString tinted = svg;
            tinted.replace(u"currentColor"_qs, ink.name(QColor::HexRgb));
            QSvgRenderer renderer(tinted.toUtf8());
            painter.save();
            // HexRgb above carries no alpha, so the ink's alpha is applied as opacity, multiplied
            // into what the painter already has: 0.4 on a painter at 0.5 gives 0.2.
            painter.setOpacity(painter.opacity() * ink.alphaF());
            renderer.render(&painter, rect);
            painter.restore();
        },
        tint, size);
}

} // namespace mirt::editor_tools
