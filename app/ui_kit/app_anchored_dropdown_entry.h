#pragma once

#include <QString>

namespace mirt::ui_kit {

// One choice of an anchored dropdown: a value (compared with ==) and the text shown for it.
template <typename T> struct AppAnchoredDropdownEntry {
    T value;
    QString label;

    bool operator==(const AppAnchoredDropdownEntry&) const = default;
};

} // namespace mirt::ui_kit
