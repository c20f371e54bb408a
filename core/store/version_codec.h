#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesko::store {

// zlib packing of the full text kept with every saved version of a note.
class VersionCodec final {
public:
    [[nodiscard]] static std::vector<unsigned char> pack(std::string_view text);
    // Throws StoreError when the stored bytes are damaged.
    [[nodiscard]] static std::string unpack(const std::vector<unsigned char>& packed,
                                            std::size_t size);
};

} // namespace vesko::store
