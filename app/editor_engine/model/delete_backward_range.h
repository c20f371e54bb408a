#pragma once

namespace mirt::engine {

// Columns [startColumn, endColumn) of the caret's line that a host wants one backspace to remove.
struct DeleteBackwardRange final {
    int startColumn = 0;
    int endColumn = 0;

    [[nodiscard]] constexpr bool operator==(const DeleteBackwardRange&) const = default;
};

} // namespace mirt::engine
