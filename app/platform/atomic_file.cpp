#include "platform/atomic_file.h"

#include "platform/file_modes.h"

#include <QFileInfo>
#include <QSaveFile>

namespace mirt::platform {

QString writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when it is flushed inside commit() goes
    // unnoticed by QSaveFile, which then renames the cut-off file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    // The mode is set on the temporary file before any byte is in it.
    const bool moded = access == FileAccess::ownerOnly ? file.setPermissions(FileModes::kOwnerOnly)
                       : existed ? true
                                 : file.setPermissions(FileModes::usualPermissions());
    if (!moded || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace mirt::platform
