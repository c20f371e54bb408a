/*
 * Reads typed values out of parsed JSON and builds JSON from Qt values again. Reads by key look
 * their member up through presentMember, which treats null as missing, and each then decides
 * whether that means an error, a default or none. A present value of the wrong type ends in
 * failType, so a default does not hide bad data. The builders check nothing and give shapes that
 * the matching reads accept.
 */
#include "fonts/font_json_fields.h"

#include "fonts/font_format_error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace mirt::fonts {

namespace {

// The pointer refers into object, so it is good only while that object lives unchanged. In
// nlohmann's library, find gives end() on a value that is not an object, so such a value reads as
// having no members.
const FontJson* presentMember(const FontJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Being noreturn lets callers use a pointer right after their check, and lets requiredInteger end
// on this call without a return.
[[noreturn]] void failType(const char* key, const char* expected)
{
    throw FontFormatError(std::string("\"") + key + "\" must be " + expected);
}

[[noreturn]] void failMissing(const char* key)
{
    throw FontFormatError(std::string("\"") + key + "\" is required");
}

} // namespace

// The caller's what takes the key's place in the message, so passing manifest.json gives
// "manifest.json" must be an object.
void FontJsonFields::requireObject(const FontJson& value, const char* what)
{
    if (!value.is_object()) {
        failType(what, "an object");
    }
}

QString FontJsonFields::toText(const FontJson& value, const char* key)
{
    if (!value.is_string()) {
        failType(key, "text");
    }
    // get_ref borrows the stored string without copying it; it is valid here because the type was
    // checked above. fromStdString decodes it as UTF-8.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

QString FontJsonFields::requiredText(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        failMissing(key);
    }
    return toText(*value, key);
}

std::optional<QString> FontJsonFields::optionalText(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return toText(*value, key);
}

bool FontJsonFields::requiredBool(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        failMissing(key);
    }
    if (!value->is_boolean()) {
        failType(key, "a boolean");
    }
    return value->get<bool>();
}

// The fallback covers a missing or null member only: with fallback true, a member holding the text
// "no" raises and does not give true.
bool FontJsonFields::boolOr(const FontJson& object, const char* key, bool fallback)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        failType(key, "a boolean");
    }
    return value->get<bool>();
}

qint64 FontJsonFields::requiredInteger(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        failMissing(key);
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max())) {
            failType(key, "a size in range");
        }
        return qint64(number);
    }
    if (value->is_number_float()) {
        // trunc cuts towards zero, so 12.9 gives 12 and -12.9 gives -12.
        const double number = std::trunc(value->get<double>());
        // The bound lies just under 2^63, about 9.22e18, because casting a double outside the
        // range of qint64 is undefined. NaN and the infinities are stopped by isfinite.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18) {
            failType(key, "a size in range");
        }
        return qint64(number);
    }
    failType(key, "a number");
}

QStringList FontJsonFields::textList(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_array()) {
        failType(key, "a list of text");
    }
    QStringList list;
    // One element that is not text refuses the whole list; the message names the list's key, not
    // the position.
    for (const FontJson& element : *value) {
        list.append(toText(element, key));
    }
    return list;
}

FontOrderedMap<QString> FontJsonFields::textMap(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    FontOrderedMap<QString> map;
    if (value == nullptr) {
        return map;
    }
    if (!value->is_object()) {
        failType(key, "an object of text");
    }
    // The error for a bad element carries the outer key, not the name inside the map.
    for (const auto& [name, element] : value->items()) {
        map.insertOrAssign(QString::fromStdString(name), toText(element, key));
    }
    return map;
}

FontOrderedMap<QStringList> FontJsonFields::textListMap(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    FontOrderedMap<QStringList> map;
    if (value == nullptr) {
        return map;
    }
    if (!value->is_object()) {
        failType(key, "an object of text lists");
    }
    for (const auto& [name, element] : value->items()) {
        // Checked per name, since iterating a plain value would not fail by itself. An empty array
        // passes and is kept as an empty list.
        if (!element.is_array()) {
            failType(key, "an object of text lists");
        }
        QStringList list;
        for (const FontJson& text : element) {
            list.append(toText(text, key));
        }
        map.insertOrAssign(QString::fromStdString(name), list);
    }
    return map;
}

const FontJson* FontJsonFields::optionalObject(const FontJson& object, const char* key)
{
    const FontJson* value = presentMember(object, key);
    if (value != nullptr && !value->is_object()) {
        failType(key, "an object");
    }
    return value;
}

FontJson FontJsonFields::fromText(const QString& text)
{
    return FontJson(text.toStdString());
}

// None becomes JSON null, which optionalText reads back as none, so the value survives a round
// trip.
FontJson FontJsonFields::fromOptionalText(const std::optional<QString>& text)
{
    return text ? fromText(*text) : FontJson(nullptr);
}

FontJson FontJsonFields::fromTextMap(const FontOrderedMap<QString>& map)
{
    // Starting from object() makes an empty map come out as {}; a default-made FontJson would be
    // null.
    FontJson object = FontJson::object();
    for (const auto& [key, value] : map) {
        object[key.toStdString()] = value.toStdString();
    }
    return object;
}

FontJson FontJsonFields::fromTextListMap(const FontOrderedMap<QStringList>& map)
{
    FontJson object = FontJson::object();
    for (const auto& [key, value] : map) {
        object[key.toStdString()] = fromTextList(value);
    }
    return object;
}

FontJson FontJsonFields::fromTextList(const QStringList& list)
{
    FontJson array = FontJson::array();
    for (const QString& text : list) {
        array.push_back(text.toStdString());
    }
    return array;
}

} // namespace mirt::fonts
