#pragma once

#include <cstddef>
#include <cstdint>

namespace vesko::markdown {

// The one block of memory the editor and the core share for highlighting: the editor writes
// its text there as UTF-16, the analysis writes its result over the same start. Allocated
// once, aligned, and kept for the life of the process so that its address stays valid.
class SharedHighlightBuffer final {
public:
    static constexpr std::size_t kCapacity = 3u * 1024u * 1024u; // bytes
    static constexpr std::size_t kMaxCodeUnits = kCapacity / 2;
    static constexpr std::size_t kAlignment = 64;

    // The process-wide block; null when it could not be allocated.
    [[nodiscard]] static std::uint8_t* data() noexcept;

    SharedHighlightBuffer() = delete;
};

} // namespace vesko::markdown
