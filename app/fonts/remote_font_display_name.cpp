/*
 * Chooses the text under which a font is listed. Language tags are brought to one form, the best
 * matching name is picked from a map of localised names, and the result is paired with the font
 * id. Catalogue items and installed entries both pass through pick and then label, so they follow
 * the same fallbacks.
 */
#include "fonts/remote_font_display_name.h"

#include "fonts/installed_font_entry.h"
#include "fonts/remote_font_index.h"
#include "fonts/remote_font_index_item.h"

namespace mirt::fonts {

QString RemoteFontDisplayName::normalizeTag(const QString& tag)
{
    return tag.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString RemoteFontDisplayName::localeBcp47From(const QLocale& locale)
{
    // The name has the form "zh_CN": the first part gives "zh", the territory adds "-CN", and
    // normalising yields "zh-cn".
    const QStringList parts = locale.name().split(QLatin1Char('_'));
    QString tag = parts.value(0);
    const QString country = QLocale::territoryToCode(locale.territory());
    if (!country.isEmpty() && locale.territory() != QLocale::AnyTerritory) {
        tag += QLatin1Char('-') + country;
    }
    return normalizeTag(tag);
}

QString RemoteFontDisplayName::pick(const FontOrderedMap<QString>& names, const QString& plainName,
                                    const QString& localeTag)
{
    FontOrderedMap<QString> working;
    // Keys that become equal once normalised, such as "zh_CN" and "zh-cn", keep the first
    // non-blank text.
    for (const auto& [key, value] : names) {
        const QString tag = normalizeTag(key);
        const QString text = value.trimmed();
        if (!tag.isEmpty() && !text.isEmpty() && !working.contains(tag)) {
            working.insertOrAssign(tag, text);
        }
    }
    if (working.isEmpty()) {
        return plainName;
    }
    // Tries the full tag, then its language, then "en", then the plain name. With names for "zh"
    // and "en", "zh-tw" gets the "zh" one; a sibling region such as "zh-cn" is not considered.
    const QString locale = normalizeTag(localeTag);
    if (!locale.isEmpty()) {
        if (const QString* exact = working.find(locale)) {
            return *exact;
        }
        const QString segment = locale.section(QLatin1Char('-'), 0, 0);
        if (!segment.isEmpty()) {
            if (const QString* language = working.find(segment)) {
                return *language;
            }
        }
    }
    if (const QString* english = working.find(QStringLiteral("en"))) {
        return *english;
    }
    return plainName;
}

RemoteFontLabel RemoteFontDisplayName::label(const QString& name, const QString& fontId)
{
    const QString title = name.trimmed();
    const QString id = fontId.trimmed();
    if (id.isEmpty()) {
        return {title, std::nullopt};
    }
    // The id gets its own line only beside a different title; a blank title is replaced by the id.
    if (!title.isEmpty() && title != id) {
        return {title, id};
    }
    return {id, std::nullopt};
}

RemoteFontLabel RemoteFontDisplayName::fromIndexItem(const RemoteFontIndexItem& item,
                                                     const QString& localeTag)
{
    return label(pick(item.names, item.name, localeTag), item.id);
}

RemoteFontLabel RemoteFontDisplayName::forInstalled(const InstalledFontEntry& entry,
                                                    const QString& fontId,
                                                    const RemoteFontIndex& catalogue,
                                                    const QString& localeTag)
{
    // The catalogue's names win over those stored in the manifest, which serve only for fonts the
    // catalogue does not list.
    for (const RemoteFontIndexItem& item : catalogue.items) {
        if (item.id == fontId) {
            return fromIndexItem(item, localeTag);
        }
    }
    return label(pick(entry.names, entry.displayName, localeTag), fontId);
}

} // namespace mirt::fonts
