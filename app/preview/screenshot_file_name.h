#pragma once

#include <QString>
#include <optional>

namespace mirt::preview {

// The name the save dialog proposes for a captured picture.
class ScreenshotFileName final {
public:
    static constexpr int kMaxBaseLength = 80;

    // The text after the last "." of the path; "png" when there is none.
    [[nodiscard]] static QString extension(const QString& path);
    // The trimmed title with each of \ / : * ? " < > | made "_", cut to 80 characters;
    // "screenshot" when the trimmed title is empty.
    [[nodiscard]] static QString baseName(const QString& title);
    // baseName, "." and the extension of the picture's path.
    [[nodiscard]] static QString suggested(const QString& title, const QString& picturePath);

    // The preference that keeps the folder of the last saved picture.
    static constexpr const char* kLastFolderKey = "screenshot_save_folder";
    // The folder the save dialog opens in: the last one used while it still exists, else the
    // user's pictures folder when there is one, else the home folder.
    [[nodiscard]] static QString initialFolder(const std::optional<QString>& lastUsed,
                                               const QString& pictures, const QString& home);
};

} // namespace mirt::preview
