#pragma once

#include <QList>
#include <QStringList>

namespace mirt::editor {

// A stretch of highlighted code (UTF-16 offsets into the code) and the highlighter's scopes
// around it, outermost first ("title.function", say). Text outside every scope has no run.
struct CodeHighlightRun final {
    int start = 0;
    int length = 0;
    QStringList scopes;

    [[nodiscard]] bool operator==(const CodeHighlightRun&) const = default;
};

using CodeHighlightRuns = QList<CodeHighlightRun>;

} // namespace mirt::editor
