#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mirt::editor {

// Asks the core for the system's time-zone name and keeps it for the script text-command
// bridge; keeps "UTC" on any failure. Never fails.
QCoro::Task<void> initTimeZone();

// The kept time-zone name; "UTC" until initTimeZone has answered.
[[nodiscard]] QString currentTimeZone();

} // namespace mirt::editor
