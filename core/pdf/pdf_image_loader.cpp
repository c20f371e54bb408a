/*
 * Decodes a picture, shrinks it to the side limit and copies its pixels into a plain buffer that
 * outlives the QImage. An unreadable file gives empty pixels.
 */
#include "pdf/pdf_image_loader.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>

namespace vesko::pdf {

PdfImagePixels PdfImageLoader::load(const std::string& path, int maxSide)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
        // Lets formats that can do so decode at the smaller size.
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Covers readers that could not tell their size beforehand.
    if (image.width() > maxSide || image.height() > maxSide) {
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PdfImagePixels pixels;
    pixels.width = image.width();
    pixels.height = image.height();
    pixels.stride = static_cast<int>(image.bytesPerLine());
    // Rows keep Qt's stride, so step by it.
    pixels.bytes.resize(static_cast<std::size_t>(pixels.stride) * pixels.height);
    std::memcpy(pixels.bytes.data(), image.constBits(), pixels.bytes.size());
    return pixels;
}

} // namespace vesko::pdf
