/*
 * Pastes numbered viewport shots onto one white canvas and saves it as a JPEG. The first shot is
 * read ahead of the others because its width sets the canvas width; the height comes from the page
 * height times the pixel ratio. The other shots are read one at a time while painting, so only the
 * first, the current one and the canvas are in memory together.
 */
#include "media/screenshot_stitcher.h"

#include "media/picture_file.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <cmath>
#include <stdexcept>

namespace vesko::media {

namespace {

constexpr int kStitchJpegQuality = 90;
// JPEG stores each side in 16 bits, so a longer side cannot be written.
constexpr int64_t kMaxJpegSide = 65535;

QImage readShot(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    // The size comes from the header, so an oversized shot is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || !PictureFile::fitsAllocationLimit(size.width(), size.height()))
        throw std::runtime_error("Unreadable screenshot " + file.string());
    reader.setAllocationLimit(static_cast<int>(PictureFile::kAllocationLimitBytes / (1024 * 1024)));
    QImage shot = reader.read();
    if (shot.isNull())
        throw std::runtime_error("Unreadable screenshot " + file.string() + ": " +
                                 reader.errorString().toStdString());
    return shot;
}

} // namespace

// Rounds up: 2500 over 1000 gives 3499 / 1000 = 3 shots, while 2000 over 1000 gives 2.
uint32_t ScreenshotStitcher::shotCount(uint32_t totalHeight, uint32_t viewportHeight)
{
    if (viewportHeight == 0) return 0;
    return (totalHeight + viewportHeight - 1) / viewportHeight;
}

std::filesystem::path ScreenshotStitcher::stitch(const std::filesystem::path& folder,
                                                 const std::filesystem::path& output,
                                                 float devicePixelRatio, uint32_t totalHeight,
                                                 uint32_t viewportHeight)
{
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0 || totalHeight == 0 ||
        viewportHeight == 0)
        throw std::runtime_error("Bad screenshot sizes");
    const uint32_t count = shotCount(totalHeight, viewportHeight);
    const QImage first = readShot(folder / "1.png");
    const int64_t width = first.width();
    const int64_t height = std::llround(double(totalHeight) * devicePixelRatio);
    if (height <= 0 || height > kMaxJpegSide || width > kMaxJpegSide ||
        !PictureFile::fitsAllocationLimit(width, height))
        throw std::runtime_error("Full-page picture too large: " + std::to_string(width) + "x" +
                                 std::to_string(height));

    QImage page(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        for (uint32_t k = 1; k <= count; ++k) {
            const QImage shot = k == 1 ? first : readShot(folder / (std::to_string(k) + ".png"));
            // For 2500 over 1000 at ratio 2 the tops are 0, 1000 and 1500, drawn at rows 0, 2000
            // and 3000 of a 5000-row canvas. A page no taller than the viewport takes the second
            // branch, which yields 0 and avoids an unsigned subtraction below zero.
            const uint32_t top =
                k == count && totalHeight > viewportHeight ? totalHeight - viewportHeight
                                                           : (k - 1) * viewportHeight;
            painter.drawImage(0, static_cast<int>(std::llround(double(top) * devicePixelRatio)),
                              shot);
        }
    }
    QImageWriter writer(QString::fromStdString(output.string()), "jpg");
    writer.setQuality(kStitchJpegQuality);
    if (!writer.write(page))
        throw std::runtime_error("Could not write " + output.string() + ": " +
                                 writer.errorString().toStdString());
    return output;
}

} // namespace vesko::media
