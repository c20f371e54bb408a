#pragma once

#include <QString>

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
};

} // namespace mirt::preview
