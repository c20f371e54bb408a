/*
 * Holds one start-up exception in a static slot until a service can take it over. seed() fills the
 * slot, and report() moves the error out and passes it on as a failure event.
 */
#include "analytics/pending_init_library_failure.h"

#include "analytics/analytics_service.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcPendingFailure, "mirt.analytics")

namespace mirt::analytics {

namespace {

struct Slot {
    std::exception_ptr error;
    QString stackTrace;
    bool seeded = false;
};

Slot& pendingSlot()
{
    static Slot slot;
    return slot;
}

} // namespace

void PendingInitLibraryFailure::seed(std::exception_ptr error, QString stackTrace)
{
    Slot& slot = pendingSlot();
    // The flag stays set after report(), so a second failure is ignored even once the first is
    // gone. A null error leaves the slot free for a later one.
    if (slot.seeded || !error) {
        return;
    }
    slot.seeded = true;
    slot.error = std::move(error);
    slot.stackTrace = std::move(stackTrace);
    qCDebug(lcPendingFailure).noquote()
        << "pending init_library_fail queued error_kind=" + AnalyticsService::errorKind(slot.error);
}

bool PendingInitLibraryFailure::isPending()
{
    return static_cast<bool>(pendingSlot().error);
}

void PendingInitLibraryFailure::report(AnalyticsService& service)
{
    Slot& slot = pendingSlot();
    if (!slot.error) {
        return;
    }
    // Emptied before the service is called, so the failure cannot be reported twice.
    const std::exception_ptr error = std::exchange(slot.error, nullptr);
    slot.stackTrace.clear();
    service.trackFailure(QStringLiteral("init_library_fail"), {}, error,
                         platform::Logging::describe(error));
}

void PendingInitLibraryFailure::resetForTesting()
{
    pendingSlot() = Slot{};
}

} // namespace mirt::analytics
