#pragma once

#include <stdexcept>
#include <string>

namespace mirt::fonts {

// A catalogue or manifest that breaks a rule of its format; the whole document is unreadable.
class FontFormatError final : public std::runtime_error {
public:
    explicit FontFormatError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace mirt::fonts
