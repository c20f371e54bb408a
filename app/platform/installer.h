#pragma once

#include <QString>

namespace mirt::platform {

// Hands an update package, already verified by the caller, to the system's installer (the
// application associated with its type). The caller decides whether to quit afterwards.
class Installer {
public:
    virtual ~Installer() = default;

    // True when the system accepted the file; false for a missing file or a refusal.
    [[nodiscard]] virtual bool install(const QString& packagePath) = 0;
};

} // namespace mirt::platform
