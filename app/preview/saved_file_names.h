#pragma once

#include <QString>

namespace mirt::preview {

// The name when it has at most 32 UTF-16 units, else its first 31 followed by "…".
[[nodiscard]] QString truncateFileNameForDisplay(const QString& name);
// The text after the last "/", or the whole text without one ("/a/b/" gives "").
[[nodiscard]] QString fileNameFromPath(const QString& path);

} // namespace mirt::preview
