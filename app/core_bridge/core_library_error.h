#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::core_bridge {

// The native core library could not be opened, or lacks an entry point.
class CoreLibraryError final : public std::runtime_error {
public:
    explicit CoreLibraryError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace mirt::core_bridge
