/*
 * Chooses a font family for a locale by trying ever looser matches over the language tags each
 * family serves: the whole tag, the same language, English, then the first family in the map.
 * Within a step the map's order decides, so reordering the map can change the result. The CSS
 * stack is built on that choice.
 */
#include "fonts/manifest_font_family_pick.h"

#include "fonts/remote_font_display_name.h"

#include <functional>

namespace mirt::fonts {

namespace {

// Tags that normalize to nothing are skipped, so `matches` never receives an empty string.
std::optional<QString> familyWhereTag(const FontOrderedMap<QStringList>& families,
                                      const std::function<bool(const QString&)>& matches)
{
    for (const auto& [family, tags] : families) {
        for (const QString& tag : tags) {
            const QString normalized = RemoteFontDisplayName::normalizeTag(tag);
            if (!normalized.isEmpty() && matches(normalized)) {
                return family;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ManifestFontFamilyPick::pickPrimary(const FontOrderedMap<QStringList>& families,
                                                           const QString& localeTag)
{
    if (families.isEmpty()) {
        return std::nullopt;
    }
    const QString locale = RemoteFontDisplayName::normalizeTag(localeTag);
    if (!locale.isEmpty()) {
        if (auto exact = familyWhereTag(families, [&](const QString& t) { return t == locale; })) {
            return exact;
        }
        const QString segment = locale.section(QLatin1Char('-'), 0, 0);
        if (!segment.isEmpty()) {
            // The hyphen keeps the match on whole subtags: for a locale normalized to "pt-br",
            // "pt" and "pt-pt" match but "ptx" does not.
            const QString prefix = segment + QLatin1Char('-');
            if (auto language = familyWhereTag(families, [&](const QString& t) {
                    return t == segment || t.startsWith(prefix);
                })) {
                return language;
            }
        }
    }
    // Only a plain "en" counts here; a family tagged "en-us" alone is passed over.
    if (auto english = familyWhereTag(families, [](const QString& t) { return t == QLatin1String("en"); })) {
        return english;
    }
    // The empty map returned at the top, so begin() is valid here.
    return families.begin()->first;
}

QStringList ManifestFontFamilyPick::cssFamilyStack(const FontOrderedMap<QStringList>& families,
                                                   const QString& localeTag)
{
    const std::optional<QString> primary = pickPrimary(families, localeTag);
    if (!primary) {
        return {};
    }
    QStringList stack{*primary};
    for (const auto& [family, tags] : families) {
        if (family != *primary && !family.trimmed().isEmpty()) {
            stack.append(family);
        }
    }
    return stack;
}

} // namespace mirt::fonts
