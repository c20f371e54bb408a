/*
 * Formats syntax nodes, headings and selection ranges as compact text on a stream, returning it
 * for chaining.
 */
#include "markdown/markdown_records.h"

namespace vesko::markdown {

std::ostream& operator<<(std::ostream& out, const AstTag& tag)
{
    out << mdNodeTypeName(tag.tag) << '[' << tag.start << ',' << tag.end << ')';
    if (tag.meta) {
        if (tag.meta->codeBlock) {
            // A missing language gets a placeholder, so it stays distinct from an empty string.
            out << " lang=" << tag.meta->codeBlock->lang.value_or("<none>");
        }
        if (tag.meta->task) {
            out << (tag.meta->task->checked ? " checked" : " unchecked");
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const MarkdownHeading& heading)
{
    // Level 2 "Plan" at 3 to 7 gives h2 "Plan" [3,7).
    return out << 'h' << heading.level << " \"" << heading.text << "\" [" << heading.startOffset << ',' << heading.endOffset
               << ')';
}

std::ostream& operator<<(std::ostream& out, const SelectionRange& range)
{
    // Offsets are not reordered: base 9, extent 4 prints (9,4).
    return out << '(' << range.base << ',' << range.extent << ')';
}

} // namespace vesko::markdown
