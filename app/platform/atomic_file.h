#pragma once

#include <QByteArray>
#include <QString>

namespace mirt::platform {

// Replaces the file at `path` with `bytes` all at once: a crash or a full disk leaves the old
// content or the new one, never a cut-off file. Answers an empty text on success, else the
// reason.
[[nodiscard]] QString writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace mirt::platform
