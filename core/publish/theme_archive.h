#pragma once

#include <cstdint>
#include <filesystem>

namespace vesko::publish {

// Unpacks a theme archive (zip) into "<themesCache>/<sha-256 of the archive>/", once. Entries
// with absolute names, "..", backslashes, symlinks or other special files are refused, as are
// archives past the entry count or whose entries inflate past their caps; nothing is written
// outside the cache, and a refused archive leaves nothing behind. `fresh` unpacks again.
class ThemeArchive final {
public:
    static constexpr std::int64_t kMaxEntries = 2000;
    static constexpr std::uint64_t kMaxEntryBytes = 16 * 1024 * 1024;
    static constexpr std::uint64_t kMaxTotalBytes = 64 * 1024 * 1024;

    // Answers the folder; throws std::runtime_error with the reason when refused.
    [[nodiscard]] static std::filesystem::path unpack(const std::filesystem::path& archive,
                                                      const std::filesystem::path& themesCache,
                                                      bool fresh = false);
    [[nodiscard]] static std::string sha256Hex(const std::filesystem::path& file);

    ThemeArchive() = delete;
};

} // namespace vesko::publish
