#pragma once

#include <string_view>

namespace vesko::store {

// How deeply a JSON text nests its arrays and objects, measured without parsing it. Everything
// that turns a parsed value back into text (or walks it) recurses once per level, so JSON from
// outside the process is measured before it is parsed and refused beyond kMaxDepth.
class JsonNesting final {
public:
    // Front matter and request bodies never come near this; hostile input goes far past it.
    static constexpr int kMaxDepth = 64;

    // The deepest level reached (0 for a scalar), stopping early once it exceeds `limit`.
    [[nodiscard]] static int depth(std::string_view json, int limit = kMaxDepth);
    [[nodiscard]] static bool withinLimit(std::string_view json, int limit = kMaxDepth)
    {
        return depth(json, limit) <= limit;
    }
};

} // namespace vesko::store
