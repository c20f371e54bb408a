#include "store/version_codec.h"

#include "store/store_error.h"

#include <zlib.h>

namespace vesko::store {

std::vector<unsigned char> VersionCodec::pack(std::string_view text)
{
    uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(packedSize);
    const int rc =
        compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        throw StoreError("cannot compress a note version");
    }
    packed.resize(packedSize);
    return packed;
}

std::string VersionCodec::unpack(const std::vector<unsigned char>& packed, std::size_t size)
{
    std::string text(size, '\0');
    uLongf textSize = static_cast<uLongf>(size);
    const int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &textSize, packed.data(),
                              static_cast<uLong>(packed.size()));
    if (rc != Z_OK || textSize != size) {
        throw StoreError("a stored note version is damaged");
    }
    return text;
}

} // namespace vesko::store
