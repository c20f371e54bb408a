#pragma once

#include <cstdint>
#include <string_view>

namespace vesko::markdown {

// Markdown node kinds of the highlight analysis. The numbers are wire values shared with the
// editor and the FlatBuffers schema: append only, never reorder.
enum class MdNodeType : std::uint8_t {
    text = 0,
    code,
    inlineMath,
    displayMath,
    html,
    inlineHtml,
    footnoteReference,
    softBreak,
    hardBreak,
    rule,
    taskListMarker,
    paragraph,
    h1,
    h2,
    h3,
    h4,
    h5,
    h6,
    blockQuote,
    codeBlock,
    htmlBlock,
    list,
    listItem,
    footnoteDefinition,
    definitionList,
    definitionListTitle,
    definitionListDefinition,
    table,
    tableHead,
    tableRow,
    tableCell,
    italic,
    strong,
    strikethrough,
    superscript,
    subscript,
    link,
    image,
    metadataBlock,
    linkDestination,
    codeBlockContent,
    metadataBlockContent,
    headingMarker,
    listMarker,
    codeFence,
    codeLang,
    blockquoteMarker,
    inlineCodeMarker,
    metadataBlockMarker,
    strongMarker,
    italicMarker,
    strikethroughMarker,
    linkMarker,
    imageMarker,
    inlineMathMarker,
    displayMathMarker,
    superscriptMarker,
    subscriptMarker,
    extSpan,
    extAttrDelim,
    extAttrKey,
    extAttrEq,
    extAttrValue,
    extSpanDelim,
    extAttrTag,
    extAttrClass,
};

inline constexpr int kMdNodeTypeCount = 66;

// The kind's name as declared above ("codeBlockContent"); "?" for a value outside the enum.
[[nodiscard]] std::string_view mdNodeTypeName(MdNodeType type) noexcept;

[[nodiscard]] constexpr bool isHeadingKind(MdNodeType type) noexcept
{
    return type >= MdNodeType::h1 && type <= MdNodeType::h6;
}

[[nodiscard]] constexpr MdNodeType headingKind(int level) noexcept
{
    return static_cast<MdNodeType>(static_cast<int>(MdNodeType::h1) + level - 1);
}

} // namespace vesko::markdown
