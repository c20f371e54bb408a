#include "media/image_resizer.h"

#include "media/picture_file.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vesko::media {

namespace {

constexpr int kJpegQuality = 90;
constexpr int kMaxOutputAttempts = 1000;

// The format of the written copy: the input's when Qt writes it, else PNG.
const char* resizedFormatFor(const std::string& extension)
{
    static const char* const kKept[] = {"jpg", "jpeg", "png", "bmp", "webp"};
    for (const char* kept : kKept) {
        if (extension == kept && QImageWriter::supportedImageFormats().contains(kept)) return kept;
    }
    return "png";
}

} // namespace

std::filesystem::path ImageResizer::reserveOutput(const std::filesystem::path& input,
                                                  const char* extension)
{
    const std::filesystem::path folder = input.parent_path();
    const std::string stem = input.stem().string();
    for (int n = 1; n <= kMaxOutputAttempts; ++n) {
        const std::filesystem::path candidate =
            folder / (stem + ".resized-" + std::to_string(n) + "." + extension);
        QFile file(QString::fromStdString(candidate.string()));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
    }
    throw std::runtime_error("No free name for the resized picture beside " + input.string());
}

std::filesystem::path ImageResizer::resize(const std::filesystem::path& input,
                                           uint32_t shortSideMax, uint32_t longSideMax)
{
    if (shortSideMax == 0 || longSideMax == 0) throw std::runtime_error("Bad picture bounds");
    PictureFile picture(input);
    const QSize size = picture.displaySize();
    const bool convert = picture.isHeif() || picture.extension() == "tif" ||
                         picture.extension() == "tiff";
    if (!convert && picture.isAnimated()) return input;

    const double longSide = std::max(size.width(), size.height());
    const double shortSide = std::min(size.width(), size.height());
    const double scale = std::min({1.0, longSideMax / longSide, shortSideMax / shortSide});
    if (!convert && scale >= 1.0 && !picture.needsOrientation()) return input;

    QImage image = picture.decode();
    if (scale < 1.0) {
        const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const char* format = convert ? (image.hasAlphaChannel() ? "png" : "jpg")
                                 : resizedFormatFor(picture.extension());
    const std::filesystem::path output = reserveOutput(input, format);
    QImageWriter writer(QString::fromStdString(output.string()), format);
    if (std::string_view(format) == "jpg") {
        writer.setQuality(kJpegQuality);
        if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image)) {
        std::filesystem::remove(output);
        throw std::runtime_error("Could not write resized picture " + output.string() + ": " +
                                 writer.errorString().toStdString());
    }
    return output;
}

} // namespace vesko::media
