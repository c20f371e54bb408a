#pragma once

#include <set>
#include <string>
#include <string_view>

namespace vesko::exchange {

// File and folder names inside an archive: characters that some file systems refuse and
// control characters become "_", leading and trailing blanks and dots go, so no "." or ".."
// segment can ever reach a path; clashes get " (2)", " (3)", ….
class ExchangePathName final {
public:
    [[nodiscard]] static std::string segment(std::string_view name, std::string_view fallback);
    // `base` + " (n)" + `suffix`, the first not in `taken` (compared case-insensitively); adds it.
    [[nodiscard]] static std::string unique(const std::string& base, const std::string& suffix,
                                            std::set<std::string>& taken);
    // True for an archive entry name that may be read: relative, "/" separated, no "..",
    // no "\", no drive letter.
    [[nodiscard]] static bool safeEntryName(std::string_view name);
};

} // namespace vesko::exchange
