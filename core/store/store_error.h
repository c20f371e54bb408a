#pragma once

#include <stdexcept>
#include <string>

namespace vesko::store {

// A refusal or failure of the notes store; the message is shown to the caller as it is.
class StoreError final : public std::runtime_error {
public:
    explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vesko::store
