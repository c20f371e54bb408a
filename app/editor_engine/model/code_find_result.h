#pragma once

#include "editor_engine/model/code_find_option.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"

#include <QList>
#include <QString>

namespace mirt::engine {

// The matches of one search, in document order and flat line coordinates (folded lines
// counted), with the current one and the document that was searched.
struct CodeFindResult final {
    int index = 0;
    QList<CodeLineSelection> matches;
    CodeFindOption option;
    CodeLines codeLines;
    bool dirty = false;

    [[nodiscard]] const CodeLineSelection& currentMatch() const { return matches[index]; }

    [[nodiscard]] bool operator==(const CodeFindResult& other) const
    {
        return index == other.index && option == other.option && matches == other.matches &&
               codeLines.equals(other.codeLines);
    }

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("{index: %1 matches: %2 option: %3}")
            .arg(index)
            .arg(matches.size())
            .arg(option.toString());
    }
};

} // namespace mirt::engine
