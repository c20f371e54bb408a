/*
 * Reads optional typed values out of a JSON object. Each reader fetches the field through
 * presentField, then tests its type before converting, so a mismatch ends in wrongType, whose
 * message names the key. The opposite direction, orNull, prepares an optional text for writing.
 */
#include "update/update_json_fields.h"

#include <cmath>
#include <stdexcept>

namespace mirt::update {

namespace {

// The pointer leads into the caller's object, so it must not outlive that object or a change to
// it.
const nlohmann::json* presentField(const nlohmann::json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// Being noreturn, it lets integer() end on this call without a return value.
[[noreturn]] void wrongType(const std::string& key, const char* expected)
{
    throw std::invalid_argument("manifest field \"" + key + "\" is not " + expected);
}

} // namespace

std::optional<QString> UpdateJsonFields::text(const nlohmann::json& object, const std::string& key)
{
    const nlohmann::json* value = presentField(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, "a text");
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> UpdateJsonFields::integer(const nlohmann::json& object,
                                                const std::string& key)
{
    const nlohmann::json* value = presentField(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Integers skip the double path, which would round large values.
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Out of range or not finite cannot be a build number or a percentage.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e15) {
            wrongType(key, "a usable number");
        }
        // The limit above lies below 2^53, so the cast cannot overflow; 12.9 becomes 12 and -12.9
        // becomes -12.
        return static_cast<qint64>(std::trunc(number));
    }
    wrongType(key, "a number");
}

std::optional<bool> UpdateJsonFields::boolean(const nlohmann::json& object, const std::string& key)
{
    const nlohmann::json* value = presentField(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(key, "a boolean");
    }
    return value->get<bool>();
}

nlohmann::ordered_json UpdateJsonFields::orNull(const std::optional<QString>& value)
{
    // An empty text stays an empty text; only a missing one becomes null.
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace mirt::update
