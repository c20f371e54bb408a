#pragma once

#include <cstdint>
#include <string>

namespace vesko::yaml {

// Why a text was not read.
struct YamlRefusal {
    enum class Kind { cycle, aliases, values, aliasBytes, depth };
    Kind kind = Kind::aliases;
    std::uint64_t limit = 0;

    // "its aliases expand more than 1000 times", for logs and English messages.
    [[nodiscard]] std::string reason() const;

    bool operator==(const YamlRefusal&) const = default;
};

} // namespace vesko::yaml
