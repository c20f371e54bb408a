#pragma once

#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

// Gives the recent-notes store of `container` its folders (the application-support folder and
// the documents root) and loads the list before the first screen.
QCoro::Task<void> refreshRecentNotesAtStartup(platform::ProviderContainer& container);

} // namespace mirt::shell
