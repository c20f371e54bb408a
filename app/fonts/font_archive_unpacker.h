#pragma once

#include "fonts/font_install_limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace mirt::fonts {

// A font package past the bounds on files or bytes.
class FontPackageTooLarge final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unpacks a font archive flat into a folder: only font files, each under the last part of its
// name, never a name with "..". The count of files and their stated sizes are checked against
// the limits before anything is written, and the bytes really inflated while writing, since a
// ZIP's stated sizes can lie.
class FontArchiveUnpacker final {
public:
    // Answers the written names in archive order. Raises FontPackageTooLarge past a bound and
    // std::runtime_error for any other failure; what was written by then stays in `folder`,
    // which is meant to be a staging folder of the caller's.
    [[nodiscard]] static QStringList unpack(const QByteArray& archive, const QString& folder,
                                            const FontInstallLimits& limits);
    // The name an entry is written under, or empty when it is skipped.
    [[nodiscard]] static QString targetName(const QString& entryName);
};

} // namespace mirt::fonts
