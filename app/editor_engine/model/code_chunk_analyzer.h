#pragma once

#include "editor_engine/model/code_chunk.h"
#include "editor_engine/model/code_lines.h"

#include <QList>

namespace mirt::engine {

// Finds the foldable regions of a document. Runs on the fold controller's worker, so an
// implementation must be a pure function of the lines it is given.
class CodeChunkAnalyzer {
public:
    virtual ~CodeChunkAnalyzer() = default;

    // The chunks sorted by index.
    [[nodiscard]] virtual QList<CodeChunk> run(const CodeLines& codeLines) const = 0;
};

} // namespace mirt::engine
