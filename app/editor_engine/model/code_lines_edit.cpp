/*
 * Builds the edited document as a new list that shares the source's segments, and writes only to
 * that list, so the source keeps its content.
 */
#include "editor_engine/model/code_lines_edit.h"

namespace mirt::engine {

CodeLines CodeLinesEdit::replaceRange(const CodeLines& source, int first, int last,
                                      const std::vector<CodeLine>& replacement)
{
    CodeLines result = source.sublines(0, first);
    result.addAll(replacement);
    // When the range reaches the last line there is no tail left to append.
    if (last + 1 < source.length())
        result.addFrom(source, last + 1);
    return result;
}

CodeLines CodeLinesEdit::replaceLine(const CodeLines& source, int index, CodeLine line)
{
    CodeLines result = CodeLines::from(source);
    result.set(index, std::move(line));
    return result;
}

} // namespace mirt::engine
