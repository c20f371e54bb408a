#include "markdown/markdown_analyzer.h"

#include "markdown/content_hash.h"
#include "markdown/markdown_html_renderer.h"
#include "markdown/reserve.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown/syntax_context.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace vesko::markdown {

MarkdownAnalyzer& MarkdownAnalyzer::shared()
{
    static MarkdownAnalyzer analyzer;
    return analyzer;
}

std::int32_t MarkdownAnalyzer::analyzeBuffer(std::uint8_t* buffer, std::size_t capacity,
                                             std::uint64_t byteLength,
                                             std::uint32_t selectionStart,
                                             std::uint32_t selectionEnd)
{
    if (buffer == nullptr || byteLength > capacity || byteLength % 2 != 0) {
        return 0;
    }
    const std::lock_guard lock(m_mutex);
    // The result overwrites the buffer, so the text is read out first; the copy is also what
    // cursor context and the preview answer from later.
    reserveMapped(m_incoming, static_cast<std::size_t>(byteLength / 2));
    m_incoming.resize(static_cast<std::size_t>(byteLength / 2));
    std::memcpy(m_incoming.data(), buffer, static_cast<std::size_t>(byteLength));
    return analyzeLocked(selectionStart, selectionEnd, buffer, capacity);
}

std::int32_t MarkdownAnalyzer::analyze(std::u16string_view text, std::uint32_t selectionStart,
                                       std::uint32_t selectionEnd, std::uint8_t* out,
                                       std::size_t capacity)
{
    const std::lock_guard lock(m_mutex);
    reserveMapped(m_incoming, text.size());
    m_incoming.assign(text);
    return analyzeLocked(selectionStart, selectionEnd, out, capacity);
}

std::int32_t MarkdownAnalyzer::analyzeLocked(std::uint32_t selectionStart,
                                             std::uint32_t selectionEnd, std::uint8_t* out,
                                             std::size_t capacity)
{
    capacity = std::min<std::size_t>(capacity, std::numeric_limits<std::int32_t>::max());
    bool textTaken = false;
    m_path.clear();
    try {
        // After a failure the previous text has no tree: the scanner was told to forget it.
        m_scanner.scan(m_text, m_incoming, m_document);
        m_text.swap(m_incoming);
        textTaken = true;
        m_hash = contentHash(m_text);
        const auto [start, end] = std::minmax(selectionStart, selectionEnd);
        // Only as many nodes as the result could carry: a caret deep in a nesting of hundreds
        // of thousands of levels would otherwise build a tag for each.
        const std::vector<AstTag> ancestors = SyntaxContext(m_document, m_text, &m_path)
                                                  .ancestors(start, end,
                                                             HighlightResultWriter::maxAncestors(capacity));
        return static_cast<std::int32_t>(
            m_writer.write(m_document, ancestors, m_hash, out, capacity, m_scanner.lastEdit()));
    } catch (const std::exception& error) {
        m_hash = 0;
        m_path.clear();
        m_document.clear();
        m_scanner.invalidate();
        m_writer.invalidate();
        if (!textTaken) {
            m_text.swap(m_incoming);
        }
        return static_cast<std::int32_t>(
            HighlightResultWriter::writeFailure(error.what(), out, capacity));
    }
}

CursorContext MarkdownAnalyzer::cursorContext(std::uint64_t contentHash, std::uint32_t start,
                                              std::uint32_t end) const
{
    const std::lock_guard lock(m_mutex);
    if (contentHash == 0 || contentHash != m_hash) {
        return {};
    }
    const auto [low, high] = std::minmax(start, end);
    // As many as the analysis carries for its caret: a caret deep in a nesting of hundreds of
    // thousands of levels would otherwise get a tag for each, tens of megabytes on every move.
    return CursorContext{SyntaxContext(m_document, m_text, &m_path)
                             .ancestors(low, high,
                                        HighlightResultWriter::maxAncestors(
                                            SharedHighlightBuffer::kCapacity))};
}

SelectionRange MarkdownAnalyzer::parentRange(std::uint64_t contentHash, std::uint32_t start,
                                             std::uint32_t end) const
{
    const std::lock_guard lock(m_mutex);
    if (contentHash == 0 || contentHash != m_hash) {
        throw StaleContentError();
    }
    const auto [low, high] = std::minmax(start, end);
    return SyntaxContext(m_document, m_text, &m_path).parentRange(low, high);
}

MarkdownPreviewFragmentResult MarkdownAnalyzer::previewFragment() const
{
    const std::lock_guard lock(m_mutex);
    MarkdownPreviewFragmentResult result;
    result.extraNumber = m_hash;
    if (m_hash == 0) {
        result.error = "no text has been analysed yet";
        return result;
    }
    try {
        result.html = MarkdownHtmlRenderer::render(m_text, m_document);
        result.ok = true;
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

void MarkdownAnalyzer::forgetTree()
{
    const std::lock_guard lock(m_mutex);
    m_scanner.invalidate();
    m_writer.invalidate();
}

std::uint64_t MarkdownAnalyzer::contentsHash() const
{
    const std::lock_guard lock(m_mutex);
    return m_hash;
}

std::size_t MarkdownAnalyzer::lastScannedUnits() const
{
    const std::lock_guard lock(m_mutex);
    return m_scanner.lastScannedUnits();
}

MarkdownDocument MarkdownAnalyzer::document() const
{
    const std::lock_guard lock(m_mutex);
    return m_document;
}

} // namespace vesko::markdown
