#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// $MIRT_DOCUMENTS_ROOT, when set, replaces the documents root (tests, portable use).
inline constexpr const char* kDocumentsRootVariable = "MIRT_DOCUMENTS_ROOT";

// The documents root "MirtNote" in the user's documents folder, created with its parents on
// every call. Throws std::runtime_error when it cannot be found or created.
[[nodiscard]] QString appDocumentsDirectory();
[[nodiscard]] QCoro::Task<QString> getAppDocumentsDirectory();

// The application-support folder, created when absent.
[[nodiscard]] QString appSupportDirectory();

} // namespace mirt::shell
