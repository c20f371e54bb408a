#pragma once
// Maps an asset reference of the preview ("vesko://assets/" + 12 lower-case hex digits of the
// content digest + "." + extension) to the stored file or one of its thumbnails. Only files
// inside "<documents root>/uploads/" are ever named; any other address is refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vesko::media {

class ImagePathResolver {
public:
    explicit ImagePathResolver(std::filesystem::path documentsRoot);

    // The file for the reference at the wanted display width: the smallest thumbnail at least
    // that wide when one exists, else the original. Throws std::invalid_argument for any other
    // form of address (another scheme or host, "..", more slashes, percent escapes, an
    // absolute path) and for a stored file that leads out of "uploads/" through a link;
    // std::runtime_error when no stored file has that digest.
    [[nodiscard]] std::filesystem::path resolve(const std::string& url,
                                                std::optional<uint32_t> width) const;

    static constexpr uint32_t kThumbnailWidths[] = {640, 1200, 1600};
    static constexpr size_t kReferenceDigits = 12;

private:
    [[nodiscard]] std::filesystem::path storedFile(const std::string& digits,
                                                   const std::string& extension) const;

    std::filesystem::path m_root;
};

} // namespace vesko::media
