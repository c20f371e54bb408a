#pragma once

#include "editor_engine/model/code_line_position.h"

#include <optional>

namespace mirt::engine {

// What an editing controller asks of the code field of the editor it is bound to: scrolling
// requests and the positions one visual row away. The view implements it.
class CodeFieldHandle {
public:
    virtual ~CodeFieldHandle() = default;

    virtual void makePositionVisible(const CodeLinePosition& position) = 0;
    // The caret after an edit or a move: a field may bring it into view once before its next
    // frame instead of at once, so that keys handled together lay out once.
    virtual void makeCaretVisible(const CodeLinePosition& position) { makePositionVisible(position); }
    virtual void makePositionTop(const CodeLinePosition& position) = 0;
    virtual void makePositionCenterIfInvisible(const CodeLinePosition& position) = 0;
    // The position one visual row above or below, or none on the first or last row.
    [[nodiscard]] virtual std::optional<CodeLinePosition>
    getUpPosition(const CodeLinePosition& position) = 0;
    [[nodiscard]] virtual std::optional<CodeLinePosition>
    getDownPosition(const CodeLinePosition& position) = 0;
};

} // namespace mirt::engine
