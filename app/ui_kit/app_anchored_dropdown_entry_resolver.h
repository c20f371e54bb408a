#pragma once

#include "ui_kit/app_anchored_dropdown_entry.h"

#include <QList>
#include <algorithm>

namespace mirt::ui_kit {

// Labels and values of entry lists for the dropdown fields.
class AppAnchoredDropdownEntryResolver final {
public:
    // The label of the first entry with `value`; the first entry's label when none has it;
    // empty for an empty list.
    template <typename T>
    [[nodiscard]] static QString labelFor(const QList<AppAnchoredDropdownEntry<T>>& entries,
                                          const T& value)
    {
        if (entries.isEmpty())
            return QString();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return entry.value == value; });
        return it != entries.end() ? it->label : entries.first().label;
    }

    // `value` when the list is empty or offers it; else `fallback`. Keeps a stored value that
    // is no longer offered from reaching a field.
    template <typename T>
    [[nodiscard]] static T coerceValue(const QList<AppAnchoredDropdownEntry<T>>& entries,
                                       const T& fallback, const T& value)
    {
        if (entries.isEmpty() || contains(entries, value))
            return value;
        return fallback;
    }

    template <typename T>
    [[nodiscard]] static bool contains(const QList<AppAnchoredDropdownEntry<T>>& entries,
                                       const T& value)
    {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const auto& entry) { return entry.value == value; });
    }
};

} // namespace mirt::ui_kit
