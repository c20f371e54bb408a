#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace mirt::platform {

// Who may read what the program writes. Notes, titles, settings and logs are the user's alone:
// every file the program creates is owner-only from its first byte, because the process mask
// is narrowed before anything is written. Files the user saves to a place of their choosing
// (exports) take the mode the user's own mask gives.
class FileModes final {
public:
    static constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Narrows the process mask to owner-only and remembers the user's; call first in main.
    // Later calls change nothing. Children started afterwards inherit the narrow mask, unless
    // started through `UserLauncher`.
    static void keepNewFilesPrivate();
    // The user's own mask: as it was before keepNewFilesPrivate, else the present one.
    [[nodiscard]] static mode_t userMask();
    // The mode a new file would have under the user's own mask (0666 without the masked bits).
    [[nodiscard]] static QFileDevice::Permissions usualPermissions();
    // Takes read, write and execute away from group and others for every file and folder
    // under `roots` (links are not followed). Answers how many were changed.
    static int narrowExisting(const QStringList& roots);
    // Copies `source` to `target` through a private temporary file (never QFile::copy, which
    // gives the copy the source's mode). Answers an empty text on success, else the reason.
    [[nodiscard]] static QString copyOwnerOnly(const QString& source, const QString& target);
};

} // namespace mirt::platform
