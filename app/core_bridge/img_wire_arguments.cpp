/*
 * Encodes the arguments of four picture operations through a writer the caller supplies. The
 * functions hold no state, and the order of their write calls is the argument order. Two
 * neighbouring values of one type, such as a pair of paths, could be swapped without a compile
 * error, yet the bytes would change.
 */
#include "core_bridge/img_wire_arguments.h"

namespace mirt::core_bridge {

void ImgWireArguments::writeResolveImagePath(vesko::wire::Writer& w, const QString& documentsPath,
                                             const QString& url, std::optional<uint32_t> width)
{
    w.writeText(documentsPath);
    w.writeText(url);
    // An option, so a missing width stays distinct from a width of 0.
    w.writeOption(width, [](vesko::wire::Writer& ww, uint32_t v) { ww.writeU32(v); });
}

void ImgWireArguments::writeStitchWebScreenshots(vesko::wire::Writer& w, const QString& dir,
                                                 const QString& outputPath,
                                                 float devicePixelRatio, uint32_t totalHeight,
                                                 uint32_t viewportHeight)
{
    w.writeText(dir);
    w.writeText(outputPath);
    w.writeF32(devicePixelRatio);
    w.writeU32(totalHeight);
    w.writeU32(viewportHeight);
}

void ImgWireArguments::writeGenerateImageThumbnails(vesko::wire::Writer& w,
                                                    const QString& documentsPath,
                                                    const QString& imagePath)
{
    w.writeText(documentsPath);
    w.writeText(imagePath);
    // Not open to the caller: 640, 1200 and 1600 go out for each picture.
    w.writeList(kThumbnailWidths, [](vesko::wire::Writer& ww, uint32_t v) { ww.writeU32(v); });
}

void ImgWireArguments::writeResizeImage(vesko::wire::Writer& w, const QString& path)
{
    w.writeText(path);
    w.writeU32(kResizeShortSideMax);
    w.writeU32(kResizeLongSideMax);
}

} // namespace mirt::core_bridge
