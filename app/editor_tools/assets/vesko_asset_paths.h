#pragma once
// Extension rules of stored assets and the Markdown of one stored asset. The asset reference
// is "vesko://assets/" + the first 12 digits of the content's SHA-256 + "." + extension.

#include <QString>
#include <optional>

namespace mirt::editor_tools {

inline const QString kVeskoAssetScheme = QStringLiteral("vesko://assets/");

// The text after the last "." of the file name, lower-cased and trimmed ("\" counts as "/");
// none when the name has no "." or ends with it.
[[nodiscard]] std::optional<QString> veskoLowercaseExtensionFromPath(const QString& path);
// The extension, or "jpg" when there is none.
[[nodiscard]] QString veskoImageExtensionOrDefault(const QString& path);
[[nodiscard]] bool isVeskoImagePath(const QString& path);
// SVG is stored as it is.
[[nodiscard]] bool shouldSkipVeskoImageResize(const QString& path);
// GIF and SVG get no thumbnails.
[[nodiscard]] bool shouldSkipVeskoImageThumbnail(const QString& path);
// The file name: the text after the last "/" ("\" counts as "/"); the whole path when there
// is none or the path ends with one.
[[nodiscard]] QString veskoBasenameFromPath(const QString& path);
// "![](reference)" for a picture path, else "[file name](reference)".
[[nodiscard]] QString buildVeskoAssetMarkdownParagraph(const QString& reference,
                                                       const QString& path);

} // namespace mirt::editor_tools
