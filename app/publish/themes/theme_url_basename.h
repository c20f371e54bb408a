#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace mirt::publish {

// A theme address the archive name cannot be taken from.
class ThemeUrlFormatError final : public std::runtime_error {
public:
    explicit ThemeUrlFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
};

// The archive file name a theme download address ends in.
class ThemeUrlBasename final {
public:
    // Raises ThemeUrlFormatError.
    [[nodiscard]] static QString parse(const QString& address);
    // parse's message, or none when it accepts the address.
    [[nodiscard]] static std::optional<QString> validationError(const QString& address);
};

} // namespace mirt::publish
