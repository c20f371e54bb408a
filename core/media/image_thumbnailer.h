#pragma once
// Thumbnails of a stored picture, kept under "uploads/.thumbs/<width>/" + the picture's path
// under "uploads/" (not under "cache", which upgrades empty). Only widths below the picture's
// own are made; an existing thumbnail is kept, since stored pictures never change.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vesko::media {

class ImageThumbnailer {
public:
    explicit ImageThumbnailer(std::filesystem::path documentsRoot);

    // Writes the missing thumbnails of `storedPicture`, which must lie inside "uploads/".
    // GIF and SVG pictures get none. Throws std::runtime_error on a path outside "uploads/"
    // or an unreadable picture; answers the thumbnails that exist afterwards.
    std::vector<std::filesystem::path> generate(const std::filesystem::path& storedPicture,
                                                const std::vector<uint32_t>& widths) const;

    // Where the thumbnail of that width of a picture at `underUploads` (relative to
    // "uploads/") lives.
    [[nodiscard]] static std::filesystem::path
    thumbnailPath(const std::filesystem::path& documentsRoot,
                  const std::filesystem::path& underUploads, uint32_t width);

    // `path` made relative to the real "uploads/" folder; empty when it is not inside it
    // (links resolved, so a link cannot lead out). Thumbnails answer ".thumbs/...".
    [[nodiscard]] static std::filesystem::path
    pathUnderUploads(const std::filesystem::path& documentsRoot, const std::filesystem::path& path);

private:
    std::filesystem::path m_root;
};

} // namespace vesko::media
