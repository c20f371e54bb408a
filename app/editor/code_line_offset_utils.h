#pragma once
// Conversions between the engine's (line, column) positions and linear UTF-16 offsets in the
// note text, where consecutive lines are joined by exactly one "\n". Every argument is
// clamped, so the conversions never fail; an offset on a line end stays on that line.

#include "editor_engine/model/code_line_position.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/text_selection.h"

namespace mirt::editor {

[[nodiscard]] int linearOffsetFromLineIndexOffset(const engine::CodeLines& lines, int lineIndex,
                                                  int column);
[[nodiscard]] engine::CodeLinePosition lineIndexOffsetFromLinearOffset(const engine::CodeLines& lines,
                                                                       int offset);
[[nodiscard]] engine::TextSelection
textSelectionFromCodeLineSelection(const engine::CodeLines& lines,
                                   const engine::CodeLineSelection& selection);
[[nodiscard]] engine::CodeLineSelection
codeLineSelectionFromTextSelection(const engine::CodeLines& lines,
                                   const engine::TextSelection& selection);

} // namespace mirt::editor
