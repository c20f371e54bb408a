/*
 * Draws line icons from small SVG texts. The artwork is stroked in black and serves only as a
 * mask: each pixmap is rendered for the requested size and pixel ratio and then recoloured, so one
 * drawing serves every colour.
 */
#include "settings/exchange/exchange_icons.h"

#include "ui_kit/app_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace mirt::settings {

namespace {

QByteArray exchangeIconSvg(ExchangeIcons::Kind kind)
{
    // A kind without a case would give an empty drawing, so a new Kind needs its own body here.
    const char* body = "";
    switch (kind) {
    case ExchangeIcons::Kind::calendar:
        body = "<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"15.5\" rx=\"2\"/>"
               "<path d=\"M3.5 10h17\"/><path d=\"M8 3v4\"/><path d=\"M16 3v4\"/>";
        break;
    case ExchangeIcons::Kind::download:
        body = "<path d=\"M12 4v11\"/><path d=\"M7.5 10.5L12 15l4.5-4.5\"/>"
               "<path d=\"M4.5 19.5h15\"/>";
        break;
    case ExchangeIcons::Kind::upload:
        body = "<path d=\"M12 15V4\"/><path d=\"M7.5 8.5L12 4l4.5 4.5\"/>"
               "<path d=\"M4.5 19.5h15\"/>";
        break;
    }
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                      "fill=\"none\" stroke=\"#000\" stroke-width=\"1.9\" "
                      "stroke-linecap=\"round\" stroke-linejoin=\"round\">") +
           body + "</svg>";
}

QPixmap exchangeIconPixmap(const QByteArray& svg, const QColor& color, int size, qreal ratio)
{
    // The image has size times ratio pixels but is painted in logical units: size 18 at ratio 2
    // gives 36 by 36 pixels, still addressed as 0 to 18.
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer renderer(svg);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // SourceIn keeps the alpha already in the image and replaces its colour, so the fill tints the
    // strokes and leaves the rest transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon ExchangeIcons::icon(Kind kind, const QColor& color, int size)
{
    return ui_kit::AppIcons::themedPixmaps(
        [svg = exchangeIconSvg(kind)](const QColor& ink, int side, qreal ratio) {
            return exchangeIconPixmap(svg, ink, side, ratio);
        },
        color, size);
}

} // namespace mirt::settings
