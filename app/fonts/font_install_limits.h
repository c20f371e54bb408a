#pragma once

#include <QtGlobal>

namespace mirt::fonts {

// Bounds on what one font archive may bring in, roomy enough for large CJK collections.
struct FontInstallLimits {
    // The archive, when the catalogue gives no size (otherwise the size is the bound).
    qint64 maxArchiveBytes = qint64(1) << 30;
    // One unpacked file, and all unpacked files together.
    qint64 maxEntryBytes = qint64(512) << 20;
    qint64 maxTotalBytes = qint64(2) << 30;
};

} // namespace mirt::fonts
