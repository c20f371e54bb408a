/*
 * Copies, compares and prints an editing value, where each copy leaves the source unchanged and
 * carries over the fields that are not given.
 */
#include "editor_engine/model/code_line_editing_value.h"

namespace mirt::engine {

CodeLineEditingValue CodeLineEditingValue::copyWith(std::optional<CodeLines> newCodeLines,
                                                    std::optional<CodeLineSelection> newSelection,
                                                    std::optional<TextRange> newComposing) const
{
    return {newCodeLines ? std::move(*newCodeLines) : codeLines, newSelection.value_or(selection),
            newComposing.value_or(composing)};
}

bool CodeLineEditingValue::isInitial() const
{
    // Built once, on the first call, and then used for every comparison.
    static const CodeLines initial = CodeLines::initial();
    return codeLines == initial;
}

bool CodeLineEditingValue::operator==(const CodeLineEditingValue& other) const
{
    // The document comes last, so a differing selection or composing range settles the result
    // without comparing lines.
    return selection == other.selection && composing == other.composing &&
           codeLines.equals(other.codeLines);
}

QString CodeLineEditingValue::toString() const
{
    return QStringLiteral("codeLines: %1, selection: %2, composing: %3")
        .arg(codeLines.toString(), selection.toString(), composing.toString());
}

} // namespace mirt::engine
