#pragma once

#include <functional>

namespace mirt::ui_kit {

// Process-wide bookkeeping that lets one Escape press be consumed once: a control that handles
// Escape itself marks a deferral, and anchored lists report what they closed on the same
// press, so that the enclosing adaptive modal does not also close.
class ModalEscapeState final {
public:
    // Hooks of the anchored dropdown lists; until they register, no list is ever open.
    struct DropdownHooks {
        std::function<bool()> hasAnyOpen;
        std::function<bool()> dismissAnyOpen;
        std::function<int()> pendingParentEscapeSuppressions;
    };

    // Above 0 while an Escape that has been handled is still being delivered.
    [[nodiscard]] static int pendingEscapeDeferrals();
    // Adds 1, and subtracts it again after the current event (never below 0).
    static void markAdaptiveModalEscapeDeferral();

    static void setDropdownHooks(DropdownHooks hooks);
    [[nodiscard]] static bool hasAnyDropdownOpen();
    static bool dismissAnyDropdown();
    [[nodiscard]] static int pendingDropdownEscapeSuppressions();
};

} // namespace mirt::ui_kit
