#pragma once

#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/text_range.h"

#include <QString>
#include <optional>

namespace mirt::engine {

// What an editing controller publishes: the document, the selection and the input method's
// composing range (columns on the line being edited; empty when nothing is composed).
struct CodeLineEditingValue final {
    CodeLines codeLines = CodeLines::initial();
    CodeLineSelection selection = CodeLineSelection::zero();
    TextRange composing = TextRange::empty();

    [[nodiscard]] CodeLineEditingValue
    copyWith(std::optional<CodeLines> newCodeLines,
             std::optional<CodeLineSelection> newSelection = std::nullopt,
             std::optional<TextRange> newComposing = std::nullopt) const;
    [[nodiscard]] CodeLineEditingValue withSelection(const CodeLineSelection& newSelection) const
    {
        return {codeLines, newSelection, composing};
    }

    // The document is still the untouched initial one: one unshared segment with one empty line.
    [[nodiscard]] bool isInitial() const;
    [[nodiscard]] bool isComposing() const { return composing.start < composing.end; }

    // The document compared by content, the selection field by field, composing by its ends.
    [[nodiscard]] bool operator==(const CodeLineEditingValue& other) const;

    [[nodiscard]] QString toString() const;
};

} // namespace mirt::engine
