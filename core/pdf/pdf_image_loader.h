#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesko::pdf {

// Premultiplied 32-bit ARGB pixels in native byte order, the layout of a cairo image surface.
struct PdfImagePixels {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bytes;
    [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a picture file with Qt's image readers (PNG, JPEG, GIF, WebP, SVG through the
// installed plug-ins), scaled down so that its longer side stays within maxSide pixels.
class PdfImageLoader final {
public:
    [[nodiscard]] static PdfImagePixels load(const std::string& path, int maxSide);
};

} // namespace vesko::pdf
