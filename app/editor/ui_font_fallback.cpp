/*
 * Builds a duplicate-free font fallback list in order of preference, with one shared filter for
 * each candidate.
 */
#include "editor/ui_font_fallback.h"

namespace mirt::editor {

QStringList fallbackAfterOverride(const QString& overrideFamily, const QString& previousFamily,
                                  const QStringList& previousFallback)
{
    QStringList result;
    const QString override = overrideFamily.trimmed();
    auto take = [&](const QString& name) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && trimmed != override && !result.contains(trimmed))
            result.append(trimmed);
    };
    // Going first gives it precedence: override "A", previous "B" and fallbacks " B", "A", "C"
    // yield "B", "C".
    take(previousFamily);
    for (const QString& name : previousFallback)
        take(name);
    return result;
}

} // namespace mirt::editor
