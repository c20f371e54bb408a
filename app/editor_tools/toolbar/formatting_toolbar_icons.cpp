#include "editor_tools/toolbar/formatting_toolbar_icons.h"

#include <QHash>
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

QString glyphSvg(const QString& glyph, int fontSize, const QString& extra = {})
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                          "<text x=\"12\" y=\"17\" text-anchor=\"middle\" font-family=\"sans-serif\" "
                          "font-weight=\"bold\" font-size=\"%2\" fill=\"currentColor\">%1</text>%3</svg>")
        .arg(glyph)
        .arg(fontSize)
        .arg(extra);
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
    return strokeSvg({});
}

QString FormattingToolbarIcons::commandSvg(const QString& commandId)
{
    static const QHash<QString, QString> table{
        {u"editor.cmd.bold"_qs, glyphSvg(u"B"_qs, 16)},
        {u"editor.cmd.strikethrough"_qs,
         glyphSvg(u"S"_qs, 16, u"<path d=\"M5 12.5h14\" stroke=\"currentColor\" stroke-width=\"1.8\"/>"_qs)},
        {u"editor.cmd.heading2"_qs, glyphSvg(u"H2"_qs, 13)},
        {u"editor.cmd.unordered_list"_qs,
         strokeSvg(u"<path d=\"M9 6h11M9 12h11M9 18h11\"/><circle cx=\"4.5\" cy=\"6\" r=\"1\"/>"
                   "<circle cx=\"4.5\" cy=\"12\" r=\"1\"/><circle cx=\"4.5\" cy=\"18\" r=\"1\"/>"_qs)},
        {u"editor.cmd.ordered_list"_qs,
         strokeSvg(u"<path d=\"M10 6h10M10 12h10M10 18h10M4 4.5l1.5-.5v4M4 10.5h2.5L4 14h2.5\"/>"_qs)},
        {u"editor.cmd.task_list"_qs,
         strokeSvg(u"<rect x=\"3.5\" y=\"4\" width=\"6\" height=\"6\" rx=\"1\"/><path d=\"M4.8 7l1.2 1.2 2.2-2.4\"/>"
                   "<rect x=\"3.5\" y=\"14\" width=\"6\" height=\"6\" rx=\"1\"/><path d=\"M13 7h7M13 17h7\"/>"_qs)},
        {u"editor.cmd.inline_code"_qs, strokeSvg(u"<path d=\"M8 7l-5 5 5 5M16 7l5 5-5 5\"/>"_qs)},
        {u"editor.cmd.link"_qs,
         strokeSvg(u"<path d=\"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1\"/>"
                   "<path d=\"M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1\"/>"_qs)},
        {u"editor.cmd.code_block"_qs,
         strokeSvg(u"<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M9.5 9.5L7 12l2.5 2.5M14.5 9.5L17 12l-2.5 2.5\"/>"_qs)},
        {u"editor.cmd.formula_block"_qs, strokeSvg(u"<path d=\"M18 5H7l6 7-6 7h11\"/>"_qs)},
        {u"editor.cmd.table"_qs,
         strokeSvg(u"<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M3 10h18M3 15h18M10 10v10\"/>"_qs)},
        {u"editor.cmd.insert_image"_qs,
         strokeSvg(u"<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><circle cx=\"9\" cy=\"9.5\" r=\"1.6\"/>"
                   "<path d=\"M21 16l-5-5-9 9\"/>"_qs)},
        {u"editor.cmd.footnote"_qs,
         glyphSvg(u"x"_qs, 16, u"<text x=\"19\" y=\"9\" text-anchor=\"middle\" font-family=\"sans-serif\" "
                                "font-size=\"8\" fill=\"currentColor\">1</text>"_qs)},
    };
    return table.value(commandId, glyphSvg(u"?"_qs, 15));
}

QIcon FormattingToolbarIcons::render(const QString& svg, const QColor& tint, int size)
{
    QString tinted = svg;
    tinted.replace(u"currentColor"_qs, tint.name(QColor::HexRgb));
    QSvgRenderer renderer(tinted.toUtf8());
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setOpacity(tint.alphaF());
        renderer.render(&painter, QRectF(0, 0, size * scale, size * scale));
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace mirt::editor_tools
