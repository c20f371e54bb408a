#pragma once

#include "editor_engine/model/code_line_selection.h"

#include <QPointF>
#include <optional>

namespace mirt::engine {

// Where the floating caret, its preview and the real caret's landing place are, in the code
// field's local coordinates (each the top-left of a caret). All none while no floating caret
// is shown.
struct CodeFloatingCursorState final {
    std::optional<QPointF> floatingCursorOffset;
    std::optional<QPointF> previewCursorOffset;
    std::optional<QPointF> finalCursorOffset;
    std::optional<CodeLineSelection> finalCursorSelection;

    [[nodiscard]] bool operator==(const CodeFloatingCursorState& other) const = default;
};

} // namespace mirt::engine
