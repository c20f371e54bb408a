/*
 * Turns the catalogue's JSON text into a list of items, all or nothing: an exception from one
 * element discards the whole list instead of skipping that font.
 */
#include "fonts/remote_font_index.h"

#include "fonts/font_format_error.h"

namespace mirt::fonts {

RemoteFontIndex RemoteFontIndex::fromJson(const FontJson& object)
{
    FontJsonFields::requireObject(object, "fonts-index.json");
    RemoteFontIndex index;
    const auto it = object.find("items");
    // A missing or null list means an empty catalogue; a value of another type raises.
    if (it == object.end() || it->is_null()) {
        return index;
    }
    if (!it->is_array()) {
        throw FontFormatError("\"items\" must be a list");
    }
    for (const FontJson& element : *it) {
        index.items.append(RemoteFontIndexItem::fromJson(element));
    }
    return index;
}

RemoteFontIndex RemoteFontIndex::decode(const QByteArray& text)
{
    const FontJson root = FontJson::parse(text.constData(), text.constData() + text.size());
    if (!root.is_object()) {
        throw FontFormatError("fonts-index.json 根对象不是 JSON object");
    }
    return fromJson(root);
}

} // namespace mirt::fonts
