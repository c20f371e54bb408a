#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::settings {

// The one, process-wide place where a settings page that may hold unsaved input registers the
// check that asks before it is left. The settings modal asks it before leaving that page or
// closing; with nothing registered, leaving goes ahead at once.
class SettingsLeaveCheckSlot final {
public:
    using Check = std::function<QCoro::Task<bool>()>;

    // Registers the check, replacing any earlier one; returns a token for clear().
    static int install(Check check);
    // Clears the slot when `token` is still the registered check's.
    static void clear(int token);
    [[nodiscard]] static bool isInstalled();
    // Whether leaving is allowed: the registered check's answer, true with none.
    [[nodiscard]] static QCoro::Task<bool> confirmLeave();
};

} // namespace mirt::settings
