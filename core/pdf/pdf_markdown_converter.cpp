/*
 * Turns a Markdown note into the flat list of blocks that the typesetter lays out. convert scans
 * the note into a tree stored as one array, and convertBlock walks it, handing nested containers a
 * deeper Context. Inline content becomes Pango markup through appendInline and inlineMarkup, which
 * call each other. Some state passes between the methods through members: a pending marker that
 * the next pushed block takes, the links gathered while m_collectLinks is set, and the heading
 * counters. Node offsets count UTF-16 units of m_text, so text and tree belong together.
 */
#include "pdf/pdf_markdown_converter.h"

#include "markdown/html_comment.h"
#include "markdown/markdown_scanner.h"
#include "markdown/text_encoding.h"
#include "media/image_path_resolver.h"
#include "pdf/pdf_links.h"
#include "pdf/pdf_math_markup.h"

#include <algorithm>
#include <system_error>

namespace vesko::pdf {

namespace {

using markdown::MdNodeType;

constexpr const char* kCodeSpanOpen =
    "<span font_family=\"JetBrains Mono, Noto Sans Mono CJK SC, monospace\" "
    "background=\"#eef0f3\" size=\"90%\">";
constexpr const char* kLinkOpen = "<span foreground=\"#1a5fb4\" underline=\"single\">";
// A link the typesetter makes clickable: the underline colour (the text's own) marks it.
constexpr const char* kLinkOpenMarked =
    "<span foreground=\"#1a5fb4\" underline=\"single\" underline_color=\"#1a5fb4\">";

// Works byte by byte, which suits UTF-8: the bytes of a longer character are never equal to one of
// these ASCII signs. Quotes are escaped too, so the result also fits inside an attribute value.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
}

void appendEscaped(std::string& out, std::u16string_view text)
{
    appendEscaped(out, std::string_view(markdown::toUtf8(text)));
}

// The characters that a backslash can escape in Markdown; before any other character the backslash
// stays in the text.
bool isAsciiPunctuation(char16_t c)
{
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`')
           || (c >= u'{' && c <= u'~');
}

// Zero, a lone surrogate or a value past U+10FFFF becomes U+FFFD. Larger code points are split in
// two: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
void appendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// Backslash escapes and the character references a note is likely to hold.
std::u16string decodeInlineText(std::u16string_view text)
{
    // Names are stored without the ampersand but with the semicolon, so "&amp" without its end
    // stays as written.
    static const std::pair<std::u16string_view, char16_t> kNamed[] = {
        {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''},
        {u"nbsp;", u'\u00A0'}, {u"copy;", u'\u00A9'}, {u"mdash;", u'\u2014'},
        {u"ndash;", u'\u2013'}, {u"hellip;", u'\u2026'}};
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            // The escaped character is taken as it is and skipped, so "\&lt;" shows as "&lt;" and
            // is not decoded.
            out += text[++i];
            continue;
        }
        if (c == u'&') {
            const std::u16string_view rest = text.substr(i + 1);
            bool matched = false;
            for (const auto& [name, value] : kNamed) {
                if (rest.substr(0, name.size()) == name) {
                    out += value;
                    // Moves to the semicolon; the loop's own step then passes it.
                    i += name.size();
                    matched = true;
                    break;
                }
            }
            if (!matched && rest.size() > 2 && rest[0] == u'#') {
                const bool hex = rest[1] == u'x' || rest[1] == u'X';
                std::size_t j = hex ? 2 : 1;
                char32_t cp = 0;
                const std::size_t digitsStart = j;
                // Seven digits at most, so `cp` cannot overflow. A longer number does not meet its
                // semicolon here and stays as plain text.
                while (j < rest.size() && j < digitsStart + 7) {
                    const char16_t d = rest[j];
                    int v = -1;
                    if (d >= u'0' && d <= u'9') v = d - u'0';
                    else if (hex && d >= u'a' && d <= u'f') v = d - u'a' + 10;
                    else if (hex && d >= u'A' && d <= u'F') v = d - u'A' + 10;
                    if (v < 0) break;
                    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
                    ++j;
                }
                if (j > digitsStart && j < rest.size() && rest[j] == u';') {
                    appendCodePoint(out, cp);
                    // `rest` begins one past the ampersand, so this lands on the semicolon. In
                    // "&#65;" the digits end at j = 3 and `i` moves on by 4.
                    i += j + 1;
                    matched = true;
                }
            }
            if (matched) {
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Nodes that stand for Markdown syntax and not for content. Their text is kept out of the output;
// where one matters, such as a link's destination, it is fetched on purpose through firstChild.
bool isMarkerKind(MdNodeType kind)
{
    switch (kind) {
    case MdNodeType::headingMarker: case MdNodeType::listMarker: case MdNodeType::codeFence:
    case MdNodeType::codeLang: case MdNodeType::blockquoteMarker:
    case MdNodeType::inlineCodeMarker: case MdNodeType::metadataBlockMarker:
    case MdNodeType::strongMarker: case MdNodeType::italicMarker:
    case MdNodeType::strikethroughMarker: case MdNodeType::linkMarker:
    case MdNodeType::imageMarker: case MdNodeType::inlineMathMarker:
    case MdNodeType::displayMathMarker: case MdNodeType::superscriptMarker:
    case MdNodeType::subscriptMarker: case MdNodeType::linkDestination:
    case MdNodeType::extAttrDelim: case MdNodeType::extAttrKey: case MdNodeType::extAttrEq:
    case MdNodeType::extAttrValue: case MdNodeType::extSpanDelim: case MdNodeType::extAttrTag:
    case MdNodeType::extAttrClass: case MdNodeType::taskListMarker:
        return true;
    default:
        return false;
    }
}

// Tells a definition that holds whole blocks from one that holds bare inline content.
bool isBlockKind(MdNodeType kind)
{
    switch (kind) {
    case MdNodeType::paragraph: case MdNodeType::blockQuote: case MdNodeType::codeBlock:
    case MdNodeType::htmlBlock: case MdNodeType::list: case MdNodeType::listItem:
    case MdNodeType::footnoteDefinition: case MdNodeType::definitionList:
    case MdNodeType::definitionListTitle: case MdNodeType::definitionListDefinition:
    case MdNodeType::table: case MdNodeType::rule: case MdNodeType::metadataBlock:
        return true;
    default:
        return markdown::isHeadingKind(kind);
    }
}

std::string trimmedCopy(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Looks at the markup and not at what it shows: "<b></b>" is not blank.
bool blankMarkup(const std::string& markup)
{
    return markup.find_first_not_of(" \n\t") == std::string::npos;
}

// Splits the text of a code block into lines, dropping one final empty line.
std::vector<std::string> splitLines(std::u16string_view text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // The comparison includes the end, so text after the last line break counts as a line even
    // when empty. "a\n" gives "a" and "", and the second is dropped below; "a\n\n" keeps one empty
    // line. Empty text gives a single empty line.
    while (from <= text.size()) {
        const auto end = text.find(u'\n', from);
        auto line = text.substr(from, end == std::u16string_view::npos ? text.size() - from
                                                                         : end - from);
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        lines.push_back(markdown::toUtf8(line));
        if (end == std::u16string_view::npos) {
            break;
        }
        from = end + 1;
    }
    if (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Compares path texts, so both paths should be canonical already. The added slash keeps a root
// "/notes" from accepting "/notes-old/a.png".
bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate)
{
    const auto rootText = root.lexically_normal().generic_string();
    const auto candidateText = candidate.lexically_normal().generic_string();
    const std::string prefix = rootText.ends_with('/') ? rootText : rootText + '/';
    return candidateText.rfind(prefix, 0) == 0;
}

} // namespace

PdfMarkdownConverter::PdfMarkdownConverter(std::filesystem::path documentsRoot,
                                           bool headingNumbering)
    : m_root(std::move(documentsRoot)), m_numbering(headingNumbering)
{
}

std::vector<PdfBlock> PdfMarkdownConverter::convert(std::string_view markdownUtf8)
{
    m_text = markdown::toUtf16(markdownUtf8);
    m_document.clear();
    markdown::MarkdownScanner scanner;
    scanner.scan(m_text, m_document);
    m_blocks.clear();
    m_pendingMarker.clear();
    std::fill(std::begin(m_headingCounters), std::end(m_headingCounters), 0);
    // Ends as the smallest heading level in the note, so a note whose headings begin at level 2 is
    // still numbered from "1" and not from "0.1".
    m_topHeadingLevel = 6;
    for (const auto& heading : m_document.headings) {
        m_topHeadingLevel = std::min(m_topHeadingLevel, std::clamp(heading.level, 1, 6));
    }
    const Context top;
    for (const auto root : m_document.roots) {
        convertBlock(root, top);
    }
    return std::move(m_blocks);
}

// Appends a block and gives it the waiting marker, which is thereby used up. The reference holds
// until the next push, since the vector may then move its elements.
PdfBlock& PdfMarkdownConverter::push(PdfBlockKind kind, const Context& context)
{
    PdfBlock& block = m_blocks.emplace_back();
    block.kind = kind;
    block.listDepth = context.listDepth;
    block.quoteDepth = context.quoteDepth;
    block.tight = context.tight;
    block.marker = std::move(m_pendingMarker);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    m_pendingMarker.clear();
    return block;
}

// Children follow their parent directly in the array, and a child's subtreeEnd is the index of its
// next sibling. Stepping that way visits direct children and passes over their descendants.
std::uint32_t PdfMarkdownConverter::firstChild(std::uint32_t node, MdNodeType kind) const
{
    const auto& nodes = m_document.nodes;
    for (std::uint32_t child = node + 1; child < nodes[node].subtreeEnd;
         child = nodes[child].subtreeEnd) {
        if (nodes[child].kind == kind) {
            return child;
        }
    }
    return markdown::kNoNode;
}

std::u16string PdfMarkdownConverter::sourceText(std::uint32_t start, std::uint32_t end) const
{
    // Container prefixes ("> ", list indentation) inside the range belong to the containers.
    const auto& prefixes = m_document.prefixes;
    // Needs the prefixes in source order; finds the first one that ends after `start`. For "a\n>
    // b" with a prefix from 2 to 4 the result is "a\nb".
    auto it = std::partition_point(prefixes.begin(), prefixes.end(),
                                   [start](const markdown::LinePrefix& p) { return p.end <= start; });
    std::u16string out;
    std::uint32_t pos = start;
    for (; it != prefixes.end() && it->start < end; ++it) {
        if (it->start > pos) {
            out.append(m_text, pos, it->start - pos);
        }
        // The maximum keeps `pos` from going back when prefixes overlap.
        pos = std::max(pos, it->end);
    }
    // A prefix can reach past `end`; then nothing is left to add, and the unsigned subtraction
    // must not run.
    if (pos < end) {
        out.append(m_text, pos, end - pos);
    }
    return out;
}

void PdfMarkdownConverter::convertChildren(std::uint32_t node, const Context& context)
{
    const auto& nodes = m_document.nodes;
    for (std::uint32_t child = node + 1; child < nodes[node].subtreeEnd;
         child = nodes[child].subtreeEnd) {
        convertBlock(child, context);
    }
}

// Turns one node into blocks, in source order. Headings are tested first because they are several
// kinds that share one method.
void PdfMarkdownConverter::convertBlock(std::uint32_t node, const Context& context)
{
    const auto& n = m_document.nodes[node];
    if (markdown::isHeadingKind(n.kind)) {
        convertHeading(node, context);
        return;
    }
    switch (n.kind) {
    case MdNodeType::paragraph:
    case MdNodeType::definitionListTitle: {
        const auto& nodes = m_document.nodes;
        // The formula gets a block of its own when it is the paragraph's single child: it starts
        // right after the paragraph node and ends with it. With text around it, it stays inline.
        const std::uint32_t math = firstChild(node, MdNodeType::displayMath);
        if (math != markdown::kNoNode && nodes[math].subtreeEnd == n.subtreeEnd
            && math == node + 1) {
            auto source = sourceText(nodes[math].start, nodes[math].end);
            std::string markup;
            appendEscaped(markup, std::u16string_view(source));
            // Takes what lies between the first and the last "$$": in "$$x$$" they stand at 0 and
            // 3, which leaves "x". Escaping beforehand does not touch dollar signs.
            const auto open = markup.find("$$");
            const auto close = markup.rfind("$$");
            if (open != std::string::npos && close != std::string::npos && close > open) {
                markup = trimmedCopy(markup.substr(open + 2, close - open - 2));
            }
            push(PdfBlockKind::displayMath, context).markup =
                std::string(kMathDisplayOpen).append(markup).append(kMathClose);
            return;
        }
        // A picture becomes a block of its own; text around it stays in paragraphs.
        std::string markup;
        m_links.clear();
        m_collectLinks = true;
        // Closes the text gathered so far as a paragraph and gives it the links found in it, so a
        // paragraph split by a picture keeps markup and links in step. Blank text makes a block
        // just when a marker is waiting; a list item that starts with a picture thus gets an empty
        // paragraph to carry its marker.
        const auto flush = [&] {
            if (!blankMarkup(markup) || !m_pendingMarker.empty()) {
                PdfBlock& block = push(PdfBlockKind::paragraph, context);
                block.markup = n.kind == MdNodeType::definitionListTitle
                                   ? "<b>" + trimmedCopy(markup) + "</b>"
                                   : trimmedCopy(markup);
                block.links = std::move(m_links);
            }
            m_links.clear();
            markup.clear();
        };
        for (std::uint32_t child = node + 1; child < n.subtreeEnd;
             child = nodes[child].subtreeEnd) {
            if (nodes[child].kind != MdNodeType::image) {
                appendInline(child, markup);
                continue;
            }
            flush();
            const std::uint32_t destination = firstChild(child, MdNodeType::linkDestination);
            // The reference stays valid through the steps below, because building the caption
            // pushes no block.
            PdfBlock& image = push(PdfBlockKind::image, context);
            if (destination != markdown::kNoNode) {
                const auto address = markdown::toUtf8(
                    sourceText(nodes[destination].start, nodes[destination].end));
                image.imagePath = resolveImage(address).string();
                // With no file to show, the address goes into the caption, after the alternative
                // text if there is any.
                if (image.imagePath.empty()) {
                    appendEscaped(image.markup, std::string_view(address));
                }
            }
            std::string alt;
            m_collectLinks = false; // a caption's links stay text
            for (std::uint32_t part = child + 1; part < nodes[child].subtreeEnd;
                 part = nodes[part].subtreeEnd) {
                appendInline(part, alt);
            }
            m_collectLinks = true;
            if (!blankMarkup(alt)) {
                image.markup = image.markup.empty() ? alt : alt + " — " + image.markup;
            }
        }
        flush();
        m_collectLinks = false;
        return;
    }
    case MdNodeType::blockQuote: {
        Context inner = context;
        ++inner.quoteDepth;
        // Paragraphs in a quote keep their spacing even when the quote stands in a tight list.
        inner.tight = false;
        convertChildren(node, inner);
        return;
    }
    case MdNodeType::list: {
        const auto& nodes = m_document.nodes;
        int ordinal = 1;
        bool first = true;
        Context inner = context;
        const auto source = std::u16string_view(m_text).substr(n.start, n.end - n.start);
        // One blank line anywhere in the list's source, even inside an item, makes the whole list
        // loose. A nested list decides anew from its own source.
        inner.tight = source.find(u"\n\n") == std::u16string_view::npos
                      && source.find(u"\n\r\n") == std::u16string_view::npos;
        for (std::uint32_t item = node + 1; item < n.subtreeEnd; item = nodes[item].subtreeEnd) {
            if (first) {
                const std::uint32_t marker = firstChild(item, MdNodeType::listMarker);
                if (marker != markdown::kNoNode) {
                    const auto text = markdown::toUtf8(
                        std::u16string_view(m_text).substr(nodes[marker].start,
                                                           nodes[marker].end - nodes[marker].start));
                    // The first item's marker sets the start and the rest count on from it,
                    // whatever they say: "3." followed by "7." shows as 3 and 4. atoi stops at the
                    // dot; a bullet gives 0, which convertListItem does not use.
                    ordinal = std::max(0, std::atoi(text.c_str()));
                }
                first = false;
            }
            convertListItem(item, inner, ordinal++);
        }
        return;
    }
    case MdNodeType::listItem:
        convertListItem(node, context, 1);
        return;
    case MdNodeType::codeBlock:
    case MdNodeType::htmlBlock: {
        const auto& nodes = m_document.nodes;
        std::uint32_t content = firstChild(node, n.kind == MdNodeType::codeBlock
                                                     ? MdNodeType::codeBlockContent
                                                     : MdNodeType::html);
        // A block without content still becomes a code block, with one empty line.
        std::u16string source =
            content != markdown::kNoNode ? sourceText(nodes[content].start, nodes[content].end)
                                         : std::u16string();
        if (n.kind == MdNodeType::htmlBlock) {
            const std::u16string_view shown = markdown::htmlBlockShown(std::u16string_view(source));
            if (shown.empty()) {
                return; // only comments
            }
            source = std::u16string(shown);
        }
        PdfBlock& block = push(PdfBlockKind::code, context);
        block.codeLines = splitLines(source);
        const std::uint32_t lang = firstChild(node, MdNodeType::codeLang);
        if (lang != markdown::kNoNode) {
            block.language = markdown::toUtf8(sourceText(nodes[lang].start, nodes[lang].end));
        } else if (n.kind == MdNodeType::htmlBlock) {
            block.language = "html";
        }
        return;
    }
    case MdNodeType::rule:
        push(PdfBlockKind::rule, context);
        return;
    case MdNodeType::table:
        convertTable(node, context);
        return;
    case MdNodeType::footnoteDefinition: {
        // "[^label]:" becomes the gutter marker of the note's first block.
        const auto source = std::u16string_view(m_text).substr(n.start, n.end - n.start);
        const auto close = source.find(u"]:");
        std::string label;
        if (source.starts_with(u"[^") && close != std::u16string_view::npos) {
            // For "[^a]: text" the closing "]:" is found at 3, so one character from position 2 is
            // taken: "a".
            appendEscaped(label, source.substr(2, close - 2));
        }
        Context inner = context;
        ++inner.listDepth;
        // Set right before the children, so that the first block they push takes it. What is left
        // is dropped afterwards, or it would land on the block that follows the footnote.
        m_pendingMarker = "<sup>" + label + "</sup>";
        convertChildren(node, inner);
        m_pendingMarker.clear();
        return;
    }
    case MdNodeType::definitionList:
        convertChildren(node, context);
        return;
    case MdNodeType::definitionListDefinition: {
        Context inner = context;
        ++inner.listDepth;
        bool hasBlocks = false;
        const auto& nodes = m_document.nodes;
        for (std::uint32_t child = node + 1; child < n.subtreeEnd;
             child = nodes[child].subtreeEnd) {
            // Block children are converted one by one. Without them the definition is bare inline
            // content, which has to be gathered into one paragraph.
            hasBlocks = hasBlocks || isBlockKind(nodes[child].kind);
        }
        if (hasBlocks) {
            convertChildren(node, inner);
        } else {
            std::vector<PdfLink> links;
            const auto markup = linkedMarkup(node, links);
            PdfBlock& block = push(PdfBlockKind::paragraph, inner);
            block.markup = trimmedCopy(markup);
            block.links = std::move(links);
        }
        return;
    }
    case MdNodeType::metadataBlock:
    case MdNodeType::link: // a reference definition
        return;
    default:
        // For the remaining kinds the children's inline markup decides. If it is blank, nothing is
        // pushed and a waiting marker stays for the next block.
        if (!isMarkerKind(n.kind)) {
            std::vector<PdfLink> links;
            const auto markup = linkedMarkup(node, links);
            if (!blankMarkup(markup)) {
                PdfBlock& block = push(PdfBlockKind::paragraph, context);
                block.markup = trimmedCopy(markup);
                block.links = std::move(links);
            }
        }
        return;
    }
}

// Chooses the item's marker, leaves it pending and converts the children one list level deeper.
void PdfMarkdownConverter::convertListItem(std::uint32_t node, const Context& context,
                                           int ordinal)
{
    const auto& nodes = m_document.nodes;
    const auto& n = nodes[node];
    const std::uint32_t task = firstChild(node, MdNodeType::taskListMarker);
    const std::uint32_t marker = firstChild(node, MdNodeType::listMarker);
    bool ordered = false;
    if (marker != markdown::kNoNode) {
        const char16_t first = m_text[nodes[marker].start];
        // The first character of the marker tells a numbered item from a bullet.
        ordered = first >= u'0' && first <= u'9';
    }
    // A task box comes before a number or bullet, so "1. [x]" shows the checked box alone.
    if (task != markdown::kNoNode) {
        m_pendingMarker = (nodes[task].flags & markdown::kNodeTaskChecked) ? "\u2611" : "\u2610";
    } else if (ordered) {
        m_pendingMarker = std::to_string(ordinal) + ".";
    } else {
        static const char* const kBullets[] = {"\u2022", "\u25E6", "\u25AA"};
        // The bullet follows the depth around the item and repeats after three levels: depths 0
        // and 3 look alike.
        m_pendingMarker = kBullets[context.listDepth % 3];
    }
    Context inner = context;
    ++inner.listDepth;
    const std::size_t before = m_blocks.size();
    convertChildren(node, inner);
    // Compares block counts because the children may exist and still yield nothing.
    if (m_blocks.size() == before) {
        push(PdfBlockKind::paragraph, inner); // an empty item still shows its marker
    }
    (void)n;
    // Keeps a marker from passing to whatever follows the item.
    m_pendingMarker.clear();
}

void PdfMarkdownConverter::convertTable(std::uint32_t node, const Context& context)
{
    const auto& nodes = m_document.nodes;
    const auto& n = nodes[node];
    // The reference is held through the whole method, which works as long as nothing in it pushes
    // another block; the cells are pure inline markup.
    PdfBlock& block = push(PdfBlockKind::table, context);
    for (std::uint32_t row = node + 1; row < n.subtreeEnd; row = nodes[row].subtreeEnd) {
        if (nodes[row].kind != MdNodeType::tableHead && nodes[row].kind != MdNodeType::tableRow) {
            continue;
        }
        auto& cells = block.rows.emplace_back();
        for (std::uint32_t cell = row + 1; cell < nodes[row].subtreeEnd;
             cell = nodes[cell].subtreeEnd) {
            // Uses inlineMarkup and not linkedMarkup: links in cells look like links but are not
            // collected.
            cells.push_back(trimmedCopy(inlineMarkup(cell)));
        }
        if (nodes[row].kind == MdNodeType::tableHead) {
            // The delimiter row follows the head line; its colons give the alignment.
            const auto after = std::u16string_view(m_text).substr(nodes[row].end);
            auto lineStart = after.find(u'\n');
            if (lineStart != std::u16string_view::npos) {
                auto line = after.substr(lineStart + 1);
                line = line.substr(0, line.find(u'\n'));
                const auto text = markdown::toUtf8(line);
                std::size_t from = 0;
                std::vector<std::string> parts;
                // Splits the line at its bars. "|:--|--:|" gives "", ":--", "--:" and "".
                while (from <= text.size()) {
                    const auto bar = text.find('|', from);
                    parts.push_back(trimmedCopy(
                        std::string_view(text).substr(from, bar == std::string::npos
                                                                ? std::string::npos
                                                                : bar - from)));
                    if (bar == std::string::npos) break;
                    from = bar + 1;
                }
                for (const auto& part : parts) {
                    // The empty parts outside the outer bars hold no hyphen and drop out, which
                    // leaves left and right for the example. It also means `part` is not empty
                    // when its first and last characters are read.
                    if (part.find('-') == std::string::npos) continue;
                    const bool left = part.front() == ':';
                    const bool right = part.back() == ':';
                    block.align.push_back(left && right ? PdfCellAlign::center
                                          : right       ? PdfCellAlign::right
                                                        : PdfCellAlign::left);
                }
            }
        }
    }
}

void PdfMarkdownConverter::convertHeading(std::uint32_t node, const Context& context)
{
    const auto& n = m_document.nodes[node];
    // Counts on h1 to h6 being consecutive in the enum; the level is later used as an index into
    // the counters.
    const int level = static_cast<int>(n.kind) - static_cast<int>(MdNodeType::h1) + 1;
    PdfBlock& block = push(PdfBlockKind::heading, context);
    block.level = level;
    std::vector<PdfLink> links;
    block.markup = trimmedCopy(linkedMarkup(node, links));
    block.links = std::move(links);
    if (m_numbering) {
        block.number = headingNumber(level);
    }
}

// Gives the next number for a heading of this level, so it has to be called once per heading, in
// document order. With top level 2, headings of levels 2, 3, 3, 2 get "1", "1.1", "1.2" and "2".
std::string PdfMarkdownConverter::headingNumber(int level)
{
    ++m_headingCounters[level];
    for (int deeper = level + 1; deeper <= 6; ++deeper) {
        // Deeper levels start again under a new heading.
        m_headingCounters[deeper] = 0;
    }
    std::string number;
    // A level that was skipped counts as 0: level 1 followed by level 3 gives "1.0.1".
    for (int l = m_topHeadingLevel; l <= level; ++l) {
        if (!number.empty()) {
            number += '.';
        }
        number += std::to_string(std::max(m_headingCounters[l], l == level ? 1 : 0));
    }
    return number;
}

// Renders a node's children and hands over the links met on the way, in the order of their marked
// spans. It empties m_links first, so it must not run while a paragraph is collecting its own.
// Although const, it changes members, so one converter should not be shared between threads.
std::string PdfMarkdownConverter::linkedMarkup(std::uint32_t node, std::vector<PdfLink>& links) const
{
    m_links.clear();
    m_collectLinks = true;
    std::string markup = inlineMarkup(node);
    m_collectLinks = false;
    links = std::move(m_links);
    m_links.clear();
    return markup;
}

// Renders the children without the node's own tags; appendInline adds those.
std::string PdfMarkdownConverter::inlineMarkup(std::uint32_t node) const
{
    std::string out;
    const auto& nodes = m_document.nodes;
    for (std::uint32_t child = node + 1; child < nodes[node].subtreeEnd;
         child = nodes[child].subtreeEnd) {
        appendInline(child, out);
    }
    return out;
}

// Appends the markup of one inline node. Leaf kinds are finished in the first switch; the others
// wrap the markup of their children in a pair of tags.
void PdfMarkdownConverter::appendInline(std::uint32_t node, std::string& out) const
{
    const auto& nodes = m_document.nodes;
    const auto& n = nodes[node];
    const auto between = [&](MdNodeType marker) {
        // The source between the first and the last marker child.
        std::uint32_t from = n.start;
        std::uint32_t to = n.end;
        std::uint32_t lastMarker = markdown::kNoNode;
        for (std::uint32_t child = node + 1; child < n.subtreeEnd; child = nodes[child].subtreeEnd) {
            if (nodes[child].kind == marker) {
                if (lastMarker == markdown::kNoNode) from = nodes[child].end;
                lastMarker = child;
            }
        }
        // A lone marker is both first and last and starts before `from`, so the text then runs to
        // the node's end. For "`a`" the range is 1 to 2.
        if (lastMarker != markdown::kNoNode && nodes[lastMarker].start >= from) {
            to = nodes[lastMarker].start;
        }
        return sourceText(from, to);
    };
    switch (n.kind) {
    case MdNodeType::text:
        // Decoding comes before escaping: "&lt;" becomes "<" and then "&lt;" again, where the
        // other order would show the entity's letters.
        appendEscaped(out, std::u16string_view(decodeInlineText(sourceText(n.start, n.end))));
        return;
    case MdNodeType::softBreak:
        out += ' ';
        return;
    case MdNodeType::hardBreak:
        out += '\n';
        return;
    case MdNodeType::code: {
        auto text = between(MdNodeType::inlineCodeMarker);
        std::replace(text.begin(), text.end(), u'\n', u' ');
        // One space is taken off each end when both are there, which lets code begin or end with a
        // backtick: " `a` " gives "`a`".
        if (text.size() > 1 && text.front() == u' ' && text.back() == u' ') {
            text = text.substr(1, text.size() - 2);
        }
        out += kCodeSpanOpen;
        appendEscaped(out, std::u16string_view(text));
        out += "</span>";
        return;
    }
    case MdNodeType::inlineMath:
        out += kMathInlineOpen;
        // Escaped for the markup but not decoded, since a backslash in TeX belongs to the formula.
        appendEscaped(out, std::u16string_view(between(MdNodeType::inlineMathMarker)));
        out += kMathClose;
        return;
    case MdNodeType::displayMath:
        out += kMathDisplayOpen;
        appendEscaped(out, std::u16string_view(between(MdNodeType::displayMathMarker)));
        out += kMathClose;
        return;
    case MdNodeType::inlineHtml:
    case MdNodeType::html: {
        const std::u16string source = sourceText(n.start, n.end);
        // HTML other than a comment is shown as its source text.
        if (!markdown::isHtmlComment(std::u16string_view(source))) {
            appendEscaped(out, std::u16string_view(source));
        } else if (!out.empty() && out.back() == ' ' && n.end < m_text.size() &&
                   (m_text[n.end] == u' ' || m_text[n.end] == u'\n')) {
            out.pop_back(); // one space where the comment stood, as a page shows it
        }
        return;
    }
    case MdNodeType::footnoteReference: {
        auto text = sourceText(n.start, n.end);
        // In "[^1]" one character from position 2 remains: "1".
        if (text.size() > 3 && text.starts_with(u"[^") && text.back() == u']') {
            text = text.substr(2, text.size() - 3);
        }
        out += "<sup>";
        appendEscaped(out, std::u16string_view(text));
        out += "</sup>";
        return;
    }
    default:
        break;
    }
    if (isMarkerKind(n.kind)) {
        return;
    }
    const char* open = nullptr;
    const char* close = nullptr;
    switch (n.kind) {
    case MdNodeType::italic: open = "<i>"; close = "</i>"; break;
    case MdNodeType::strong: open = "<b>"; close = "</b>"; break;
    case MdNodeType::strikethrough: open = "<s>"; close = "</s>"; break;
    case MdNodeType::superscript: open = "<sup>"; close = "</sup>"; break;
    case MdNodeType::subscript: open = "<sub>"; close = "</sub>"; break;
    // An image that is not a direct child of a paragraph, such as one in a heading or a table
    // cell, shows its alternative text in the look of a link.
    case MdNodeType::link: case MdNodeType::image: open = kLinkOpen; close = "</span>"; break;
    default: break;
    }
    if (n.kind == MdNodeType::link && m_collectLinks) {
        const std::uint32_t destination = firstChild(node, MdNodeType::linkDestination);
        // A reference link's destination node is its label, inside brackets.
        if (destination != markdown::kNoNode
            && (nodes[destination].start == 0 || m_text[nodes[destination].start - 1] != u'[')) {
            PdfLink link = PdfLinks::fromDestination(markdown::toUtf8(decodeInlineText(
                sourceText(nodes[destination].start, nodes[destination].end))));
            if (!link.uri.empty() || !link.destination.empty()) {
                // Stored before the children are rendered, so the order of m_links matches the
                // order of the opening tags. The marked tag is used exactly when a link is stored;
                // otherwise the two would no longer pair up.
                m_links.push_back(std::move(link));
                open = kLinkOpenMarked;
            }
        }
    }
    if (open) out += open;
    std::string inner = inlineMarkup(node);
    // A link with empty text is treated the same way, so it does not vanish from the page.
    if (n.kind == MdNodeType::link && blankMarkup(inner)) {
        // An autolink shows its address.
        const std::uint32_t destination = firstChild(node, MdNodeType::linkDestination);
        if (destination != markdown::kNoNode) {
            appendEscaped(inner, std::u16string_view(sourceText(nodes[destination].start,
                                                                nodes[destination].end)));
        }
    }
    out += inner;
    if (close) out += close;
}

// Finds the local file an image address stands for, or returns an empty path. Stored assets,
// remote addresses and paths under the root are handled in turn.
std::filesystem::path PdfMarkdownConverter::resolveImage(std::string_view address) const
{
    namespace fs = std::filesystem;
    std::string value(address);
    // Query and fragment are cut before percent-decoding, so an encoded "%23" in a file name
    // survives as "#".
    if (const auto cut = value.find_first_of("?#"); cut != std::string::npos) {
        value.resize(cut);
    }
    if (value.empty() || m_root.empty()) {
        return {};
    }
    std::error_code error;
    // Made canonical because isInside later compares texts, and the candidate has its symbolic
    // links resolved as well.
    const fs::path root = fs::weakly_canonical(m_root, error);
    if (error) {
        return {};
    }
    constexpr std::string_view kAssets = "vesko://assets/";
    if (value.starts_with(kAssets)) {
        // Stored pictures live in the content store under "uploads/".
        try {
            return media::ImagePathResolver(root).resolve(value, std::nullopt);
        } catch (const std::exception&) {
            // Not a stored reference: the older "assets/" folder below.
        }
        const std::string name = value.substr(kAssets.size());
        // The name must be a single path component, so that it stays within the assets folder.
        if (name.empty() || name.find('/') != std::string::npos
            || name.find('\\') != std::string::npos || name == "." || name == "..") {
            return {};
        }
        const fs::path assets = root / "assets";
        if (fs::is_regular_file(assets / name, error)) {
            return assets / name;
        }
        // A reference names the first 12 digits of the stored file's digest.
        const auto dot = name.find('.');
        const std::string digits = name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        // Fewer than 12 characters before the dot are refused as a prefix, since they could fit
        // several files. For "abcdef012345.png" a file matches whose name begins with
        // "abcdef012345" and whose extension is ".png".
        if (digits.size() < 12 || !fs::is_directory(assets, error)) {
            return {};
        }
        for (const auto& entry : fs::directory_iterator(assets, error)) {
            const auto file = entry.path().filename().string();
            if (file.rfind(digits, 0) == 0 && entry.path().extension().string() == extension
                && entry.is_regular_file(error)) {
                return entry.path();
            }
        }
        return {};
    }
    if (value.find("://") != std::string::npos && !value.starts_with("file://")) {
        return {}; // remote pictures are never fetched while typesetting
    }
    if (value.starts_with("data:")) {
        return {};
    }
    if (value.starts_with("file://")) {
        value = value.substr(7);
    }
    // Percent-encoded spaces and the like.
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it is. "my%20pic.png" becomes
        // "my pic.png".
        if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += value[i];
        }
    }
    fs::path candidate(decoded);
    if (candidate.is_relative()) {
        // Relative addresses start at the root, not at the folder of the note.
        candidate = root / candidate;
    }
    // Resolved after decoding and before the check, so ".." steps, encoded ones included, and
    // symbolic links count by where they really lead.
    candidate = fs::weakly_canonical(candidate, error);
    if (error || !isInside(root, candidate) || !fs::is_regular_file(candidate, error)) {
        return {};
    }
    return candidate;
}

} // namespace vesko::pdf
