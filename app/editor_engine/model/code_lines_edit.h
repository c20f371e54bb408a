#pragma once

#include "editor_engine/model/code_lines.h"

#include <vector>

namespace mirt::engine {

// Builds a new document from an old one, sharing every segment the change does not touch.
class CodeLinesEdit final {
public:
    CodeLinesEdit() = delete;

    // Lines [first, last] (inclusive) replaced by `replacement`.
    [[nodiscard]] static CodeLines replaceRange(const CodeLines& source, int first, int last,
                                                const std::vector<CodeLine>& replacement);
    // One line replaced.
    [[nodiscard]] static CodeLines replaceLine(const CodeLines& source, int index, CodeLine line);
};

} // namespace mirt::engine
