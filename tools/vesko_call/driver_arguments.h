#pragma once
// Reading an operation's arguments from the JSON object given on the command line.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace vesko_call {

using Json = nlohmann::ordered_json;

// An argument is missing or has the wrong JSON type.
class ArgumentError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed access to the members of the arguments object.
class DriverArguments final {
public:
    explicit DriverArguments(Json arguments);

    [[nodiscard]] QString text(const char* name) const;
    [[nodiscard]] std::optional<QString> optionalText(const char* name) const;
    [[nodiscard]] bool boolean(const char* name) const;
    [[nodiscard]] int64_t integer(const char* name) const;
    [[nodiscard]] std::optional<int64_t> optionalInteger(const char* name) const;
    [[nodiscard]] const Json& raw(const char* name) const;
    [[nodiscard]] bool has(const char* name) const;

private:
    [[nodiscard]] const Json& required(const char* name) const;

    Json m_arguments;
};

[[nodiscard]] inline Json toJson(const QString& text)
{
    return text.toStdString();
}

} // namespace vesko_call
