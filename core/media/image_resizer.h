#pragma once
// Scales a picture down before it is stored: the longer side to at most `longSideMax` and the
// shorter to at most `shortSideMax`, aspect kept. Pictures the preview cannot show (HEIC/HEIF,
// TIFF) become JPEG, or PNG when they have alpha; EXIF-rotated photos are written upright.

#include <cstdint>
#include <filesystem>

namespace vesko::media {

class ImageResizer {
public:
    // The path of the picture to keep: the input itself when nothing has to change (within
    // both bounds and upright, or an animated picture), else a new file beside the input.
    // Throws std::runtime_error when the picture cannot be read or written.
    [[nodiscard]] static std::filesystem::path resize(const std::filesystem::path& input,
                                                      uint32_t shortSideMax,
                                                      uint32_t longSideMax);

private:
    // A new file "<stem>.resized-<n>.<extension>" beside `input`, created empty so that two
    // resizes of one picture never write the same file.
    [[nodiscard]] static std::filesystem::path reserveOutput(const std::filesystem::path& input,
                                                             const char* extension);
};

} // namespace vesko::media
