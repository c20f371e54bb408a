#pragma once
// The Markdown node kinds of the highlight analysis, in wire order, for both the core and the
// application (the FlatBuffers schema md_highlight.fbs declares the same list). A kind's number
// is its place here: append only, never reorder.
//   VESKO_MD_NODE_KINDS(X) expands X(name) once per kind.

#define VESKO_MD_NODE_KINDS(X) \
    X(text) X(code) X(inlineMath) X(displayMath) X(html) X(inlineHtml) X(footnoteReference) \
    X(softBreak) X(hardBreak) X(rule) X(taskListMarker) X(paragraph) X(h1) X(h2) X(h3) X(h4) \
    X(h5) X(h6) X(blockQuote) X(codeBlock) X(htmlBlock) X(list) X(listItem) \
    X(footnoteDefinition) X(definitionList) X(definitionListTitle) X(definitionListDefinition) \
    X(table) X(tableHead) X(tableRow) X(tableCell) X(italic) X(strong) X(strikethrough) \
    X(superscript) X(subscript) X(link) X(image) X(metadataBlock) X(linkDestination) \
    X(codeBlockContent) X(metadataBlockContent) X(headingMarker) X(listMarker) X(codeFence) \
    X(codeLang) X(blockquoteMarker) X(inlineCodeMarker) X(metadataBlockMarker) X(strongMarker) \
    X(italicMarker) X(strikethroughMarker) X(linkMarker) X(imageMarker) X(inlineMathMarker) \
    X(displayMathMarker) X(superscriptMarker) X(subscriptMarker) X(extSpan) X(extAttrDelim) \
    X(extAttrKey) X(extAttrEq) X(extAttrValue) X(extSpanDelim) X(extAttrTag) X(extAttrClass)

namespace vesko::wire {

#define VESKO_MD_NODE_KIND_COUNT_ONE(name) +1
inline constexpr int kMdNodeKindCount = 0 VESKO_MD_NODE_KINDS(VESKO_MD_NODE_KIND_COUNT_ONE);
#undef VESKO_MD_NODE_KIND_COUNT_ONE

} // namespace vesko::wire
