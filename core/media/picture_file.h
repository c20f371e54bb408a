#pragma once
// Reads one picture file for the picture operations: the size and orientation are read from
// the header before anything is decoded, decoding is capped by an allocation limit, EXIF
// orientation is applied, and HEIC/HEIF goes through libheif (Qt has no reader for it here).

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>

namespace vesko::media {

class PictureFile {
public:
    // Pictures whose decoded pixels would take more than this are refused.
    static constexpr int64_t kAllocationLimitBytes = int64_t{512} * 1024 * 1024;

    explicit PictureFile(std::filesystem::path path);

    // Lower-case extension without the dot ("" when none).
    [[nodiscard]] const std::string& extension() const { return m_extension; }
    [[nodiscard]] bool isHeif() const;
    // The size as shown (orientation applied). Throws std::runtime_error when unreadable.
    [[nodiscard]] QSize displaySize();
    // True when showing the picture needs a rotation or flip of the stored pixels.
    [[nodiscard]] bool needsOrientation();
    // More than one frame (an animated GIF or WebP).
    [[nodiscard]] bool isAnimated();
    // The decoded picture, upright. Throws std::runtime_error when unreadable or too large.
    [[nodiscard]] QImage decode();

    // True when a picture of that many pixels fits the allocation limit.
    [[nodiscard]] static bool fitsAllocationLimit(int64_t width, int64_t height);

private:
    void readHeader();
    [[nodiscard]] QImage decodeWithQt() const;

    std::filesystem::path m_path;
    std::string m_extension;
    bool m_headerRead = false;
    QSize m_storedSize;
    bool m_transposed = false;
    bool m_oriented = false;
    bool m_animated = false;
    QImage m_decoded; // kept when the size could only be learnt by decoding
};

} // namespace vesko::media
