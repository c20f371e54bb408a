/*
 * Reads a picture through one of two decoders, chosen by file extension: libheif for HEIC/HEIF, Qt
 * for the rest. The size, orientation and animation answers all go through readHeader, which fills
 * the shared fields once and remembers that it did. decode relies on the same header data to
 * refuse oversized pictures before it allocates pixels, and reuses an image that the header step
 * already had to decode.
 */
#include "media/picture_file.h"

#include <QImageReader>
#include <QString>

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vesko::media {

namespace {

QString qtPathOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::runtime_error unreadablePicture(const std::filesystem::path& path, const std::string& why)
{
    return std::runtime_error("Could not read picture " + path.string() + ": " + why);
}

// The three deleters tie libheif's C objects to unique_ptr, so that a throw halfway through
// opening or decoding still releases them.
struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleFree>;
using HeifImage = std::unique_ptr<heif_image, HeifImageFree>;

// Members are destroyed in reverse order, so the handle is released before the context it came
// from.
struct OpenHeif {
    HeifContext context;
    HeifHandle handle;
};

OpenHeif openHeif(const std::filesystem::path& path)
{
    OpenHeif open{HeifContext(heif_context_alloc()), nullptr};
    if (!open.context) throw unreadablePicture(path, "out of memory");
    heif_error error = heif_context_read_from_file(open.context.get(), path.c_str(), nullptr);
    if (error.code != heif_error_Ok) throw unreadablePicture(path, error.message);
    heif_image_handle* handle = nullptr;
    error = heif_context_get_primary_image_handle(open.context.get(), &handle);
    if (error.code != heif_error_Ok) throw unreadablePicture(path, error.message);
    // The raw handle is owned from here on; it is taken over only after the error check, when
    // libheif has really set it.
    open.handle.reset(handle);
    return open;
}

} // namespace

PictureFile::PictureFile(std::filesystem::path path) : m_path(std::move(path))
{
    std::string extension = m_path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold in non-ASCII names.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_extension = extension;
}

bool PictureFile::isHeif() const
{
    return m_extension == "heic" || m_extension == "heif";
}

// Counts four bytes per pixel, whatever the real format. 12000x11000 needs 528,000,000 bytes and
// fits under 536,870,912; 12000x12000 needs 576,000,000 and does not. Zero or negative sides never
// fit.
bool PictureFile::fitsAllocationLimit(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width * height * 4 <= kAllocationLimitBytes;
}

void PictureFile::readHeader()
{
    if (m_headerRead) return;
    if (isHeif()) {
        // libheif reports the size as shown, rotations already applied.
        const OpenHeif heif = openHeif(m_path);
        m_storedSize = QSize(heif_image_handle_get_width(heif.handle.get()),
                             heif_image_handle_get_height(heif.handle.get()));
    } else {
        QImageReader reader(qtPathOf(m_path));
        // Transformation is switched off here so that the size stays that of the stored pixels;
        // displaySize does the swap itself.
        reader.setAutoTransform(false);
        if (!reader.canRead()) throw unreadablePicture(m_path, reader.errorString().toStdString());
        m_storedSize = reader.size();
        const QImageIOHandler::Transformations transform = reader.transformation();
        m_oriented = transform != QImageIOHandler::TransformationNone;
        // Qt's 270-degree rotation and the mirrored quarter turns contain the Rotate90 bit too, so
        // this one test catches each case where width and height swap.
        m_transposed = transform.testFlag(QImageIOHandler::TransformationRotate90);
        m_animated = reader.supportsAnimation() && reader.imageCount() > 1;
        if (!m_storedSize.isValid()) {
            // Some readers (GIF) give no size before decoding; the allocation limit still holds.
            m_decoded = decodeWithQt();
            // The decoded image is already upright, so its size is turned back to the stored one.
            // An upright 300x400 is kept as 400x300, and displaySize turns it to 300x400 again.
            m_storedSize = m_transposed ? m_decoded.size().transposed() : m_decoded.size();
        }
    }
    if (!m_storedSize.isValid() || m_storedSize.isEmpty())
        throw unreadablePicture(m_path, "no picture size");
    // Set last, so that after a throw the next call reads the header again.
    m_headerRead = true;
}

QSize PictureFile::displaySize()
{
    readHeader();
    return m_transposed ? m_storedSize.transposed() : m_storedSize;
}

bool PictureFile::needsOrientation()
{
    readHeader();
    return m_oriented;
}

bool PictureFile::isAnimated()
{
    readHeader();
    return m_animated;
}

QImage PictureFile::decode()
{
    readHeader();
    // libheif is not bound by the reader limit set in decodeWithQt, so this check is what holds
    // HEIF pictures to the same cap.
    if (!fitsAllocationLimit(m_storedSize.width(), m_storedSize.height()))
        throw unreadablePicture(m_path, "picture too large");
    if (isHeif()) {
        const OpenHeif heif = openHeif(m_path);
        const bool alpha = heif_image_handle_has_alpha_channel(heif.handle.get()) != 0;
        heif_image* raw = nullptr;
        const heif_error error = heif_decode_image(
            heif.handle.get(), &raw, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
        if (error.code != heif_error_Ok) throw unreadablePicture(m_path, error.message);
        const HeifImage image(raw);
        int stride = 0;
        const uint8_t* pixels =
            heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        if (pixels == nullptr || width <= 0 || height <= 0)
            throw unreadablePicture(m_path, "no pixels");
        // This QImage only borrows libheif's pixels, which are released when `image` goes out of
        // scope; copy() gives the caller its own. The stride is passed because rows may be padded
        // beyond width times channels.
        return QImage(pixels, width, height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
            .copy();
    }
    if (!m_decoded.isNull()) return m_decoded;
    return decodeWithQt();
}

QImage PictureFile::decodeWithQt() const
{
    QImageReader reader(qtPathOf(m_path));
    reader.setAutoTransform(true);
    // Qt takes the limit in megabytes, so the byte constant becomes 512.
    reader.setAllocationLimit(static_cast<int>(kAllocationLimitBytes / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull()) throw unreadablePicture(m_path, reader.errorString().toStdString());
    return image;
}

} // namespace vesko::media
