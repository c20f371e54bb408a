#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mirt::platform {

// Hands an update package, already verified by the caller, to the system's installer (the
// application associated with its type). The caller decides whether to quit afterwards.
class Installer {
public:
    virtual ~Installer() = default;

    // True when the system took the file; false for a missing file, a refusal or nothing on
    // the computer that opens its type.
    [[nodiscard]] virtual QCoro::Task<bool> install(QString packagePath) = 0;
};

} // namespace mirt::platform
