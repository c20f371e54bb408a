/*
 * Turns an optional font id into the family, fallbacks and weight limit of a theme. The id itself
 * serves as the family name, with the system family behind it, or alone when the id is missing or
 * blank.
 */
#include "fonts/ui_font_resolve.h"

#include <QFontDatabase>

namespace mirt::fonts {

QString UiFontResolve::systemUiFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

UiFontResolution UiFontResolve::resolve(const std::optional<QString>& fontId)
{
    const QString id = fontId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        return {systemUiFamily(), std::nullopt};
    }
    return {id, QStringList{systemUiFamily()}};
}

ui_kit::AppTheme UiFontResolve::applyToTheme(ui_kit::AppTheme theme,
                                             const std::optional<QString>& fontId)
{
    const UiFontResolution resolved = resolve(fontId);
    theme.fontFamily = resolved.fontFamily;
    // No fallbacks becomes an empty list, which also clears what the theme held before.
    theme.fontFallbacks = resolved.fontFamilyFallback.value_or(QStringList());
    theme.heaviestTextWeight = kHeaviestUiWeight;
    return theme;
}

int UiFontResolve::normalizeUiFontWeight(int weight)
{
    return weight >= kFirstHeavyWeight ? kHeaviestUiWeight : weight;
}

// Keeps the base family reachable behind an override. Override "B", base "A" and fallbacks "B",
// "A", "C" give "A", "C": B is the override itself and the second A a duplicate. Names are trimmed
// and compared with case.
std::optional<QStringList> UiFontResolve::fallbackAfterOverride(
    const std::optional<QString>& overrideFamily, const std::optional<QString>& baseFamily,
    const std::optional<QStringList>& fallbacks)
{
    const QString replaced = overrideFamily.value_or(QString()).trimmed();
    QStringList candidates;
    if (baseFamily) {
        candidates.append(*baseFamily);
    }
    if (fallbacks) {
        candidates.append(*fallbacks);
    }
    QStringList kept;
    for (const QString& candidate : candidates) {
        const QString name = candidate.trimmed();
        if (name.isEmpty() || name == replaced || kept.contains(name)) {
            continue;
        }
        kept.append(name);
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return kept;
}

} // namespace mirt::fonts
