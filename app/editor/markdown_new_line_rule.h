#pragma once

#include "editor_engine/model/new_line_context.h"
#include "editor_engine/model/new_line_result.h"

namespace mirt::editor {

// What Enter does in a note: a list item, task or quote with content continues on the new
// line (ordered items count on), an empty one ends, and any other line gets a code-style
// indentation (its trailing spaces, else its leading ones, two more after an open brace).
[[nodiscard]] engine::NewLineResult getMarkdownNewLineResult(const engine::NewLineContext& context);

} // namespace mirt::editor
