// resolveImagePath: the file behind a preview picture address.

#include "abi/operation_registry.h"
#include "media/image_path_resolver.h"

#include <filesystem>

using vesko::wire::Reader;
using vesko::wire::Writer;

VESKO_CORE_OPERATIONS(media)
{
    ops.add(vesko::wire::Op::resolveImagePath, [](Reader& in, Writer& out) {
        const std::string documentsPath = in.readUtf8();
        const std::string url = in.readUtf8();
        const auto width = in.readOption([](Reader& r) { return r.readU32(); });
        const auto path = vesko::media::ImagePathResolver(std::filesystem::path(documentsPath))
                              .resolve(url, width);
        out.writeUtf8(path.string()); // paths are UTF-8 on this platform
    });
}
