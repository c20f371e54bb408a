/*
 * Checks and reads the JSON arguments of one operation. The check method compares the whole object
 * with a parameter list, while the typed readers look up one key and test its type themselves, so
 * they do not depend on check having run. Every reader of a mandatory value goes through required,
 * which turns an absent or null value into an ArgumentError. The optional readers ask has first
 * and then use the strict reader.
 */
#include "driver_arguments.h"

#include <algorithm>
#include <string>

namespace vesko_call {

DriverArguments::DriverArguments(Json arguments) : m_arguments(std::move(arguments))
{
    // Null becomes an empty object, so an operation without parameters can be run with no
    // arguments. Any other JSON that is not an object is refused below.
    if (m_arguments.is_null()) {
        m_arguments = Json::object();
    }
    if (!m_arguments.is_object()) {
        throw ArgumentError("the arguments must be a JSON object");
    }
}

const char* parameterTypeName(ParameterType type)
{
    switch (type) {
    case ParameterType::text:
        return "string";
    case ParameterType::boolean:
        return "boolean";
    case ParameterType::integer:
        return "integer";
    case ParameterType::textList:
        return "array of strings";
    }
    // Reached only for a value outside the enumerators; the function would otherwise end without
    // returning anything.
    return "value";
}

namespace {

bool hasType(const Json& value, ParameterType type)
{
    switch (type) {
    case ParameterType::text:
        return value.is_string();
    case ParameterType::boolean:
        return value.is_boolean();
    case ParameterType::integer:
        // Tests how the number is stored, so 3 passes and 3.0 is refused.
        return value.is_number_integer();
    case ParameterType::textList:
        // An empty array passes, since all_of is true for no items; ["a", 1] fails on its second
        // item.
        return value.is_array() && std::all_of(value.begin(), value.end(),
                                               [](const Json& item) { return item.is_string(); });
    }
    return false;
}

std::string keyList(std::span<const DriverParameter> parameters)
{
    if (parameters.empty()) {
        return "none";
    }
    std::string keys;
    for (const DriverParameter& parameter : parameters) {
        // The separator goes before each key but the first: title and content give "title,
        // content".
        keys += (keys.empty() ? "" : ", ") + std::string(parameter.name);
    }
    return keys;
}

} // namespace

void DriverArguments::check(std::span<const DriverParameter> parameters) const
{
    // Unknown keys are refused before missing ones are looked for, so a misspelt required key is
    // reported by the spelling that was typed.
    for (const auto& [key, value] : m_arguments.items()) {
        const auto known = std::find_if(parameters.begin(), parameters.end(),
                                        [&key](const DriverParameter& p) { return p.name == key; });
        if (known == parameters.end()) {
            throw ArgumentError("unknown argument \"" + key + "\" (known: " + keyList(parameters) +
                                ")");
        }
        // Null passes here whatever the type, but has counts it as absent, so a required parameter
        // set to null fails in the loop below.
        if (!value.is_null() && !hasType(value, known->type)) {
            const std::string_view type = parameterTypeName(known->type);
            // Picks the article: "an integer" and "an array of strings", but "a boolean".
            const bool vowel = type.find_first_of("aeiou") == 0;
            throw ArgumentError("argument \"" + key + "\" must be " + (vowel ? "an " : "a ") +
                                std::string(type));
        }
    }
    for (const DriverParameter& parameter : parameters) {
        // Copied into a string first, because a string_view need not end in a null character.
        if (parameter.required && !has(std::string(parameter.name).c_str())) {
            throw ArgumentError("missing argument \"" + std::string(parameter.name) + "\"");
        }
    }
}

bool DriverArguments::has(const char* name) const
{
    // contains comes first because at throws on a missing key.
    return m_arguments.contains(name) && !m_arguments.at(name).is_null();
}

const Json& DriverArguments::required(const char* name) const
{
    if (!has(name)) {
        throw ArgumentError(std::string("missing argument \"") + name + "\"");
    }
    return m_arguments.at(name);
}

const Json& DriverArguments::raw(const char* name) const
{
    return required(name);
}

QString DriverArguments::text(const char* name) const
{
    const Json& value = required(name);
    if (!value.is_string()) {
        throw ArgumentError(std::string("argument \"") + name + "\" must be a string");
    }
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> DriverArguments::optionalText(const char* name) const
{
    // Absent or null gives no value, while a value of the wrong type still throws.
    return has(name) ? std::optional<QString>(text(name)) : std::nullopt;
}

bool DriverArguments::boolean(const char* name) const
{
    const Json& value = required(name);
    if (!value.is_boolean()) {
        throw ArgumentError(std::string("argument \"") + name + "\" must be true or false");
    }
    return value.get<bool>();
}

int64_t DriverArguments::integer(const char* name) const
{
    const Json& value = required(name);
    if (!value.is_number_integer()) {
        throw ArgumentError(std::string("argument \"") + name + "\" must be an integer");
    }
    return value.get<int64_t>();
}

std::optional<int64_t> DriverArguments::optionalInteger(const char* name) const
{
    return has(name) ? std::optional<int64_t>(integer(name)) : std::nullopt;
}

} // namespace vesko_call
