#pragma once
// Reading an operation's arguments from the JSON object given on the command line.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace vesko_call {

using Json = nlohmann::ordered_json;

// An argument is missing or has the wrong JSON type.
class ArgumentError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ParameterType { text, boolean, integer, textList };

[[nodiscard]] const char* parameterTypeName(ParameterType type);

// One argument key an operation reads.
struct DriverParameter {
    std::string_view name;
    ParameterType type = ParameterType::text;
    bool required = false;
    // What the value means, for the help text; empty when the name says it.
    std::string_view about;
};

// Typed access to the members of the arguments object.
class DriverArguments final {
public:
    explicit DriverArguments(Json arguments);

    // Refuses keys that are not parameters (a misspelt filter would otherwise be ignored and
    // widen the result), missing required ones and values of the wrong type; null counts as
    // absent.
    void check(std::span<const DriverParameter> parameters) const;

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
