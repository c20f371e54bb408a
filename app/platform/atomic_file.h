#pragma once

#include <QByteArray>
#include <QString>

namespace mirt::platform {

// Who may read a file written by writeFileAtomically.
enum class FileAccess {
    // The program's own files: owner-only, also when an existing file was readable by others.
    ownerOnly,
    // A file the user saves where they choose: an existing file keeps its mode, a new one gets
    // the mode the user's own mask gives.
    usual,
};

// Replaces the file at `path` with `bytes` all at once: a crash or a full disk leaves the old
// content or the new one, never a cut-off file. Answers an empty text on success, else the
// reason.
[[nodiscard]] QString writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          FileAccess access = FileAccess::ownerOnly);

} // namespace mirt::platform
