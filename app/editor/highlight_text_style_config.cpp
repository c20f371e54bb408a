/*
 * Works out the text format of a Markdown node kind by laying its theme entry over the format
 * accumulated so far. isMonospaceKind settles which kinds fall back to the monospace face.
 * mergeHighlightStyle works in a fixed order: alpha on the inherited colour, then the entry's own
 * properties, then the font family. The accumulated format is copied, so the caller gets a new
 * value and its own stays as it was.
 */
#include "editor/highlight_text_style_config.h"

#include "editor/markdown_text_format.h"
#include "fonts/ui_font_resolve.h"

namespace mirt::editor {

using core_bridge::MdNodeType;

bool HighlightTextStyleConfig::isMonospaceKind(MdNodeType kind)
{
    switch (kind) {
    case MdNodeType::code:
    case MdNodeType::inlineMath:
    case MdNodeType::displayMath:
    case MdNodeType::html:
    case MdNodeType::inlineHtml:
    case MdNodeType::rule:
    case MdNodeType::taskListMarker:
    case MdNodeType::codeBlock:
    case MdNodeType::htmlBlock:
    case MdNodeType::codeBlockContent:
    case MdNodeType::listMarker:
    case MdNodeType::blockquoteMarker:
    case MdNodeType::inlineCodeMarker:
    case MdNodeType::metadataBlockMarker:
    case MdNodeType::strongMarker:
    case MdNodeType::italicMarker:
    case MdNodeType::strikethroughMarker:
    case MdNodeType::linkMarker:
    case MdNodeType::imageMarker:
    case MdNodeType::inlineMathMarker:
    case MdNodeType::displayMathMarker:
    case MdNodeType::extAttrDelim:
    case MdNodeType::extAttrKey:
    case MdNodeType::extAttrEq:
    case MdNodeType::extAttrValue:
    case MdNodeType::extSpanDelim:
    case MdNodeType::extAttrTag:
    case MdNodeType::extAttrClass:
        return true;
    default:
        return false;
    }
}

std::optional<QTextCharFormat>
HighlightTextStyleConfig::mergeHighlightStyle(const std::optional<QTextCharFormat>& accumulated,
                                              MdNodeType kind) const
{
    const bool monospace = isMonospaceKind(kind);
    const auto entry = nodeStyles.constFind(int(kind));
    // A kind without an entry still yields a format when it is monospace; for other kinds none
    // tells the caller that nothing changes.
    if (entry == nodeStyles.constEnd()) {
        if (!monospace)
            return std::nullopt;
        return withMonospaceFamily(accumulated.value_or(QTextCharFormat()));
    }
    QTextCharFormat merged = accumulated.value_or(QTextCharFormat());
    // Alpha acts on the foreground that came in with the accumulated format; with no such
    // foreground there is no colour to fade.
    if (entry->alpha && merged.hasProperty(QTextFormat::ForegroundBrush)) {
        QColor colour = merged.foreground().color();
        colour.setAlphaF(float(*entry->alpha));
        merged.setForeground(colour);
    }
    // Taken before the merge, which overwrites the family properties when the entry names its own.
    const QString inheritedFamily = formatFamily(merged);
    const QStringList inheritedFallback = formatFallback(merged);
    merged.merge(entry->style);
    const QString entryFamily = formatFamily(entry->style);
    if (entryFamily.isEmpty())
        return monospace ? withMonospaceFamily(merged) : merged;
    // A family given without a fallback list gets one derived from the inherited fonts; no derived
    // list means an empty one.
    if (formatFallback(entry->style).isEmpty())
        setFormatFamily(merged, entryFamily,
                        fonts::UiFontResolve::fallbackAfterOverride(entryFamily, inheritedFamily,
                                                                    inheritedFallback)
                            .value_or(QStringList()));
    return merged;
}

} // namespace mirt::editor
