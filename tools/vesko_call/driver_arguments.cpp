#include "driver_arguments.h"

#include <string>

namespace vesko_call {

DriverArguments::DriverArguments(Json arguments) : m_arguments(std::move(arguments))
{
    if (m_arguments.is_null()) {
        m_arguments = Json::object();
    }
    if (!m_arguments.is_object()) {
        throw ArgumentError("the arguments must be a JSON object");
    }
}

bool DriverArguments::has(const char* name) const
{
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
