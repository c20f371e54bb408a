#pragma once
// Exceptions that operations throw to choose their reply. Any other std::exception becomes an
// error reply (kind 1) of the operation's error style; see core/README.md, "Errors".

#include <stdexcept>

namespace vesko::core {

// The operation was aborted rather than refused: the reply is a fault (kind 3), which the
// application raises as CoreFaultException whatever the operation's error style.
class OperationAborted final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vesko::core
