/*
 * Counts every request for a start-up check in one counter shared by the whole process and writes
 * a debug line, without contacting anything.
 */
#include "shell/cold_start_update_check_stand_in.h"

#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcColdStartUpdate, "mirt.shell.cold_start_update")

namespace mirt::shell {

namespace {

int& scheduledCounter()
{
    static int count = 0;
    return count;
}

} // namespace

void ColdStartUpdateCheckStandIn::schedule()
{
    ++scheduledCounter();
    qCDebug(lcColdStartUpdate) << "启动时更新检查尚未提供，跳过";
}

int ColdStartUpdateCheckStandIn::scheduledCount()
{
    return scheduledCounter();
}

} // namespace mirt::shell
