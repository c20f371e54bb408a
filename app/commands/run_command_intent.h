#pragma once

#include <QString>

namespace mirt::commands {

// The request of a key chord to run a command.
struct RunCommandIntent final {
    QString commandId;

    bool operator==(const RunCommandIntent&) const = default;
};

} // namespace mirt::commands
