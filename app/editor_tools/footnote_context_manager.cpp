/*
 * Works out what can be done with the footnote at the caret and carries out the jumps. resolve
 * takes the syntax tags around a position, reads the label from the text and looks for its
 * counterpart: a reference leads to its definition or to adding one, a definition to its first
 * reference. The public actions start from resolve and act only on the kinds that suit them.
 * Lookups run on the adapter's current text, and jumps are made by setting its selection.
 */
#include "editor_tools/footnote_context_manager.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "platform/ecma_regex.h"

#include <algorithm>

namespace mirt::editor_tools {

namespace {

using commands::FootnoteContextKind;
using commands::FootnoteContextState;
using core_bridge::MdNodeType;

// Bounds the work on a long definition. The brackets, caret and colon take 4 units, so a label of
// up to 252 is recognised.
constexpr int kDefinitionLabelScanUnits = 256;

const platform::EcmaRegex& referenceSpanPattern()
{
    // Both anchors matter: the span has to be the reference and nothing else. "[^1]" gives "1",
    // while "[^]" does not match.
    static const platform::EcmaRegex re(uR"(^\[\^([^\]]+)\]$)");
    return re;
}

const platform::EcmaRegex& definitionLinePattern()
{
    // No end anchor here, as the definition's text follows the colon.
    static const platform::EcmaRegex re(uR"(^\[\^([^\]]+)\]:)");
    return re;
}

const FootnoteContextState& noFootnote()
{
    static const FootnoteContextState kNone{FootnoteContextKind::none, QString()};
    return kNone;
}

} // namespace

QString toString(FootnoteContextKind kind)
{
    switch (kind) {
    case FootnoteContextKind::none:
        return QStringLiteral("FootnoteContextKind.none");
    case FootnoteContextKind::addDefinition:
        return QStringLiteral("FootnoteContextKind.addDefinition");
    case FootnoteContextKind::gotoDefinition:
        return QStringLiteral("FootnoteContextKind.gotoDefinition");
    case FootnoteContextKind::gotoReference:
        return QStringLiteral("FootnoteContextKind.gotoReference");
    }
    return {};
}

QString FootnoteContextManager::escapeLabel(const QString& label)
{
    // Labels go into a pattern as literal text. Unescaped, the dot in "a.b" would also match
    // "axb"; escaped it becomes "a\.b".
    static const QString kMeta = QStringLiteral("\\^$.|?*+()[]{}/-");
    QString out;
    out.reserve(label.size() * 2);
    for (const QChar ch : label) {
        if (kMeta.contains(ch))
            out += u'\\';
        out += ch;
    }
    return out;
}

std::optional<int> FootnoteContextManager::findDefinitionStart(const QString& text,
                                                               const QString& label)
{
    if (label.isEmpty())
        return std::nullopt;
    // With multiLine the ^ matches at each line start, so a definition is found anywhere in the
    // text as long as it begins its line. The first one wins.
    const platform::EcmaRegex re(QStringLiteral("^\\[\\^") + escapeLabel(label) +
                                     QStringLiteral("\\]:"),
                                 platform::EcmaRegex::Flags{.multiLine = true});
    const QRegularExpressionMatch match = re.match(text);
    return match.hasMatch() ? std::optional<int>(int(match.capturedStart())) : std::nullopt;
}

std::optional<int> FootnoteContextManager::findReferenceStart(const QString& text,
                                                              const QString& label)
{
    if (label.isEmpty())
        return std::nullopt;
    // The lookahead rejects a label followed by a colon, so a definition is not taken for a
    // reference to itself.
    const platform::EcmaRegex re(QStringLiteral("\\[\\^") + escapeLabel(label) +
                                 QStringLiteral("\\](?!:)"));
    const QRegularExpressionMatch match = re.match(text);
    return match.hasMatch() ? std::optional<int>(int(match.capturedStart())) : std::nullopt;
}

QString FootnoteContextManager::safeSlice(const QString& text, int start, int end)
{
    const int length = int(text.size());
    const int from = std::clamp(start, 0, length);
    // The lower bound is the clamped start, so a reversed range such as 5 to 3 gives an empty
    // slice and std::clamp keeps its required order of bounds.
    const int to = std::clamp(end, from, length);
    return text.mid(from, to - from);
}

std::optional<QString> FootnoteContextManager::labelFromReferenceSpan(const QString& text,
                                                                      int start, int end)
{
    const QRegularExpressionMatch match = referenceSpanPattern().match(safeSlice(text, start, end));
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

std::optional<QString> FootnoteContextManager::labelFromDefinitionSpan(const QString& text,
                                                                       int start, int end)
{
    const int length = int(text.size());
    const int from = std::clamp(start, 0, length);
    const int to = std::clamp(end, from, length);
    if (from >= to)
        return std::nullopt;
    // The label has to stand on the definition's first line, so the slice ends at the limit or at
    // the first line break, whichever comes first.
    QString slice = text.mid(from, std::min(to, from + kDefinitionLabelScanUnits) - from);
    if (const qsizetype lineBreak = slice.indexOf(u'\n'); lineBreak >= 0)
        slice.truncate(lineBreak);
    const QRegularExpressionMatch match = definitionLinePattern().match(slice);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

QString FootnoteContextManager::definitionPrefix(const QString& text)
{
    // The added definition is to follow a blank line: "abc" needs two line breaks, "abc\n" one
    // more, and "abc\n\n" or an empty text none.
    if (text.isEmpty() || text.endsWith(u"\n\n"))
        return {};
    if (text.endsWith(u'\n'))
        return QStringLiteral("\n");
    return QStringLiteral("\n\n");
}

FootnoteContextState FootnoteContextManager::resolve(const AncestorTags& ancestorTags) const
{
    if (ancestorTags.isEmpty())
        return noFootnote();
    // The tags' offsets are applied to this text, so they have to come from a parse of the same
    // content.
    const QString text = m_adapter.text();
    // The first footnote tag in list order settles the answer, even when its label cannot be read;
    // later tags are not tried.
    for (const core_bridge::AstTag& tag : ancestorTags) {
        if (tag.tag == MdNodeType::footnoteReference) {
            const std::optional<QString> label = labelFromReferenceSpan(text, tag.start, tag.end);
            if (!label || label->isEmpty())
                return noFootnote();
            if (findDefinitionStart(text, *label))
                return {FootnoteContextKind::gotoDefinition, *label};
            return {FootnoteContextKind::addDefinition, *label};
        }
        if (tag.tag == MdNodeType::footnoteDefinition) {
            const std::optional<QString> label = labelFromDefinitionSpan(text, tag.start, tag.end);
            // A definition that nothing refers to counts as no footnote, since there is nowhere to
            // go.
            if (label && !label->isEmpty() && findReferenceStart(text, *label))
                return {FootnoteContextKind::gotoReference, *label};
            return noFootnote();
        }
    }
    return noFootnote();
}

bool FootnoteContextManager::gotoDefinition(const AncestorTags& ancestorTags)
{
    const FootnoteContextState context = resolve(ancestorTags);
    // A reference without a definition passes this check, but the lookup in jumpToDefinitionLabel
    // then fails and the result is false.
    if (context.kind != FootnoteContextKind::gotoDefinition &&
        context.kind != FootnoteContextKind::addDefinition)
        return false;
    return jumpToDefinitionLabel(context.label);
}

bool FootnoteContextManager::gotoReference(const AncestorTags& ancestorTags)
{
    const FootnoteContextState context = resolve(ancestorTags);
    if (context.kind != FootnoteContextKind::gotoReference)
        return false;
    const std::optional<int> base = findReferenceStart(m_adapter.text(), context.label);
    if (!base)
        return false;
    // Selects the whole reference: label "12" at offset 10 ends at 10 + 2 + 3 = 15, which covers
    // the five characters of "[^12]".
    const int extent = *base + int(context.label.size()) + 3; // "[^" label "]"
    m_adapter.setSelection({*base, extent});
    return true;
}

bool FootnoteContextManager::jumpToDefinitionLabel(const QString& label)
{
    if (label.isEmpty())
        return false;
    const QString text = m_adapter.text();
    const std::optional<int> start = findDefinitionStart(text, label);
    if (!start)
        return false;
    // Just behind the colon: label "1" at offset 40 gives 40 + 1 + 4 = 45. For "[^1]: note" the
    // loop then moves the caret to 46, before the "n".
    int caret = *start + int(label.size()) + 4; // "[^" label "]:"
    // Skips spaces and tabs but no line break, so the caret of an empty definition stays on its
    // line.
    while (caret < text.size() && (text[caret] == u' ' || text[caret] == u'\t'))
        ++caret;
    m_adapter.setSelection(engine::TextSelection::collapsed(caret));
    return true;
}

std::optional<QString>
FootnoteContextManager::buildAddDefinitionTemplateSource(const AncestorTags& ancestorTags) const
{
    const FootnoteContextState context = resolve(ancestorTags);
    if (context.kind != FootnoteContextKind::addDefinition)
        return std::nullopt;
    const QString text = m_adapter.text();
    if (findDefinitionStart(text, context.label))
        return std::nullopt;
    // For the text "abc" and the label "x" this yields two line breaks and "[^x]: ${1}". The
    // prefix is made for the end of the text, so the template belongs there;
    // moveSelectionToDocumentEnd puts the caret in that place. The label goes in as written,
    // without the escaping used for patterns.
    return definitionPrefix(text) + QStringLiteral("[^") + context.label +
           QStringLiteral("]: ${1}");
}

void FootnoteContextManager::moveSelectionToDocumentEnd()
{
    m_adapter.setSelection(engine::TextSelection::collapsed(int(m_adapter.text().size())));
}

} // namespace mirt::editor_tools
