#pragma once

#include <QString>
#include <exception>

namespace mirt::analytics {

class AnalyticsService;

// The native core's start-up failure, kept from start-up until analytics can report it as
// "init_library_fail": one process-wide slot, filled at most once, emptied when reported.
class PendingInitLibraryFailure final {
public:
    static void seed(std::exception_ptr error, QString stackTrace);
    [[nodiscard]] static bool isPending();
    // Reports the kept failure (its text as the message) through `service` and empties the
    // slot; nothing when it is empty.
    static void report(AnalyticsService& service);
    static void resetForTesting();
};

} // namespace mirt::analytics
