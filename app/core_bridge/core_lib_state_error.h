#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::core_bridge {

// The binding layer is in the wrong state for the request: used before CoreLib::init
// succeeded, initialised twice, or bound to a core built from another operation table.
class CoreLibStateError final : public std::runtime_error {
public:
    explicit CoreLibStateError(const QString& message) : std::runtime_error(message.toStdString())
    {}
};

} // namespace mirt::core_bridge
