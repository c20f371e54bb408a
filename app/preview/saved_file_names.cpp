/*
 * Reduces a path to its last segment and a long name to 32 units, the ellipsis counted in, for
 * one-line display.
 */
#include "preview/saved_file_names.h"

namespace mirt::preview {

QString truncateFileNameForDisplay(const QString& name)
{
    if (name.size() <= 32) {
        return name;
    }
    return name.left(31) + QChar(0x2026);
}

QString fileNameFromPath(const QString& path)
{
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace mirt::preview
