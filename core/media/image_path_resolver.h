#pragma once
// Maps a preview picture address ("vesko://assets/uploads/...") to the file to serve. Only
// files inside "<documents root>/uploads/" are ever named; anything else is refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vesko::media {

class ImagePathResolver {
public:
    explicit ImagePathResolver(std::filesystem::path documentsRoot);

    // The file for the address at the wanted display width. A thumbnail at least that wide
    // ("uploads/.thumbs/<width>/<relative path>") is preferred when one exists; otherwise the
    // original. Throws std::invalid_argument for an address that is not a picture under
    // "uploads/" (wrong prefix, "..", a path leaving the folder, also through a link).
    [[nodiscard]] std::filesystem::path resolve(const std::string& url,
                                                std::optional<uint32_t> width) const;

    static constexpr uint32_t kThumbnailWidths[] = {640, 1200, 1600};

private:
    [[nodiscard]] std::filesystem::path relativeUploadPath(const std::string& url) const;

    std::filesystem::path m_root;
};

} // namespace vesko::media
