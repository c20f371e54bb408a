// The picture operations of module img: resolving a preview address, resizing before storing,
// thumbnails of a stored picture and joining full-page screenshots.

#include "abi/operation_registry.h"
#include "media/image_path_resolver.h"
#include "media/image_resizer.h"
#include "media/image_thumbnailer.h"
#include "media/screenshot_stitcher.h"

#include <filesystem>
#include <vector>

using vesko::wire::Reader;
using vesko::wire::Writer;

// Decodes paths and sizes from picture requests and passes them to the media classes. No handler
// here keeps state between requests: the resolver and the thumbnailer are built anew around the
// documents folder each request names. Resolving, stitching and resizing answer with a path, while
// generating thumbnails leaves the reply empty.
VESKO_CORE_OPERATIONS(media)
{
    ops.add(vesko::wire::Op::resolveImagePath, [](Reader& in, Writer& out) {
        const std::string documentsPath = in.readUtf8();
        const std::string url = in.readUtf8();
        // Without a width the option stays empty and is passed on like that, rather than being
        // turned into 0.
        const auto width = in.readOption([](Reader& r) { return r.readU32(); });
        const auto path = vesko::media::ImagePathResolver(std::filesystem::path(documentsPath))
                              .resolve(url, width);
        out.writeUtf8(path.string()); // paths are UTF-8 on this platform
    });

    ops.add(vesko::wire::Op::stitchWebScreenshots, [](Reader& in, Writer& out) {
        const std::string dir = in.readUtf8();
        const std::string outputPath = in.readUtf8();
        const float ratio = in.readF32();
        const uint32_t totalHeight = in.readU32();
        const uint32_t viewportHeight = in.readU32();
        const auto path = vesko::media::ScreenshotStitcher::stitch(dir, outputPath, ratio,
                                                                   totalHeight, viewportHeight);
        out.writeUtf8(path.string());
    });

    ops.add(vesko::wire::Op::generateImageThumbnails, [](Reader& in, Writer& out) {
        const std::string documentsPath = in.readUtf8();
        const std::string imagePath = in.readUtf8();
        // The widths are copied below into the plain vector that generate takes; an empty list
        // gives an empty vector.
        const auto widths = in.readList([](Reader& r) { return r.readU32(); });
        (void)vesko::media::ImageThumbnailer(std::filesystem::path(documentsPath))
            .generate(std::filesystem::path(imagePath),
                      std::vector<uint32_t>(widths.begin(), widths.end()));
        (void)out;
    });

    ops.add(vesko::wire::Op::resizeImage, [](Reader& in, Writer& out) {
        const std::string path = in.readUtf8();
        // The short side comes before the long one. Both are plain 32-bit numbers, so a swap would
        // compile without a warning and exchange the two limits.
        const uint32_t shortSideMax = in.readU32();
        const uint32_t longSideMax = in.readU32();
        const auto kept = vesko::media::ImageResizer::resize(path, shortSideMax, longSideMax);
        // The reply is the path resize returned, not an echo of the one in the request.
        out.writeUtf8(kept.string());
    });
}
