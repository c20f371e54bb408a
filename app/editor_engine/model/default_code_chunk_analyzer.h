#pragma once

#include "editor_engine/model/code_chunk_analyzer.h"
#include "editor_engine/model/code_chunk_symbol.h"

namespace mirt::engine {

// Pairs "(", "[" and "{" with their closing brackets across lines, ignoring brackets between
// quotes on one line. Of several pairs that open on one line the one that closes first gives
// the chunk.
class DefaultCodeChunkAnalyzer final : public CodeChunkAnalyzer {
public:
    // The bracket symbols of all top-level lines in document order.
    [[nodiscard]] QList<CodeChunkSymbol> parse(const CodeLines& codeLines) const;
    [[nodiscard]] QList<CodeChunk> run(const CodeLines& codeLines) const override;
};

} // namespace mirt::engine
