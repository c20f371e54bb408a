/*
 * Decides what Enter writes by matching the text before the caret against the Markdown item
 * patterns. classifyMarkdownLine() yields the prefix for the next line and where the marker ends;
 * getMarkdownNewLineResult() uses that end to tell an item with content from an empty one. Lines
 * that match no pattern go to codeStyleIndentation().
 */
#include "editor/markdown_new_line_rule.h"

#include "platform/ecma_regex.h"

#include <QRegularExpressionMatch>
#include <limits>

namespace mirt::editor {

namespace {

using platform::EcmaRegex;

enum class MarkdownLineKind { none, taskList, unorderedList, orderedList, quote };

struct MarkdownLineContext {
    MarkdownLineKind kind = MarkdownLineKind::none;
    QString prefix;
    // Where the matched item marker ends in the text before the caret.
    qsizetype markerEnd = 0;
};

const EcmaRegex& indentationPattern()
{
    // Built on first use and shared by later calls, as are the other patterns, since Enter would
    // otherwise compile them again.
    static const EcmaRegex regex(u"^(\\s*)");
    return regex;
}

const EcmaRegex& taskPattern()
{
    static const EcmaRegex regex(u"^([-*+])\\s+\\[([ xX])\\]\\s*");
    return regex;
}

const EcmaRegex& bulletPattern()
{
    static const EcmaRegex regex(u"^([-*+])\\s+");
    return regex;
}

const EcmaRegex& orderedPattern()
{
    static const EcmaRegex regex(u"^([0-9]+)\\.\\s+");
    return regex;
}

const EcmaRegex& quotePattern()
{
    static const EcmaRegex regex(u"^>\\s*");
    return regex;
}

const EcmaRegex& blankPattern()
{
    static const EcmaRegex regex(u"^\\s*$");
    return regex;
}

MarkdownLineContext classifyMarkdownLine(const QString& text)
{
    if (blankPattern().match(text).hasMatch())
        return {};
    const QString indentation = indentationPattern().match(text).captured(1);
    const QString rest = text.mid(indentation.size());
    const qsizetype base = indentation.size();

    // Tried before the bullet pattern, which also matches a task line and would lose the box. The
    // new box is unchecked: "  * [x] done" gives the prefix "  * [ ] " and marker end 2 + 6 = 8.
    if (const auto match = taskPattern().match(rest); match.hasMatch())
        return {MarkdownLineKind::taskList, indentation + match.captured(1) + QStringLiteral(" [ ] "),
                base + match.capturedLength(0)};
    if (const auto match = bulletPattern().match(rest); match.hasMatch())
        return {MarkdownLineKind::unorderedList, indentation + match.captured(1) + u' ',
                base + match.capturedLength(0)};
    if (const auto match = orderedPattern().match(rest); match.hasMatch()) {
        bool fits = false;
        // The largest value is refused as well, because adding 1 would overflow. "9. a" continues
        // with "10. ", and "007. a" with "8. ".
        const qlonglong number = match.captured(1).toLongLong(&fits);
        // An item number past the 64-bit range is plain text, and no later pattern takes digits.
        if (!fits || number == std::numeric_limits<qlonglong>::max())
            return {};
        return {MarkdownLineKind::orderedList,
                indentation + QString::number(number + 1) + QStringLiteral(". "),
                base + match.capturedLength(0)};
    }
    if (const auto match = quotePattern().match(rest); match.hasMatch())
        return {MarkdownLineKind::quote, indentation + QStringLiteral("> "),
                base + match.capturedLength(0)};
    return {};
}

QString codeStyleIndentation(const QString& text)
{
    qsizetype leading = 0;
    while (leading < text.size() && text.at(leading) == u' ')
        ++leading;
    qsizetype trailing = 0;
    while (trailing < text.size() && text.at(text.size() - 1 - trailing) == u' ')
        ++trailing;
    // Braces are counted over the whole line, so "{ }" adds nothing. "  if {" has 2 leading and no
    // trailing spaces and one open brace, giving 4. Tabs do not count as indentation.
    const qsizetype openBraces = text.count(u'{') - text.count(u'}');
    const qsizetype width = (trailing >= 1 ? trailing : leading) + (openBraces > 0 ? 2 : 0);
    return QString(width, u' ');
}

} // namespace

engine::NewLineResult getMarkdownNewLineResult(const engine::NewLineContext& context)
{
    const QString& text = context.textBeforeCursor;
    const MarkdownLineContext line = classifyMarkdownLine(text);
    if (line.kind == MarkdownLineKind::none)
        return {codeStyleIndentation(text), std::nullopt};
    // For "- " the marker ends at 2 and nothing follows, so the marker is replaced by the leading
    // spaces. That replacement also makes MarkdownEditingRules forget its pending prefix.
    const bool emptyItem = text.mid(line.markerEnd).trimmed().isEmpty();
    if (emptyItem)
        return {context.leadingSpaces, context.leadingSpaces};
    return {line.prefix, std::nullopt};
}

} // namespace mirt::editor
