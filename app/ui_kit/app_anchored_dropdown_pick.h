#pragma once

namespace mirt::ui_kit {

// What a closed list answers when a row was taken. Lists answer std::optional of this, so
// "nothing picked" stays apart from "picked the entry whose value is empty" (T may itself be
// an optional).
template <typename T> struct AppAnchoredDropdownPick {
    T value;

    bool operator==(const AppAnchoredDropdownPick&) const = default;
};

} // namespace mirt::ui_kit
