#pragma once

#include <string>
#include <string_view>

namespace vesko::store {

// Random (version 4) UUIDs in their canonical text form; never all digits, so they can't be
// mistaken for a paging offset.
class Uuid final {
public:
    [[nodiscard]] static std::string v4();
    [[nodiscard]] static bool isCanonical(std::string_view text);
};

} // namespace vesko::store
