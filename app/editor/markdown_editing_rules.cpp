/*
 * Turns Enter into the Markdown new-line result and notes the prefix it wrote, which the next
 * Backspace on that line can remove whole. The two hooks share only m_pendingPrefix, which
 * onNewLine() sets and onDeleteBackward() uses up.
 */
#include "editor/markdown_editing_rules.h"

#include "editor/markdown_new_line_rule.h"

namespace mirt::editor {

engine::NewLineResult MarkdownEditingRules::onNewLine(const engine::NewLineContext& context)
{
    engine::NewLineResult result = getMarkdownNewLineResult(context);
    if (result.replacementBeforeCursor)
        m_pendingPrefix.reset();
    else if (!result.newLinePrefix.isEmpty())
        m_pendingPrefix = PendingPrefix{int(result.newLinePrefix.size()), context.newLineIndex, 0};
    return result;
}

std::optional<engine::DeleteBackwardRange> MarkdownEditingRules::onDeleteBackward(int lineIndex,
                                                                                  int column)
{
    // Copied before the reset, so a Backspace uses up the prefix whether or not it matches; for "-
    // " (length 2) columns 0 and 1 match, column 2 does not.
    const std::optional<PendingPrefix> pending = m_pendingPrefix;
    m_pendingPrefix.reset();
    if (pending && pending->lineIndex == lineIndex && pending->startColumn <= column &&
        column < pending->prefixLength)
        return engine::DeleteBackwardRange{pending->startColumn, pending->prefixLength};
    return std::nullopt;
}

} // namespace mirt::editor
