#pragma once

#include <QString>
#include <QStringList>

namespace mirt::editor {

// The fallback families that follow `overrideFamily` when it replaces a style's family: the
// previous family, then its fallbacks, trimmed, without empty names, the override or repeats.
[[nodiscard]] QStringList fallbackAfterOverride(const QString& overrideFamily,
                                                const QString& previousFamily,
                                                const QStringList& previousFallback);

} // namespace mirt::editor
