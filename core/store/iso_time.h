#pragma once

#include <cstdint>
#include <string>

namespace vesko::store {

// Store times: milliseconds since the epoch for ordering, ISO 8601 UTC text for callers.
class IsoTime final {
public:
    [[nodiscard]] static std::int64_t nowMs();
    // "2024-05-01T12:34:56.789Z"
    [[nodiscard]] static std::string format(std::int64_t epochMs);
};

} // namespace vesko::store
