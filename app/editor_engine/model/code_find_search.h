#pragma once

#include "editor_engine/model/code_find_result.h"

#include <optional>

namespace mirt::engine {

// The search that the find worker runs: every non-overlapping, case-insensitive occurrence of
// the pattern as literal text in the document with its folded lines, and the current match
// for a selection. A pure function of its arguments, safe on any thread.
class CodeFindSearch final {
public:
    CodeFindSearch() = delete;

    // `selection` is in flat line coordinates. None when nothing matches.
    [[nodiscard]] static std::optional<CodeFindResult> run(const CodeLines& codeLines,
                                                           const CodeLineSelection& selection,
                                                           const CodeFindOption& option);
    // The last match that contains the selection or lies before it; the first when all lie
    // after it.
    [[nodiscard]] static int currentMatchIndex(const QList<CodeLineSelection>& matches,
                                               const CodeLineSelection& selection);
};

} // namespace mirt::engine
