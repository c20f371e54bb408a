#pragma once

#include <QtGlobal>

#include <chrono>

namespace mirt::fonts {

// Bounds on what one font archive may bring in, roomy enough for large CJK collections.
struct FontInstallLimits {
    // The archive, when the catalogue gives no size (otherwise the size is the bound).
    qint64 maxArchiveBytes = qint64(1) << 30;
    // One unpacked file, and all unpacked files together.
    qint64 maxEntryBytes = qint64(256) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
    // Font files written: every weight and style of a family with its web faces stays far below.
    int maxFiles = 256;
    // Unpacked bytes per archive byte: font files shrink to about half in a ZIP, so a package
    // that grows far more is a bomb. A small archive may still unpack to the floor.
    qint64 maxExpansion = 20;
    qint64 expansionFloorBytes = qint64(64) << 20;
    // One mirror's whole download: a peer sending a byte now and then never holds the install
    // longer (the largest archive at a slow 1 MB/s still fits).
    std::chrono::milliseconds archiveTotalTimeout{std::chrono::minutes(30)};

    // The bytes an archive of `archiveBytes` may unpack to.
    [[nodiscard]] qint64 totalBytesFor(qint64 archiveBytes) const
    {
        const qint64 grown = archiveBytes > maxTotalBytes / maxExpansion
                                 ? maxTotalBytes
                                 : archiveBytes * maxExpansion;
        return qMin(maxTotalBytes, qMax(expansionFloorBytes, grown));
    }
};

} // namespace mirt::fonts
