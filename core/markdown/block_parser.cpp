/*
 * Splits Markdown text into a tree of blocks, one line at a time. For a line, processLine matches
 * the open blocks from the document down, opens new ones from what is left and adds the rest as
 * text to the innermost; continueParagraph then takes plain prose lines in bulk. Blocks, segments,
 * rows and definitions are vectors in m_tree that blocks refer to by index, and positions are
 * offsets into m_text, a view whose text must outlive the parse. The steps share a cursor
 * (m_offset, m_column) and m_tip, the innermost open block.
 */
#include "markdown/block_parser.h"

#include "markdown/char_class.h"
#include "markdown/syntax_scanners.h"

#include <QString>

#include <algorithm>
#include <array>

namespace vesko::markdown::blocks {

using namespace chars;

namespace {

constexpr std::uint32_t kTabStop = 4;
constexpr std::uint32_t kCodeIndent = 4;

// Characters a block start can begin with, past the indentation: quotes, headings, fences,
// HTML, setext underlines, rules, footnotes, list and task markers, table delimiter rows.
constexpr bool mayOpenBlock(char16_t c)
{
    // openNewBlocks and continueParagraph skip their tests for lines that begin with another
    // character, so a new kind of block start must be listed here or its lines end up as paragraph
    // text.
    switch (c) {
    case u'>': case u'#': case u'`': case u'~': case u'<': case u'=': case u'-': case u'_':
    case u'*': case u'+': case u'[': case u'|': case u':':
        return true;
    default:
        return c >= u'0' && c <= u'9';
    }
}
// Containers one line may open; past it the markers are text. Nesting N levels deep then
// takes about N * N / 200 code units, which bounds the work later lines spend on it.
constexpr int kMaxStartsPerLine = 100;

// addChild closes blocks upwards until this allows the child. A list takes nothing but items and
// an item needs a list, so a paragraph that comes after a list ends the list. Leaf kinds such as
// paragraphs, tables and code hold no blocks.
bool canContain(BlockKind parent, BlockKind child)
{
    switch (parent) {
    case BlockKind::document:
    case BlockKind::blockQuote:
    case BlockKind::listItem:
    case BlockKind::footnoteDefinition:
        return child != BlockKind::listItem;
    case BlockKind::list:
        return child == BlockKind::listItem;
    default:
        return false;
    }
}

// Kinds whose content is added as lines; once openNewBlocks has opened one it stops looking for
// further starts on the line. HTML blocks are left out, as the loop's own condition stops for
// them.
bool acceptsLines(BlockKind kind)
{
    return kind == BlockKind::paragraph || kind == BlockKind::heading ||
           kind == BlockKind::codeBlock;
}

// Case-insensitive ASCII comparison of text at pos with a lower-case literal.
bool matchesLower(std::u16string_view s, std::size_t pos, std::string_view lower)
{
    if (pos + lower.size() > s.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (asciiLower(s[pos + i]) != static_cast<char32_t>(lower[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::array<std::string_view, 62> kBlockTags = {
    "address", "article",  "aside",      "base",     "basefont", "blockquote", "body",
    "caption", "center",   "col",        "colgroup", "dd",       "details",    "dialog",
    "dir",     "div",      "dl",         "dt",       "fieldset", "figcaption", "figure",
    "footer",  "form",     "frame",      "frameset", "h1",       "h2",         "h3",
    "h4",      "h5",       "h6",         "head",     "header",   "hr",         "html",
    "iframe",  "legend",   "li",         "link",     "main",     "menu",       "menuitem",
    "nav",     "noframes", "ol",         "optgroup", "option",   "p",          "param",
    "section", "source",   "summary",    "table",    "tbody",    "td",         "tfoot",
    "th",      "thead",    "title",      "tr",       "track",    "ul"};

bool isTagNameChar(char32_t c)
{
    return isAsciiAlnum(c) || c == u'-';
}

} // namespace

void BlockTree::clear()
{
    // parse fills the same tree on each call, so a vector added to the tree has to be emptied here
    // as well, or the old entries stay under the new indices.
    blocks.clear();
    segments.clear();
    definitions.clear();
    rows.clear();
    prefixes.clear();
    references.clear();
    cleanLines.clear();
}

std::u16string normalizeLabel(std::u16string_view label)
{
    // The QString borrows the label's memory, so it must not outlive this call. The result is
    // case-folded, with each run of white space as one space and none at the ends: "  Foo   BAR "
    // gives "foo bar".
    const QString folded =
        QString::fromRawData(reinterpret_cast<const QChar*>(label.data()),
                             static_cast<qsizetype>(label.size()))
            .toCaseFolded();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(folded.size()));
    bool pendingSpace = false;
    for (const QChar ch : folded) {
        if (isAsciiSpace(ch.unicode())) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out.push_back(u' ');
            pendingSpace = false;
        }
        out.push_back(ch.unicode());
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Driver

void BlockParser::parse(std::u16string_view text, bool documentStart)
{
    // text may be part of a document: documentStart says whether a metadata block and a byte order
    // mark may stand at its beginning. Offsets are 32 bits wide and relative to text, so its
    // length has to fit in that.
    m_tree.clear();
    m_text = text;
    m_documentStart = documentStart;
    const auto length = static_cast<std::uint32_t>(text.size());

    Block document;
    document.kind = BlockKind::document;
    document.end = length;
    m_tree.blocks.push_back(document);
    m_tip = 0;
    m_emptyLineTip = kNone;

    m_nextLine = 0;
    if (documentStart && parseMetadataBlock()) {
        // m_nextLine now points past the closing line.
    }
    while (m_nextLine < length) {
        m_tree.blocksAhead.keep(m_tree.blocks);
        m_tree.segmentsAhead.keep(m_tree.segments);
        if (isClean()) {
            m_tree.cleanLines.push_back(m_nextLine);
        }
        m_lineStart = m_nextLine;
        auto pos = static_cast<std::uint32_t>(findLineEnd(text, m_lineStart));
        m_lineEnd = pos;
        if (pos < length && text[pos] == u'\r') {
            ++pos;
        }
        if (pos < length && text[pos] == u'\n') {
            ++pos;
        }
        m_nextLine = pos;
        processLine();
        continueParagraph();
    }
    if (isClean()) {
        m_tree.cleanLines.push_back(length);
    }

    std::uint32_t block = m_tip;
    while (block != kNone) {
        finalize(block);
        block = m_tree.blocks[block].parent;
    }
}

namespace {

// A line of a metadata block's content: "key: value" (a key starts the line and is followed
// by ":" and a blank or the line end), an indented continuation, or a "- item" of a list.
enum class MetadataLine : std::uint8_t { key, continuation, blank, other };

// Order matters: an indented line is judged by its blanks alone, so "  # x" is a continuation
// although "# x" is not allowed. "- a" is one too, while "---" has no blank after its first dash
// and falls to other.
MetadataLine classifyMetadataLine(std::u16string_view line)
{
    if (line.empty()) {
        return MetadataLine::blank;
    }
    if (isSpaceOrTab(line.front())) {
        const bool blank = std::all_of(line.begin(), line.end(),
                                       [](char16_t c) { return isSpaceOrTab(c); });
        return blank ? MetadataLine::blank : MetadataLine::continuation;
    }
    if (line.front() == u'-' && (line.size() == 1 || isSpaceOrTab(line[1]))) {
        return MetadataLine::continuation;
    }
    // Characters that cannot start a plain or quoted key.
    if (std::u16string_view(u"#-:>|[]{}!&*%@`,?").find(line.front()) != std::u16string_view::npos) {
        return MetadataLine::other;
    }
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == u':' && (i + 1 == line.size() || isSpaceOrTab(line[i + 1]))) {
            return MetadataLine::key;
        }
    }
    return MetadataLine::other;
}

} // namespace

// Reads ahead on its own, before any line is parsed, and touches the tree and m_nextLine just on
// success, so after false parse starts at the first line as if nothing had been tried.
bool BlockParser::parseMetadataBlock()
{
    // "---" alone on the first line, key lines right after it (no blank line), closed by a
    // "---" or "..." line. Anything else is ordinary Markdown: a rule, a setext heading, text.
    auto lineAt = [this](std::uint32_t from, std::uint32_t& end, std::uint32_t& next) {
        auto pos = static_cast<std::uint32_t>(findLineEnd(m_text, from));
        end = pos;
        if (pos < m_text.size() && m_text[pos] == u'\r') {
            ++pos;
        }
        if (pos < m_text.size() && m_text[pos] == u'\n') {
            ++pos;
        }
        next = pos;
    };
    auto trimmedEnd = [this](std::uint32_t start, std::uint32_t end) {
        while (end > start && isSpaceOrTab(m_text[end - 1])) {
            --end;
        }
        return end;
    };
    if (!m_text.starts_with(u"---")) {
        return false; // before looking for the end of what may be a very long first line
    }
    std::uint32_t end = 0;
    std::uint32_t next = 0;
    lineAt(0, end, next);
    if (trimmedEnd(0, end) != 3 || m_text.substr(0, 3) != u"---" || next >= m_text.size()) {
        return false;
    }
    const std::uint32_t contentStart = next;
    std::uint32_t pos = next;
    bool sawKey = false;
    while (pos < m_text.size()) {
        std::uint32_t lineEnd = 0;
        std::uint32_t lineNext = 0;
        lineAt(pos, lineEnd, lineNext);
        const std::uint32_t trimmed = trimmedEnd(pos, lineEnd);
        const std::u16string_view line = m_text.substr(pos, trimmed - pos);
        // Without a key before it, a closing line is classified below as other and ends the
        // attempt; "---" twice in a row is thus left to the line parser.
        if (sawKey && (line == u"---" || line == u"...")) {
            Block meta;
            meta.kind = BlockKind::metadataBlock;
            // Closed from the start, so matchContainers never enters it and the line after it can
            // be clean.
            meta.open = false;
            meta.parent = 0;
            meta.start = 0;
            meta.end = trimmed;
            // For "---", "title: A" and "---" with "\n" line ends, markerA is 0..3, the content
            // segment 4..12 and markerC 13..16.
            meta.markerA = {0, 3};
            meta.markerC = {pos, trimmed};
            meta.segBegin = static_cast<std::uint32_t>(m_tree.segments.size());
            // Content runs to the end of the line before the closing one.
            std::uint32_t contentEnd = pos;
            if (contentEnd > contentStart && m_text[contentEnd - 1] == u'\n') {
                --contentEnd;
            }
            if (contentEnd > contentStart && m_text[contentEnd - 1] == u'\r') {
                --contentEnd;
            }
            Segment& content = m_tree.segments.emplace_back();
            content.start = contentStart;
            content.end = contentEnd;
            meta.segEnd = static_cast<std::uint32_t>(m_tree.segments.size());
            m_tree.blocks[0].lastChild = static_cast<std::uint32_t>(m_tree.blocks.size());
            m_tree.blocks.push_back(meta);
            m_nextLine = lineNext;
            return true;
        }
        switch (classifyMetadataLine(m_text.substr(pos, lineEnd - pos))) {
        case MetadataLine::key:
            sawKey = true;
            break;
        case MetadataLine::continuation:
        case MetadataLine::blank:
            if (!sawKey) {
                return false; // the first line after the opening must be a key
            }
            break;
        case MetadataLine::other:
            return false;
        }
        pos = lineNext;
    }
    return false;
}

// True when no block below the document is open, so what follows splits into blocks without regard
// to what came before. After "a" the paragraph is still open and the next line is not clean; an
// empty line closes the paragraph, and the line after that is clean.
bool BlockParser::isClean() const noexcept
{
    const std::uint32_t last = m_tree.blocks[0].lastChild;
    return m_tip == 0 && (last == kNone || !m_tree.blocks[last].open);
}

void BlockParser::findFirstNonspace()
{
    // The last result holds while m_offset has not reached it, so repeated calls on a line do not
    // scan again. m_indent and m_blank are worked out each time, because m_column may have moved:
    // call this after moving the cursor and before reading either.
    if (m_firstNonspace <= m_offset) {
        m_firstNonspace = m_offset;
        m_firstNonspaceColumn = m_column;
        // A tab reaches to the next multiple of 4: after two spaces it is worth 2 columns, so two
        // spaces and a tab give column 4, as one tab alone does.
        std::uint32_t charsToTab = kTabStop - (m_column % kTabStop);
        while (m_firstNonspace < m_lineEnd) {
            const char16_t c = m_text[m_firstNonspace];
            if (c == u' ') {
                ++m_firstNonspace;
                ++m_firstNonspaceColumn;
                if (--charsToTab == 0) {
                    charsToTab = kTabStop;
                }
            } else if (c == u'\t') {
                ++m_firstNonspace;
                m_firstNonspaceColumn += charsToTab;
                charsToTab = kTabStop;
            } else {
                break;
            }
        }
    }
    m_indent = m_firstNonspaceColumn - m_column;
    m_blank = isLineEnd(peek(m_firstNonspace));
}

void BlockParser::advanceOffset(std::uint32_t count, bool columns)
{
    while (count > 0 && m_offset < m_lineEnd) {
        const char16_t c = m_text[m_offset];
        if (c == u'\t') {
            const std::uint32_t charsToTab = kTabStop - (m_column % kTabStop);
            if (columns) {
                // A tab can be wider than what is asked for. From column 0, one column of a tab
                // moves m_column to 1 and leaves m_offset on the tab; three more columns then
                // finish it and m_offset steps past.
                m_partiallyConsumedTab = charsToTab > count;
                const std::uint32_t advance = std::min(count, charsToTab);
                m_column += advance;
                m_offset += m_partiallyConsumedTab ? 0 : 1;
                count -= advance;
            } else {
                m_partiallyConsumedTab = false;
                m_column += charsToTab;
                ++m_offset;
                --count;
            }
        } else {
            m_partiallyConsumedTab = false;
            ++m_offset;
            ++m_column;
            --count;
        }
    }
}

void BlockParser::continueParagraph()
{
    // Lines of prose under a paragraph of the document itself (most lines of a note) only
    // continue it: nothing is open below the paragraph, and no block starts with the line's
    // first character. They take the path processLine would, without its per-line set-up.
    const std::uint32_t tip = m_tip;
    // In a quote or an item each line has its markers or indentation to match first, so those
    // paragraphs stay with processLine.
    if (m_tree.blocks[tip].kind != BlockKind::paragraph || m_tree.blocks[tip].parent != 0) {
        return;
    }
    const auto length = static_cast<std::uint32_t>(m_text.size());
    std::uint32_t next = m_nextLine;
    std::uint32_t end = m_tree.blocks[tip].end;
    std::uint32_t lastStart = m_lineStart;
    std::uint32_t lastEnd = m_lineEnd;
    while (next < length) {
        const char16_t first = m_text[next];
        // An empty line would end the paragraph, a leading blank has to be cut off and a possible
        // block start has to be tested: all three need processLine.
        if (isLineEnd(first) || isSpaceOrTab(first) || mayOpenBlock(first)) {
            break;
        }
        m_tree.segmentsAhead.keep(m_tree.segments);
        const auto lineEnd = static_cast<std::uint32_t>(findLineEnd(m_text, next));
        Segment& line = m_tree.segments.emplace_back();
        line.start = next;
        line.end = lineEnd;
        end = std::max(end, lineEnd);
        lastStart = next;
        lastEnd = lineEnd;
        next = lineEnd;
        if (next < length && m_text[next] == u'\r') {
            ++next;
        }
        if (next < length && m_text[next] == u'\n') {
            ++next;
        }
    }
    // With no line taken, the state processLine left is kept as it is. Otherwise segBegin stands,
    // as processLine has just added a line to this paragraph, and the new segments follow on from
    // it.
    if (next != m_nextLine) {
        Block& block = m_tree.blocks[tip];
        block.segEnd = static_cast<std::uint32_t>(m_tree.segments.size());
        block.end = end;
        m_lineStart = lastStart; // the last line taken is the line last parsed
        m_lineEnd = lastEnd;
        m_nextLine = next;
        m_emptyLineTip = kNone;
    }
}

void BlockParser::processLine()
{
    // The flags belong to one line: m_openedFenceOnLine left over from the line before would make
    // code content pass for an info string.
    m_offset = m_lineStart;
    m_column = 0;
    m_firstNonspace = m_lineStart;
    m_firstNonspaceColumn = 0;
    m_indent = 0;
    m_blank = false;
    m_partiallyConsumedTab = false;
    m_openedFenceOnLine = kNone;
    // The byte order mark is stepped over without counting a column, so a "#" right after it still
    // starts a heading.
    if (m_lineStart == 0 && m_documentStart && !m_text.empty() && m_text[0] == u'\xFEFF') {
        m_offset = 1;
        m_firstNonspace = 1;
    }

    // An empty line matches the open blocks by their kinds alone; when the one before was
    // empty too and matched every open block, nothing has changed since, and the walk down a
    // deep chain of list items is skipped (a run of empty lines costs its length, not
    // length times depth).
    const bool empty = m_lineStart == m_lineEnd;
    if (empty && m_emptyLineTip == m_tip) {
        findFirstNonspace();
        addTextToContainer(m_tip, m_tip);
        return;
    }
    m_emptyLineTip = kNone;
    // Prose lines under a paragraph of the document itself never get here: continueParagraph
    // takes them after the line that left the paragraph open.

    bool allMatched = false;
    bool lineDone = false;
    const std::uint32_t lastMatched = matchContainers(allMatched, lineDone);
    // A closing fence has used the line and matchContainers has set m_tip; adding text now would
    // put the fence into the parent.
    if (lineDone) {
        return;
    }
    // lastMatched equal to the tip means that the whole chain took the empty line. The test after
    // addTextToContainer turns the shortcut off again if the line moved the tip after all.
    if (empty && lastMatched == m_tip) {
        m_emptyLineTip = m_tip;
    }
    std::uint32_t container = lastMatched;
    openNewBlocks(container, allMatched);
    addTextToContainer(container, lastMatched);
    if (m_tip != m_emptyLineTip) {
        m_emptyLineTip = kNone;
    }
}

std::uint32_t BlockParser::matchContainers(bool& allMatched, bool& lineDone)
{
    // Walks down the last children that are open and lets each take its part of the line: a quote
    // its ">", an item its indentation. The return value is the last one that matched. Blocks that
    // did not match stay open for now, because the line may still carry on a paragraph inside them
    // without its markers; addTextToContainer decides that.
    std::uint32_t container = 0;
    allMatched = false;
    lineDone = false;
    while (true) {
        const std::uint32_t child = m_tree.blocks[container].lastChild;
        if (child == kNone || !m_tree.blocks[child].open) {
            allMatched = true;
            break;
        }
        findFirstNonspace();
        bool matched = false;
        switch (m_tree.blocks[child].kind) {
        case BlockKind::blockQuote:
            if (m_indent <= 3 && peek(m_firstNonspace) == u'>') {
                const std::uint32_t start = m_offset;
                const std::uint32_t marker = m_firstNonspace;
                advanceOffset(m_indent + 1, true);
                // One blank after the ">" belongs to the marker. Of a tab it takes one column, and
                // the rest counts as indentation of the content.
                if (isSpaceOrTab(peek(m_offset))) {
                    advanceOffset(1, true);
                }
                addPrefix(child, start, m_offset, marker, marker + 1);
                auto& quote = m_tree.blocks[child];
                quote.end = std::max(quote.end, marker + 1);
                matched = true;
            }
            break;
        case BlockKind::listItem: {
            const auto& item = m_tree.blocks[child];
            // The column where the item's content begins, counted from where its container's
            // begins: "  - a" has markerOffset 2 and padding 2, so later lines need 4 columns of
            // indentation.
            const auto width = static_cast<std::uint32_t>(item.markerOffset + item.padding);
            const std::uint32_t start = m_offset;
            if (m_indent >= width) {
                advanceOffset(width, true);
                addPrefix(child, start, m_offset);
                matched = true;
            } else if (m_blank && item.lastChild != kNone) {
                // A blank line with less indentation stays in an item that has content and ends
                // one that has none yet.
                advanceOffset(m_firstNonspace - m_offset, false);
                addPrefix(child, start, m_offset);
                matched = true;
            }
            break;
        }
        case BlockKind::codeBlock: {
            auto& code = m_tree.blocks[child];
            if (!code.fenced) {
                if (m_indent >= kCodeIndent) {
                    advanceOffset(kCodeIndent, true);
                    matched = true;
                } else if (m_blank) {
                    // A blank line with less indentation is kept for now; finalize takes such
                    // lines off again if no code follows.
                    advanceOffset(m_firstNonspace - m_offset, false);
                    matched = true;
                }
            } else {
                std::uint32_t fence = 0;
                if (m_indent <= 3 && peek(m_firstNonspace) == code.fenceChar) {
                    fence = scanCloseCodeFence(m_firstNonspace);
                }
                // A closing fence is at least as long as the opening one: a block opened with four
                // backticks keeps a line of three as code.
                if (fence > 0 && fence >= static_cast<std::uint32_t>(code.fenceLength)) {
                    code.markerC = {m_firstNonspace, m_firstNonspace + fence};
                    code.end = m_firstNonspace + fence;
                    m_tip = finalize(child);
                    lineDone = true;
                    return kNone;
                }
                // Takes off as much indentation as the opening fence had, or what there is: after
                // a fence indented by 2, a line with one leading space loses that one.
                int skip = code.fenceOffset;
                while (skip > 0 && isSpaceOrTab(peek(m_offset))) {
                    advanceOffset(1, true);
                    --skip;
                }
                matched = true;
            }
            break;
        }
        case BlockKind::htmlBlock:
            // Types 1 to 5 run on over blank lines until their end marker; 6 and 7 end at a blank
            // line.
            matched = m_tree.blocks[child].htmlType <= 5 || !m_blank;
            break;
        case BlockKind::paragraph:
            matched = !m_blank;
            break;
        case BlockKind::list:
            matched = true; // lists end when no item continues them
            break;
        case BlockKind::table:
            matched = !m_blank && lineIsTableRow(m_firstNonspace);
            break;
        case BlockKind::footnoteDefinition: {
            const std::uint32_t start = m_offset;
            if (m_indent >= 4) {
                advanceOffset(4, true);
                addPrefix(child, start, m_offset);
                matched = true;
            } else if (m_lineStart == m_lineEnd) {
                // Only a line with no characters at all stays in the footnote without its 4
                // columns; one to three blanks, or a quote's marker on the same line, make the
                // line fail.
                matched = true;
            }
            break;
        }
        default:
            break;
        }
        if (!matched) {
            break;
        }
        container = child;
    }
    return container;
}

void BlockParser::openNewBlocks(std::uint32_t& container, bool allMatched)
{
    // An indented line under an open paragraph goes on with its text and does not start code. The
    // tip is asked, not the container, since that paragraph may sit in blocks this line has not
    // matched. Once a block opens on the line this no longer applies.
    bool maybeLazy = m_tree.blocks[m_tip].kind == BlockKind::paragraph;
    BlockKind contKind = m_tree.blocks[container].kind;
    int depth = 0;

    // The order of the branches is part of the grammar: the setext test comes before the rule, so
    // "---" under a paragraph makes a heading, and the rule before the list marker, so "* * *" is
    // a rule and not a list. Blocks open from the outside in until a leaf takes the line or
    // nothing matches.
    while (contKind != BlockKind::codeBlock && contKind != BlockKind::htmlBlock) {
        ++depth;
        findFirstNonspace();
        const bool indented = m_indent >= kCodeIndent;
        const char16_t c = peek(m_firstNonspace);
        std::uint32_t matched = 0;
        int htmlType = 0;
        int setextLevel = 0;
        ListMarker marker;

        // Most lines of prose start with a character that opens no block: nothing below can
        // match, short of a table row, which may start with anything.
        if (!indented && !mayOpenBlock(c) && contKind != BlockKind::table) {
            break;
        }
        if (!indented && c == u'>' && depth < kMaxStartsPerLine) {
            const std::uint32_t start = m_firstNonspace;
            advanceOffset(m_firstNonspace + 1 - m_offset, false);
            if (isSpaceOrTab(peek(m_offset))) {
                advanceOffset(1, true);
            }
            container = addChild(container, BlockKind::blockQuote, start);
            auto& quote = m_tree.blocks[container];
            quote.markerA = {start, start + 1};
            quote.end = start + 1;
        } else if (!indented && (matched = scanAtxHeadingStart(m_firstNonspace)) != 0) {
            const std::uint32_t start = m_firstNonspace;
            std::uint32_t level = 0;
            while (peek(start + level) == u'#') {
                ++level;
            }
            advanceOffset(m_firstNonspace + matched - m_offset, false);
            container = addChild(container, BlockKind::heading, start);
            auto& heading = m_tree.blocks[container];
            heading.level = static_cast<std::uint8_t>(level);
            heading.markerA = {start, start + level};
            heading.end = start + level;
        } else if (!indented && (matched = scanOpenCodeFence(m_firstNonspace)) != 0) {
            const std::uint32_t start = m_firstNonspace;
            const char16_t fenceChar = c;
            const auto fenceOffset = static_cast<std::int32_t>(m_firstNonspace - m_offset);
            container = addChild(container, BlockKind::codeBlock, start);
            auto& code = m_tree.blocks[container];
            code.fenced = true;
            code.fenceChar = fenceChar;
            code.fenceLength = static_cast<std::int32_t>(matched);
            code.fenceOffset = fenceOffset;
            code.markerA = {start, start + matched};
            code.end = start + matched;
            advanceOffset(m_firstNonspace + matched - m_offset, false);
            // Tells addTextToContainer that the rest of this line is the info string and not code.
            m_openedFenceOnLine = container;
        } else if (!indented &&
                   (htmlType = scanHtmlBlockStart(m_firstNonspace,
                                                  contKind != BlockKind::paragraph)) != 0) {
            // The cursor stays in front of the tag, which is part of the block's text. Type 7 was
            // not allowed to interrupt a paragraph, so a line with a lone inline tag under one
            // stays text.
            container = addChild(container, BlockKind::htmlBlock, m_firstNonspace);
            m_tree.blocks[container].htmlType = static_cast<std::uint8_t>(htmlType);
        } else if (!indented && contKind == BlockKind::paragraph &&
                   (setextLevel = scanSetextUnderline(m_firstNonspace)) != 0) {
            // Leading link definitions are taken out first. If they were the whole paragraph there
            // is nothing to be a heading, and the underline is added to the paragraph as text
            // instead.
            if (resolveReferenceDefinitions(container)) {
                auto& heading = m_tree.blocks[container];
                heading.kind = BlockKind::heading;
                heading.setext = true;
                heading.level = static_cast<std::uint8_t>(setextLevel);
                std::uint32_t underlineEnd = m_firstNonspace;
                while (peek(underlineEnd) == c) {
                    ++underlineEnd;
                }
                heading.markerB = {m_firstNonspace, underlineEnd};
                heading.end = underlineEnd;
                advanceOffset(m_lineEnd - m_offset, false);
            }
        } else if (!indented && !(contKind == BlockKind::paragraph && !allMatched) &&
                   (matched = scanThematicBreak(m_firstNonspace)) != 0) {
            container = addChild(container, BlockKind::rule, m_firstNonspace);
            std::uint32_t end = m_lineEnd;
            while (end > m_firstNonspace && isSpaceOrTab(m_text[end - 1])) {
                --end;
            }
            m_tree.blocks[container].end = end;
            advanceOffset(m_lineEnd - m_offset, false);
        } else if (!indented && depth < kMaxStartsPerLine &&
                   (matched = scanFootnoteDefinition(m_firstNonspace)) != 0) {
            const std::uint32_t start = m_firstNonspace;
            std::uint32_t colon = start;
            while (m_text[colon] != u':') {
                ++colon;
            }
            advanceOffset(m_firstNonspace + matched - m_offset, false);
            container = addChild(container, BlockKind::footnoteDefinition, start);
            auto& footnote = m_tree.blocks[container];
            footnote.markerA = {start, colon + 1};
            footnote.end = colon + 1;
        } else if ((!indented || contKind == BlockKind::list) && m_indent < 4 &&
                   depth < kMaxStartsPerLine &&
                   (marker = parseListMarker(m_firstNonspace, contKind == BlockKind::paragraph))
                           .length != 0) {
            const std::uint32_t markerStart = m_firstNonspace;
            advanceOffset(m_firstNonspace + marker.length - m_offset, false);
            const bool savedTab = m_partiallyConsumedTab;
            const std::uint32_t savedOffset = m_offset;
            const std::uint32_t savedColumn = m_column;
            // Counts at most six columns of blanks after the marker. One to four before text set
            // the content's column: "-   a" has 3, so padding is 1 + 3 = 4.
            while (m_column - savedColumn <= 5 && isSpaceOrTab(peek(m_offset))) {
                advanceOffset(1, true);
            }
            const std::uint32_t spaces = m_column - savedColumn;
            std::int32_t padding = 0;
            // Five or more mean that the content is indented code, and with nothing after the
            // marker there is no text to line up with. Padding is then the marker plus one, and
            // the cursor goes back and takes a single blank: after "-" and six spaces, five
            // columns are left and four of them make the code block.
            if (spaces >= 5 || spaces < 1 || isLineEnd(peek(m_offset))) {
                padding = static_cast<std::int32_t>(marker.length) + 1;
                m_offset = savedOffset;
                m_column = savedColumn;
                m_partiallyConsumedTab = savedTab;
                if (spaces > 0) {
                    advanceOffset(1, true);
                }
            } else {
                padding = static_cast<std::int32_t>(marker.length + spaces);
            }
            // m_indent is still that of the marker, as findFirstNonspace has not run since.
            const auto markerOffset = static_cast<std::int32_t>(m_indent);
            const auto& current = m_tree.blocks[container];
            // A change of marker starts a new list: "* b" after "- a", or "2)" after "1.".
            // addChild then closes the old list, which cannot hold another list.
            const bool sameList = contKind == BlockKind::list &&
                                  current.ordered == marker.ordered &&
                                  current.listChar == marker.ch;
            if (!sameList) {
                container = addChild(container, BlockKind::list, markerStart);
                auto& list = m_tree.blocks[container];
                list.ordered = marker.ordered;
                list.listChar = marker.ch;
            }
            container = addChild(container, BlockKind::listItem, markerStart);
            auto& item = m_tree.blocks[container];
            item.ordered = marker.ordered;
            item.listChar = marker.ch;
            item.markerOffset = markerOffset;
            item.padding = padding;
            item.markerA = {markerStart, markerStart + marker.length};
            item.end = markerStart + marker.length;
        } else if (indented && !maybeLazy && !m_blank) {
            advanceOffset(kCodeIndent, true);
            container = addChild(container, BlockKind::codeBlock, m_offset);
        } else if (!indented && contKind == BlockKind::paragraph &&
                   tryOpenTable(container, container)) {
            // The paragraph's last line became the header of a table.
        } else if (!indented && contKind == BlockKind::table && !m_blank &&
                   lineIsTableRow(m_firstNonspace)) {
            addTableRow(container);
            advanceOffset(m_lineEnd - m_offset, false);
        } else if (contKind == BlockKind::listItem && !m_tree.blocks[container].task &&
                   m_tree.blocks[container].start >= m_lineStart && c == u'[' &&
                   peek(m_firstNonspace + 2) == u']' &&
                   (peek(m_firstNonspace + 1) == u' ' || peek(m_firstNonspace + 1) == u'x' ||
                    peek(m_firstNonspace + 1) == u'X') &&
                   m_firstNonspace + 3 < m_lineEnd && isSpaceOrTab(peek(m_firstNonspace + 3))) {
            // A task marker where the item's content starts, on the item's first line.
            auto& item = m_tree.blocks[container];
            // "- [x] done" gives a checked task with markerB over "[x]". The marker needs a blank
            // after it, so "- [x]" alone is an item with text.
            item.task = true;
            item.taskChecked = peek(m_firstNonspace + 1) != u' ';
            item.markerB = {m_firstNonspace, m_firstNonspace + 3};
            item.end = std::max(item.end, m_firstNonspace + 3);
            advanceOffset(m_firstNonspace + 3 - m_offset, false);
            // Leaves the loop, so no block starts behind the marker: in "- [ ] # a" the "# a" is a
            // paragraph.
            break;
        } else {
            break;
        }

        if (acceptsLines(m_tree.blocks[container].kind)) {
            break;
        }
        contKind = m_tree.blocks[container].kind;
        maybeLazy = false;
    }
}

void BlockParser::addTextToContainer(std::uint32_t container, std::uint32_t lastMatched)
{
    findFirstNonspace();

    // A paragraph is open in a block this line did not match, and the line opened nothing: it goes
    // on with the paragraph, as "b" does in the quote of "> a" followed by "b". The unmatched
    // blocks stay open and m_tip stays on the paragraph.
    if (m_tip != lastMatched && container == lastMatched && !m_blank &&
        m_tree.blocks[m_tip].kind == BlockKind::paragraph) {
        addLine(m_tip, m_offset); // lazy continuation line
        return;
    }

    // m_tip is still the innermost block from before this line. The walk closes what the line did
    // not match; where addChild has closed a block already, finalize just returns its parent.
    std::uint32_t block = m_tip;
    while (block != lastMatched && block != kNone) {
        block = finalize(block);
    }

    auto& target = m_tree.blocks[container];
    if (target.kind == BlockKind::codeBlock) {
        if (container == m_openedFenceOnLine) {
            // The rest of the opening line is the info string; its first word is the language.
            std::uint32_t pos = m_offset;
            while (pos < m_lineEnd && isSpaceOrTab(m_text[pos])) {
                ++pos;
            }
            std::uint32_t end = pos;
            while (end < m_lineEnd && !isSpaceOrTab(m_text[end])) {
                ++end;
            }
            if (end > pos) {
                // With "cpp x=1" after the fence, markerB covers "cpp" and the block's end takes
                // in "x=1" as well.
                target.markerB = {pos, end};
            }
            std::uint32_t lineEnd = m_lineEnd;
            while (lineEnd > target.end && isSpaceOrTab(m_text[lineEnd - 1])) {
                --lineEnd;
            }
            target.end = std::max(target.end, lineEnd);
        } else {
            addLine(container, m_offset);
        }
    } else if (target.kind == BlockKind::htmlBlock) {
        addLine(container, m_offset);
        // Also asked on the line that opened the block, so a comment that begins and ends on one
        // line is opened and closed by it.
        if (target.htmlType <= 5 && scanHtmlBlockEnd(target.htmlType, m_firstNonspace)) {
            container = finalize(container);
        }
    } else if (m_blank) {
        // Nothing to add.
    } else if (target.kind == BlockKind::heading) {
        if (!target.setext) {
            finishAtxHeading(container, m_firstNonspace);
        }
    } else if (target.kind == BlockKind::paragraph) {
        advanceOffset(m_firstNonspace - m_offset, false);
        addLine(container, m_offset);
    } else {
        // Text directly under a container starts a paragraph. Under a list whose items did not
        // match, addChild climbs out of the list first, and this is how unindented text after a
        // blank line ends the list.
        container = addChild(container, BlockKind::paragraph, m_firstNonspace);
        advanceOffset(m_firstNonspace - m_offset, false);
        addLine(container, m_offset);
    }
    m_tip = container;
}

// ---------------------------------------------------------------------------------------------
// Tree building

std::uint32_t BlockParser::addChild(std::uint32_t parent, BlockKind kind, std::uint32_t start)
{
    // Ends at the document at the latest: it holds all kinds but items, and openNewBlocks puts a
    // list in place before an item.
    while (!canContain(m_tree.blocks[parent].kind, kind)) {
        parent = finalize(parent);
    }
    Block block;
    block.kind = kind;
    block.parent = parent;
    block.start = start;
    block.end = start;
    const auto index = static_cast<std::uint32_t>(m_tree.blocks.size());
    // The push may move the vector, so a reference to a block taken before a call to addChild must
    // not be used after it; callers fetch by index again.
    m_tree.blocks.push_back(block);
    m_tree.blocks[parent].lastChild = index;
    return index;
}

std::uint32_t BlockParser::finalize(std::uint32_t index)
{
    auto& block = m_tree.blocks[index];
    const std::uint32_t parent = block.parent;
    // A closed block is left alone and its parent returned, so callers can climb through a chain
    // that is partly closed. The end of a quote, list, item or footnote is not widened over its
    // children here.
    if (!block.open) {
        return parent;
    }
    block.open = false;
    switch (block.kind) {
    case BlockKind::paragraph:
        // False means that the paragraph held nothing but definitions; true means that at least
        // one segment is left, which makes segEnd - 1 valid.
        if (resolveReferenceDefinitions(index)) {
            auto& paragraph = m_tree.blocks[index];
            std::uint32_t end = m_tree.segments[paragraph.segEnd - 1].end;
            const std::uint32_t start = m_tree.segments[paragraph.segEnd - 1].start;
            while (end > start && isAsciiSpace(m_text[end - 1])) {
                --end;
            }
            paragraph.end = end;
        }
        break;
    case BlockKind::codeBlock:
        if (!block.fenced) {
            // Trailing blank lines are not part of an indented code block.
            while (block.segEnd > block.segBegin) {
                const Segment& last = m_tree.segments[block.segEnd - 1];
                bool blank = true;
                for (std::uint32_t i = last.start; i < last.end && blank; ++i) {
                    blank = isSpaceOrTab(m_text[i]);
                }
                if (!blank) {
                    break;
                }
                --block.segEnd;
            }
            if (block.segEnd > block.segBegin) {
                block.end = m_tree.segments[block.segEnd - 1].end;
            }
        } else if (block.markerC.empty() && block.segEnd > block.segBegin) {
            block.end = std::max(block.end, m_tree.segments[block.segEnd - 1].end);
        }
        break;
    case BlockKind::htmlBlock:
        if (block.segEnd > block.segBegin) {
            block.end = std::max(block.end, m_tree.segments[block.segEnd - 1].end);
        }
        break;
    default:
        break;
    }
    return parent;
}

void BlockParser::addLine(std::uint32_t index, std::uint32_t from)
{
    auto& block = m_tree.blocks[index];
    // One leaf at a time takes lines, so a block's segments lie next to each other and a begin and
    // an end describe them. An empty range starts anew at this segment: the block has no lines
    // yet, or definitions have used them up.
    const auto segment = static_cast<std::uint32_t>(m_tree.segments.size());
    if (block.segBegin == block.segEnd) {
        block.segBegin = segment;
    }
    // Filled in place: a pair stored field by field and copied in with one wide load right
    // after stalls the processor, once per line.
    Segment& line = m_tree.segments.emplace_back();
    line.start = std::min(from, m_lineEnd);
    line.end = m_lineEnd;
    block.segEnd = segment + 1;
    block.end = std::max(block.end, m_lineEnd);
}

void BlockParser::addPrefix(std::uint32_t owner, std::uint32_t start, std::uint32_t end,
                            std::uint32_t markerStart, std::uint32_t markerEnd)
{
    // Columns taken out of part of a tab leave m_offset where it was, and then there is nothing to
    // record. matchContainers calls this for later lines; the marker on the line that opens a
    // quote, item or footnote is kept in its markerA.
    if (end <= start) {
        return;
    }
    LinePrefix& prefix = m_tree.prefixes.emplace_back();
    prefix.start = start;
    prefix.end = end;
    prefix.owner = owner;
    prefix.markerStart = markerStart;
    prefix.markerEnd = markerEnd;
}

void BlockParser::finishAtxHeading(std::uint32_t index, std::uint32_t from)
{
    auto& heading = m_tree.blocks[index];
    std::uint32_t end = m_lineEnd;
    while (end > from && isAsciiSpace(m_text[end - 1])) {
        --end;
    }
    // A closing run of "#" counts only after a space or as the whole content.
    std::uint32_t hashes = end;
    while (hashes > from && m_text[hashes - 1] == u'#') {
        --hashes;
    }
    // In "# a ##" the run is a closing one, the text is "a" and markerB covers "##". In "# a#" the
    // run touches the text and stays part of it.
    if (hashes < end && (hashes == from || isSpaceOrTab(m_text[hashes - 1]))) {
        heading.markerB = {hashes, end};
        heading.end = std::max(heading.end, end);
        end = hashes;
        while (end > from && isSpaceOrTab(m_text[end - 1])) {
            --end;
        }
    }
    const auto segment = static_cast<std::uint32_t>(m_tree.segments.size());
    heading.segBegin = segment;
    Segment& text = m_tree.segments.emplace_back();
    text.start = std::min(from, end);
    text.end = end;
    heading.segEnd = segment + 1;
    heading.end = std::max(heading.end, end);
}

// ---------------------------------------------------------------------------------------------
// Reference definitions

namespace {

// A paragraph's lines joined with "\n", with the source offset of every line start.
struct JoinedLines {
    std::u16string text;
    std::vector<std::uint32_t> lineStarts; // joined offsets
    std::vector<Segment> lines;

    [[nodiscard]] std::uint32_t toSource(std::uint32_t pos) const
    {
        // Finds the line that holds pos. With joined starts 0 and 4, pos 5 is one unit into the
        // second line. The joining "\n" has no place of its own in a segment and is held to the
        // end of its line.
        auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);
        const auto line = static_cast<std::size_t>(it - lineStarts.begin()) - 1;
        return lines[line].start + std::min(pos - lineStarts[line],
                                            lines[line].end - lines[line].start);
    }
    [[nodiscard]] Span span(std::uint32_t start, std::uint32_t end) const
    {
        if (end <= start) {
            return {};
        }
        // Maps the last character and adds one: end itself may be the start of the next joined
        // line, whose source offset lies past the line end and any markers in between.
        return {toSource(start), toSource(end - 1) + 1};
    }
};

std::uint32_t skipSpaces(std::u16string_view s, std::uint32_t pos)
{
    while (pos < s.size() && isSpaceOrTab(s[pos])) {
        ++pos;
    }
    return pos;
}

std::uint32_t skipSpacesAndNewline(std::u16string_view s, std::uint32_t pos)
{
    // Crosses one line end at most. A definition may break between its parts, as in "[a]:" with
    // the address on the next line.
    pos = skipSpaces(s, pos);
    if (pos < s.size() && s[pos] == u'\n') {
        pos = skipSpaces(s, pos + 1);
    }
    return pos;
}

} // namespace

bool BlockParser::resolveReferenceDefinitions(std::uint32_t index)
{
    // Takes link definitions off the front of the paragraph by moving segBegin past their lines.
    // Called when the paragraph closes and before a setext underline turns it into a heading;
    // false tells the caller that no text is left.
    auto& paragraph = m_tree.blocks[index];
    if (paragraph.segBegin == paragraph.segEnd) {
        return false;
    }
    // A definition starts with "[", so other paragraphs skip the joining and copying below.
    if (m_text[m_tree.segments[paragraph.segBegin].start] != u'[') {
        return true;
    }

    JoinedLines joined;
    for (std::uint32_t i = paragraph.segBegin; i < paragraph.segEnd; ++i) {
        // A definition can span lines, and between these the source may have quote markers, which
        // the segments leave out; the joined text can be scanned straight through.
        const Segment line = m_tree.segments[i];
        joined.lineStarts.push_back(static_cast<std::uint32_t>(joined.text.size()));
        joined.lines.push_back(line);
        joined.text.append(m_text.substr(line.start, line.end - line.start));
        joined.text.push_back(u'\n');
    }
    const std::u16string_view s = joined.text;

    paragraph.defBegin = static_cast<std::uint32_t>(m_tree.definitions.size());
    std::uint32_t pos = 0;
    while (pos < s.size() && s[pos] == u'[') {
        const std::uint32_t labelEnd = scan::linkLabelEnd(s, pos);
        if (labelEnd == 0 || labelEnd + 1 >= s.size() || s[labelEnd + 1] != u':') {
            break;
        }
        const std::u16string label = normalizeLabel(s.substr(pos + 1, labelEnd - pos - 1));
        if (label.empty()) {
            break;
        }
        const std::uint32_t destStart = skipSpacesAndNewline(s, labelEnd + 2);
        const int destLength = scan::linkDestination(s, destStart);
        if (destLength <= 0) {
            break;
        }
        const std::uint32_t destEnd = destStart + static_cast<std::uint32_t>(destLength);
        const std::uint32_t titleStart = skipSpacesAndNewline(s, destEnd);
        const std::uint32_t titleLength =
            titleStart != destEnd ? scan::linkTitle(s, titleStart) : 0;
        bool hasTitle = titleLength > 0;
        const std::uint32_t titleEnd = titleStart + titleLength;
        std::uint32_t end = skipSpaces(s, hasTitle ? titleEnd : destEnd);
        if (end < s.size() && s[end] != u'\n') {
            if (!hasTitle) {
                break;
            }
            // The title is not alone on its line: the definition ends with the destination.
            hasTitle = false;
            // If the line after "[a]: /u" is 't' x, the address ends its own line, so the
            // definition stands without a title and the second line remains text. With all of it
            // on one line the test below gives up.
            end = skipSpaces(s, destEnd);
            if (end < s.size() && s[end] != u'\n') {
                break;
            }
        }
        LinkDefinition definition;
        definition.openBracket = joined.span(pos, pos + 1);
        definition.label = joined.span(pos + 1, labelEnd);
        definition.closeBracket = joined.span(labelEnd, labelEnd + 2);
        definition.destination = joined.span(destStart, destEnd);
        if (hasTitle) {
            definition.title = joined.span(titleStart, titleEnd);
        }
        const std::uint32_t lastChar = hasTitle ? titleEnd : destEnd;
        definition.whole = joined.span(pos, lastChar);
        m_tree.definitions.push_back(definition);
        m_tree.references.insert(label);
        pos = std::min<std::uint32_t>(end + 1, static_cast<std::uint32_t>(s.size()));
    }
    auto& updated = m_tree.blocks[index];
    updated.defEnd = static_cast<std::uint32_t>(m_tree.definitions.size());
    // Definitions always end at a line end: drop the lines they used.
    const auto used = static_cast<std::uint32_t>(
        std::upper_bound(joined.lineStarts.begin(), joined.lineStarts.end(), pos) -
        joined.lineStarts.begin());
    // pos is a line start, which upper_bound counts as well, hence the - 1: with starts 0, 9 and
    // 20 and pos 9, used is 2 and one line goes. With no definition found, pos is 0 and nothing
    // goes.
    const std::uint32_t consumed = pos >= s.size() ? updated.segEnd - updated.segBegin
                                                   : used - 1;
    updated.segBegin += consumed;
    if (updated.segBegin < updated.segEnd) {
        // Leading white space of the first remaining line is not paragraph content.
        auto& first = m_tree.segments[updated.segBegin];
        while (first.start < first.end && isSpaceOrTab(m_text[first.start])) {
            ++first.start;
        }
        updated.start = first.start;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Tables


bool BlockParser::lineIsTableRow(std::uint32_t pos) const
{
    return scan::countRowCells(m_text, pos, m_lineEnd) > 0;
}

std::uint32_t BlockParser::scanTableDelimiterRow(std::uint32_t pos) const
{
    // Returns the number of columns, or 0 when the line is no delimiter row. "| :-- | --: |" gives
    // 2: after the last pipe no dashes follow, i goes back to the cell's start and just the line
    // end is left.
    std::uint32_t i = pos;
    bool leadingPipe = false;
    if (peek(i) == u'|') {
        leadingPipe = true;
        ++i;
    }
    std::uint32_t cells = 0;
    bool sawPipeAfterCell = false;
    while (true) {
        const std::uint32_t cellStart = i;
        while (isSpaceOrTab(peek(i))) {
            ++i;
        }
        if (peek(i) == u':') {
            ++i;
        }
        std::uint32_t dashes = 0;
        while (peek(i) == u'-') {
            ++i;
            ++dashes;
        }
        if (dashes == 0) {
            // Only a trailing pipe followed by blanks may end the row here.
            i = cellStart;
            break;
        }
        if (peek(i) == u':') {
            ++i;
        }
        while (isSpaceOrTab(peek(i))) {
            ++i;
        }
        ++cells;
        if (peek(i) == u'|') {
            ++i;
            sawPipeAfterCell = true;
            continue;
        }
        sawPipeAfterCell = false;
        break;
    }
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    if (cells == 0 || !isLineEnd(peek(i))) {
        return 0;
    }
    (void)leadingPipe;
    (void)sawPipeAfterCell;
    return cells;
}

bool BlockParser::tryOpenTable(std::uint32_t paragraphIndex, std::uint32_t& container)
{
    // The line before becomes the header when this line is a delimiter row with the same number of
    // cells: "a | b" over "--- | ---" opens a table, over "---|" it does not. Until both tests
    // have passed nothing is changed, so false leaves the paragraph whole. A row of plain dashes
    // has become a setext heading before this is asked.
    auto& paragraph = m_tree.blocks[paragraphIndex];
    if (paragraph.segBegin == paragraph.segEnd) {
        return false;
    }
    const std::uint32_t columns = scanTableDelimiterRow(m_firstNonspace);
    if (columns == 0) {
        return false;
    }
    const Segment header = m_tree.segments[paragraph.segEnd - 1];
    if (scan::countRowCells(m_text, header.start, header.end) != columns) {
        return false;
    }

    auto trimmed = [this](std::uint32_t start, std::uint32_t end) {
        while (start < end && isSpaceOrTab(m_text[start])) {
            ++start;
        }
        while (end > start && isSpaceOrTab(m_text[end - 1])) {
            --end;
        }
        return Span{start, end};
    };
    const Span headerLine = trimmed(header.start, header.end);
    const Span delimiterLine = trimmed(m_firstNonspace, m_lineEnd);

    std::uint32_t table = paragraphIndex;
    if (paragraph.segEnd - paragraph.segBegin > 1) {
        // Earlier lines stay a paragraph before the table.
        paragraph.segEnd -= 1;
        paragraph.open = false;
        std::uint32_t end = m_tree.segments[paragraph.segEnd - 1].end;
        while (end > paragraph.start && isAsciiSpace(m_text[end - 1])) {
            --end;
        }
        paragraph.end = end;
        table = addChild(paragraph.parent, BlockKind::table, headerLine.start);
    } else {
        paragraph.kind = BlockKind::table;
        // A table keeps its lines in rows, so the range is emptied and the old segment is left
        // without an owner.
        paragraph.segBegin = paragraph.segEnd = 0;
        paragraph.start = headerLine.start;
    }
    auto& block = m_tree.blocks[table];
    block.rowBegin = static_cast<std::uint32_t>(m_tree.rows.size());
    m_tree.rows.push_back({headerLine, RowKind::header});
    m_tree.rows.push_back({delimiterLine, RowKind::delimiter});
    block.rowEnd = static_cast<std::uint32_t>(m_tree.rows.size());
    block.end = delimiterLine.end;
    advanceOffset(m_lineEnd - m_offset, false);
    container = table;
    return true;
}

void BlockParser::addTableRow(std::uint32_t table)
{
    std::uint32_t end = m_lineEnd;
    while (end > m_firstNonspace && isSpaceOrTab(m_text[end - 1])) {
        --end;
    }
    m_tree.rows.push_back({{m_firstNonspace, end}, RowKind::body});
    auto& block = m_tree.blocks[table];
    block.rowEnd = static_cast<std::uint32_t>(m_tree.rows.size());
    block.end = end;
}

// ---------------------------------------------------------------------------------------------
// Line scanners

std::uint32_t BlockParser::scanAtxHeadingStart(std::uint32_t pos) const
{
    // Gives the length of the marks and the blanks after them: 3 for "## a", 2 for "##" alone, 0
    // for "#a". The count stops at 7, which is enough to refuse a line with too many marks.
    std::uint32_t i = pos;
    while (i < pos + 7 && peek(i) == u'#') {
        ++i;
    }
    const std::uint32_t level = i - pos;
    if (level == 0 || level > 6) {
        return 0;
    }
    if (isLineEnd(peek(i))) {
        return level;
    }
    if (!isSpaceOrTab(peek(i))) {
        return 0;
    }
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    return i - pos;
}

std::uint32_t BlockParser::scanOpenCodeFence(std::uint32_t pos) const
{
    const char16_t c = peek(pos);
    if (c != u'`' && c != u'~') {
        return 0;
    }
    std::uint32_t i = pos;
    while (peek(i) == c) {
        ++i;
    }
    const std::uint32_t length = i - pos;
    if (length < 3) {
        return 0;
    }
    // A backtick later on the line means inline code that opens and closes there. Tildes have no
    // such rule.
    if (c == u'`') {
        for (std::uint32_t j = i; j < m_lineEnd; ++j) {
            if (m_text[j] == u'`') {
                return 0;
            }
        }
    }
    return length;
}

std::uint32_t BlockParser::scanCloseCodeFence(std::uint32_t pos) const
{
    // Nothing but blanks may follow the run, so a fence with a word after it is code inside the
    // block. The caller compares the returned length with that of the opening fence.
    const char16_t c = peek(pos);
    std::uint32_t i = pos;
    while (peek(i) == c) {
        ++i;
    }
    const std::uint32_t length = i - pos;
    if (length < 3) {
        return 0;
    }
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    return isLineEnd(peek(i)) ? length : 0;
}

int BlockParser::scanHtmlBlockStart(std::uint32_t pos, bool allowType7) const
{
    // Returns the type of HTML block, 1 to 7, or 0. The type settles how the block ends: 1 to 5 at
    // a marker that scanHtmlBlockEnd looks for, 6 and 7 at a blank line.
    if (peek(pos) != u'<') {
        return 0;
    }
    const std::u16string_view s = m_text.substr(0, m_lineEnd);
    const std::uint32_t p = pos + 1;
    auto endsTagName = [this](std::uint32_t i) {
        const char16_t c = peek(i);
        return isAsciiSpace(c) || c == u'>' || isLineEnd(c);
    };
    for (const std::string_view tag : {"script", "pre", "style"}) {
        // The name must end here, or a tag named "prefix" would pass for "pre".
        if (matchesLower(s, p, tag) && endsTagName(p + static_cast<std::uint32_t>(tag.size()))) {
            return 1;
        }
    }
    if (matchesLower(s, p, "!--")) {
        return 2;
    }
    if (peek(p) == u'?') {
        return 3;
    }
    if (peek(p) == u'!' && peek(p + 1) >= u'A' && peek(p + 1) <= u'Z') {
        return 4;
    }
    if (s.substr(p).starts_with(u"![CDATA[")) {
        return 5;
    }
    {
        std::uint32_t nameStart = p;
        if (peek(nameStart) == u'/') {
            ++nameStart;
        }
        std::uint32_t nameEnd = nameStart;
        while (isAsciiAlnum(peek(nameEnd))) {
            ++nameEnd;
        }
        if (nameEnd > nameStart) {
            const char16_t after = peek(nameEnd);
            const bool ends = isAsciiSpace(after) || isLineEnd(after) || after == u'>' ||
                              (after == u'/' && peek(nameEnd + 1) == u'>');
            if (ends) {
                for (const std::string_view tag : kBlockTags) {
                    if (tag.size() == nameEnd - nameStart && matchesLower(s, nameStart, tag)) {
                        return 6;
                    }
                }
            }
        }
    }
    if (!allowType7) {
        return 0;
    }
    // Type 7: one complete open or closing tag alone on the line.
    std::uint32_t i = p;
    const bool closing = peek(i) == u'/';
    if (closing) {
        ++i;
    }
    if (!isAsciiAlpha(peek(i))) {
        return 0;
    }
    while (isTagNameChar(peek(i))) {
        ++i;
    }
    if (closing) {
        while (isAsciiSpace(peek(i)) && !isLineEnd(peek(i))) {
            ++i;
        }
        if (peek(i) != u'>') {
            return 0;
        }
        ++i;
    } else {
        while (true) {
            // A turn takes one attribute or the end of the tag; before tells whether white space
            // came first.
            const std::uint32_t before = i;
            while (isSpaceOrTab(peek(i))) {
                ++i;
            }
            const char16_t c = peek(i);
            if (c == u'>') {
                ++i;
                break;
            }
            if (c == u'/' && peek(i + 1) == u'>') {
                i += 2;
                break;
            }
            if (i == before) {
                return 0; // attributes need white space before them
            }
            if (!(isAsciiAlpha(c) || c == u'_' || c == u':')) {
                return 0;
            }
            while (isAsciiAlnum(peek(i)) || peek(i) == u'_' || peek(i) == u'.' ||
                   peek(i) == u':' || peek(i) == u'-') {
                ++i;
            }
            // j looks ahead for "=". Without one, i stays behind the name, so the blanks passed
            // here count as the separator in front of the next attribute.
            std::uint32_t j = i;
            while (isSpaceOrTab(peek(j))) {
                ++j;
            }
            if (peek(j) == u'=') {
                ++j;
                while (isSpaceOrTab(peek(j))) {
                    ++j;
                }
                const char16_t q = peek(j);
                if (q == u'"' || q == u'\'') {
                    ++j;
                    while (j < m_lineEnd && m_text[j] != q) {
                        ++j;
                    }
                    if (j >= m_lineEnd) {
                        return 0;
                    }
                    ++j;
                } else {
                    const std::uint32_t valueStart = j;
                    while (j < m_lineEnd) {
                        const char16_t v = m_text[j];
                        if (isAsciiSpace(v) || v == u'"' || v == u'\'' || v == u'=' ||
                            v == u'<' || v == u'>' || v == u'`') {
                            break;
                        }
                        ++j;
                    }
                    if (j == valueStart) {
                        return 0;
                    }
                }
                i = j;
            }
        }
    }
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    return isLineEnd(peek(i)) ? 7 : 0;
}

bool BlockParser::scanHtmlBlockEnd(int type, std::uint32_t pos) const
{
    const std::u16string_view line = m_text.substr(pos, m_lineEnd - pos);
    auto containsLower = [&line](std::string_view needle) {
        // Written as a sum, because line.size() - needle.size() would wrap round for a line
        // shorter than the needle.
        for (std::size_t i = 0; i + needle.size() <= line.size(); ++i) {
            if (matchesLower(line, i, needle)) {
                return true;
            }
        }
        return false;
    };
    switch (type) {
    case 1:
        return containsLower("</script>") || containsLower("</pre>") || containsLower("</style>");
    case 2:
        return line.find(u"-->") != std::u16string_view::npos;
    case 3:
        return line.find(u"?>") != std::u16string_view::npos;
    case 4:
        return line.find(u'>') != std::u16string_view::npos;
    case 5:
        return line.find(u"]]>") != std::u16string_view::npos;
    default:
        // Types 6 and 7 have no end marker; matchContainers ends them at a blank line.
        return false;
    }
}

int BlockParser::scanSetextUnderline(std::uint32_t pos) const
{
    // 1 for "=" and 2 for "-", the heading's level. The marks must be in one run, so "- -" is
    // refused here; one mark is enough.
    const char16_t c = peek(pos);
    if (c != u'=' && c != u'-') {
        return 0;
    }
    std::uint32_t i = pos;
    while (peek(i) == c) {
        ++i;
    }
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    if (!isLineEnd(peek(i))) {
        return 0;
    }
    return c == u'=' ? 1 : 2;
}

std::uint32_t BlockParser::scanThematicBreak(std::uint32_t pos) const
{
    // Three or more of one mark with blanks anywhere: "- - -" passes, "--" is too short and "-*-"
    // stops at the "*".
    const char16_t c = peek(pos);
    if (c != u'*' && c != u'-' && c != u'_') {
        return 0;
    }
    std::uint32_t count = 0;
    std::uint32_t i = pos;
    while (i < m_lineEnd) {
        const char16_t d = m_text[i];
        if (d == c) {
            ++count;
        } else if (!isSpaceOrTab(d)) {
            return 0;
        }
        ++i;
    }
    return count >= 3 ? i - pos : 0;
}

std::uint32_t BlockParser::scanFootnoteDefinition(std::uint32_t pos) const
{
    if (peek(pos) != u'[' || peek(pos + 1) != u'^') {
        return 0;
    }
    // A NUL is a label character, as U+FFFD is to cmark: a definition that only cmark saw
    // would get the preview's guard after its "[" and swallow its next line as the address
    // of a link reference definition.
    std::uint32_t i = pos + 2;
    while (i < m_lineEnd) {
        const char16_t c = m_text[i];
        if (c == u']' || c == u' ' || c == u'\t') {
            break;
        }
        ++i;
    }
    // The label must not be empty or hold a blank. "[^1]:  a" gives 7, the marker's 5 characters
    // and two blanks.
    if (i == pos + 2 || peek(i) != u']' || peek(i + 1) != u':') {
        return 0;
    }
    i += 2;
    while (isSpaceOrTab(peek(i))) {
        ++i;
    }
    return i - pos;
}

BlockParser::ListMarker BlockParser::parseListMarker(std::uint32_t pos,
                                                     bool interruptsParagraph) const
{
    // A length of 0 means no marker. The rules are stricter where the line could also go on with a
    // paragraph: a number has to be 1 and text has to follow, so a line of prose that begins with
    // "14. " stays prose.
    ListMarker marker;
    const char16_t c = peek(pos);
    auto restIsBlank = [this](std::uint32_t i) {
        while (isSpaceOrTab(peek(i))) {
            ++i;
        }
        return isLineEnd(peek(i));
    };
    if (c == u'*' || c == u'-' || c == u'+') {
        const char16_t next = peek(pos + 1);
        if (!isAsciiSpace(next)) {
            return marker;
        }
        if (interruptsParagraph && restIsBlank(pos + 1)) {
            return marker;
        }
        marker.ch = c;
        marker.length = 1;
        return marker;
    }
    if (isAsciiDigit(c)) {
        std::uint32_t i = pos;
        std::uint32_t start = 0;
        int digits = 0;
        // Nine digits fit in 32 bits. A tenth one stands where the delimiter is looked for, and
        // the marker is refused.
        while (digits < 9 && isAsciiDigit(peek(i))) {
            start = start * 10 + (peek(i) - u'0');
            ++i;
            ++digits;
        }
        if (interruptsParagraph && start != 1) {
            return marker;
        }
        const char16_t delimiter = peek(i);
        if (delimiter != u'.' && delimiter != u')') {
            return marker;
        }
        if (!isAsciiSpace(peek(i + 1))) {
            return marker;
        }
        if (interruptsParagraph && restIsBlank(i + 1)) {
            return marker;
        }
        marker.ordered = true;
        marker.ch = delimiter;
        // The delimiter counts, so "10." has length 3; openNewBlocks adds the blanks after it to
        // get the padding.
        marker.length = i + 1 - pos;
    }
    return marker;
}

} // namespace vesko::markdown::blocks
