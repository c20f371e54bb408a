/*
 * Makes narrower copies of one stored picture, one file per requested width. The source path is
 * first reduced to its place under the uploads folder, which both proves that it belongs to the
 * store and names the targets. Only the header is read until a target turns out to be missing; the
 * first missing one triggers the single decode that the later widths share.
 */
#include "media/image_thumbnailer.h"

#include "media/picture_file.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vesko::media {

namespace {

constexpr int kThumbnailJpegQuality = 85;

// Expects the lower-case extension that PictureFile supplies. The answer points at a string
// literal, so it stays valid after the return, and it doubles as the format name for QImageWriter.
const char* thumbnailFormatFor(const std::string& extension)
{
    static const char* const kWritable[] = {"jpg", "jpeg", "png", "bmp", "webp"};
    for (const char* format : kWritable) {
        if (extension == format && QImageWriter::supportedImageFormats().contains(format))
            return format;
    }
    return nullptr;
}

} // namespace

ImageThumbnailer::ImageThumbnailer(std::filesystem::path documentsRoot)
    : m_root(std::move(documentsRoot))
{
}

std::filesystem::path ImageThumbnailer::thumbnailPath(const std::filesystem::path& documentsRoot,
                                                      const std::filesystem::path& underUploads,
                                                      uint32_t width)
{
    return documentsRoot / "uploads" / ".thumbs" / std::to_string(width) / underUploads;
}

std::filesystem::path ImageThumbnailer::pathUnderUploads(const std::filesystem::path& documentsRoot,
                                                         const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path uploads =
        std::filesystem::weakly_canonical(documentsRoot / "uploads", error);
    if (error) return {};
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (error) return {};
    auto inside = real.begin();
    // Compared part by part, not as text: with uploads at /d/uploads, /d/uploads-old/a.png fails
    // at the last name, while /d/uploads/a/b.png leaves a/b.png. The folder itself leaves an empty
    // path, the same answer as for a path outside.
    for (const auto& part : uploads) {
        if (inside == real.end() || *inside != part) return {};
        ++inside;
    }
    std::filesystem::path relative;
    for (; inside != real.end(); ++inside) relative /= *inside;
    return relative;
}

std::vector<std::filesystem::path>
ImageThumbnailer::generate(const std::filesystem::path& storedPicture,
                           const std::vector<uint32_t>& widths) const
{
    const std::filesystem::path underUploads = pathUnderUploads(m_root, storedPicture);
    // The empty test comes first because begin() of an empty path must not be dereferenced.
    // Refusing .thumbs keeps thumbnails from getting thumbnails of their own.
    if (underUploads.empty() || *underUploads.begin() == ".thumbs")
        throw std::runtime_error("Picture is not in the store: " + storedPicture.string());
    PictureFile picture(storedPicture);
    const char* format = thumbnailFormatFor(picture.extension());
    if (format == nullptr) return {}; // GIF, SVG and formats Qt cannot write: served whole
    const QSize size = picture.displaySize();

    std::vector<uint32_t> wanted;
    for (const uint32_t width : widths) {
        if (width > 0 && static_cast<int64_t>(width) < size.width()) wanted.push_back(width);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    std::vector<std::filesystem::path> made;
    QImage image;
    for (const uint32_t width : wanted) {
        const std::filesystem::path target = thumbnailPath(m_root, underUploads, width);
        std::error_code error;
        if (std::filesystem::is_regular_file(target, error)) {
            made.push_back(target);
            continue;
        }
        if (image.isNull()) image = picture.decode();
        // 4000x3000 at width 640 gives height 480. A 3000x2 strip at width 100 rounds to 0, and
        // the floor of 1 keeps the scaled image from being empty.
        const int height = std::max(
            1, static_cast<int>(std::lround(double(image.height()) * width / image.width())));
        const QImage scaled = image.scaled(static_cast<int>(width), height,
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::filesystem::create_directories(target.parent_path());
        // Written aside and renamed, so the preview never serves half a thumbnail.
        std::filesystem::path part = target;
        part += ".part";
        // The format is named explicitly because the file name now ends in .part and no longer
        // shows it.
        QImageWriter writer(QString::fromStdString(part.string()), format);
        if (std::string_view(format) == "jpg" || std::string_view(format) == "jpeg")
            writer.setQuality(kThumbnailJpegQuality);
        if (!writer.write(scaled)) {
            // The error_code overload keeps a failed clean-up from replacing the exception thrown
            // next.
            std::filesystem::remove(part, error);
            throw std::runtime_error("Could not write thumbnail " + target.string() + ": " +
                                     writer.errorString().toStdString());
        }
        std::filesystem::rename(part, target);
        made.push_back(target);
    }
    return made;
}

} // namespace vesko::media
