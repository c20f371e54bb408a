/*
 * Keeps one leave check in a function-local static, so that the page installing it and the caller
 * of confirmLeave() reach the same holder without knowing each other.
 */
#include "settings/settings_leave_check_slot.h"

namespace mirt::settings {

namespace {

struct LeaveCheckHolder {
    SettingsLeaveCheckSlot::Check check;
    int token = 0;
};

LeaveCheckHolder& leaveCheckHolder()
{
    static LeaveCheckHolder holder;
    return holder;
}

} // namespace

int SettingsLeaveCheckSlot::install(Check check)
{
    LeaveCheckHolder& holder = leaveCheckHolder();
    holder.check = std::move(check);
    // If one page installs with token 1 and the next with 2, a late clear(1) no longer matches and
    // leaves the newer check in place.
    return ++holder.token;
}

void SettingsLeaveCheckSlot::clear(int token)
{
    LeaveCheckHolder& holder = leaveCheckHolder();
    if (holder.token == token)
        holder.check = nullptr;
}

bool SettingsLeaveCheckSlot::isInstalled()
{
    return bool(leaveCheckHolder().check);
}

QCoro::Task<bool> SettingsLeaveCheckSlot::confirmLeave()
{
    // A copy: the page may clear the slot while its check runs.
    const Check check = leaveCheckHolder().check;
    if (!check)
        co_return true;
    co_return co_await check();
}

} // namespace mirt::settings
