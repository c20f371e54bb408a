#include "platform/atomic_file.h"

#include <QSaveFile>

namespace mirt::platform {

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when it is flushed inside commit() goes
    // unnoticed by QSaveFile, which then renames the cut-off file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace mirt::platform
