#pragma once
// The argument encoders of the picture operations (module img), apart from the wrappers so
// that the bytes can be checked without a core. The fixed values are the wrappers' own.

#include "vesko/wire/writer.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

class ImgWireArguments {
public:
    static constexpr uint32_t kThumbnailWidths[] = {640, 1200, 1600};
    static constexpr uint32_t kResizeShortSideMax = 2048;
    static constexpr uint32_t kResizeLongSideMax = 4096;

    static void writeResolveImagePath(vesko::wire::Writer& w, const QString& documentsPath,
                                      const QString& url, std::optional<uint32_t> width);
    static void writeStitchWebScreenshots(vesko::wire::Writer& w, const QString& dir,
                                          const QString& outputPath, float devicePixelRatio,
                                          uint32_t totalHeight, uint32_t viewportHeight);
    // Always the three thumbnail widths, in ascending order.
    static void writeGenerateImageThumbnails(vesko::wire::Writer& w, const QString& documentsPath,
                                             const QString& imagePath);
    // Always the short-side bound first, then the long-side bound.
    static void writeResizeImage(vesko::wire::Writer& w, const QString& path);
};

} // namespace mirt::core_bridge
