/*
 * Keeps one process-wide time-zone name, filled by a coroutine that asks the core and read
 * synchronously at any time.
 */
#include "editor/editor_time_zone.h"

#include "core_bridge/core_lib.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcTimeZone, "mirt.editor.timezone")

namespace mirt::editor {

namespace {
QString& storedTimeZone()
{
    static QString zone = QStringLiteral("UTC");
    return zone;
}
} // namespace

QCoro::Task<void> initTimeZone()
{
    try {
        const QString zone = (co_await core_bridge::coreApi().getTimeZone()).trimmed();
        // A blank answer counts as a failure, so readers get a non-empty name.
        storedTimeZone() = zone.isEmpty() ? QStringLiteral("UTC") : zone;
    } catch (...) {
        // Also replaces a name kept from an earlier successful call.
        storedTimeZone() = QStringLiteral("UTC");
        qCDebug(lcTimeZone).noquote() << "Time zone lookup failed, using UTC: " +
                                             platform::Logging::describe(std::current_exception());
    }
}

QString currentTimeZone()
{
    return storedTimeZone();
}

} // namespace mirt::editor
