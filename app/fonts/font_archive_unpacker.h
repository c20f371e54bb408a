#pragma once

#include "fonts/font_install_limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mirt::fonts {

// Unpacks a font archive flat into a folder: only font files, each under the last part of its
// name, never a name with "..". Sizes are checked against the limits before anything is
// written.
class FontArchiveUnpacker final {
public:
    // Answers the written names in archive order; raises std::runtime_error.
    [[nodiscard]] static QStringList unpack(const QByteArray& archive, const QString& folder,
                                            const FontInstallLimits& limits);
    // The name an entry is written under, or empty when it is skipped.
    [[nodiscard]] static QString targetName(const QString& entryName);
};

} // namespace mirt::fonts
