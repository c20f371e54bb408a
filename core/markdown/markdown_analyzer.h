#pragma once

#include "markdown/highlight_result_writer.h"
#include "markdown/incremental_scanner.h"
#include "markdown/markdown_document.h"
#include "markdown/markdown_records.h"
#include "markdown/markdown_scanner.h"
#include "markdown/syntax_context.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesko::markdown {

// The analysed text is no longer the one a hash names.
class StaleContentError final : public std::runtime_error {
public:
    StaleContentError() : std::runtime_error("the text was analysed again since (stale hash)") {}
};

// Highlight analysis of the note being edited. Keeps the text handed over last, its syntax
// tree and its contents hash, so that cursor context, parent range and the live preview
// answer from the same analysis without the text being sent again. The kept tree also makes
// the next analysis incremental: a keystroke re-scans the blocks around the edit only.
//
// Thread safety: every member function locks the analyzer, so calls from several threads are
// serialised. The editor makes all of them from its interface thread; the shared buffer
// itself is unguarded and must only be handed to one analysis at a time.
class MarkdownAnalyzer final {
public:
    // The instance the core's operations use.
    [[nodiscard]] static MarkdownAnalyzer& shared();

    // Analyses the UTF-16 text in buffer[0, byteLength) and writes the FlatBuffers result over
    // the buffer's start. Answers the result size; 0 when byteLength is odd or larger than the
    // capacity, or when the result does not fit.
    [[nodiscard]] std::int32_t analyzeBuffer(std::uint8_t* buffer, std::size_t capacity,
                                             std::uint64_t byteLength,
                                             std::uint32_t selectionStart,
                                             std::uint32_t selectionEnd);

    // Analyses text and writes the result to out[0, capacity); as analyzeBuffer.
    [[nodiscard]] std::int32_t analyze(std::u16string_view text, std::uint32_t selectionStart,
                                       std::uint32_t selectionEnd, std::uint8_t* out,
                                       std::size_t capacity);

    // Nodes around the selection in the analysis named by contentHash; empty when the hash
    // is not the latest one.
    [[nodiscard]] CursorContext cursorContext(std::uint64_t contentHash, std::uint32_t start,
                                              std::uint32_t end) const;

    // Range of the node enclosing the selection; throws StaleContentError for an old hash.
    [[nodiscard]] SelectionRange parentRange(std::uint64_t contentHash, std::uint32_t start,
                                             std::uint32_t end) const;

    // HTML fragment of the latest analysed text, its hash in extraNumber.
    [[nodiscard]] MarkdownPreviewFragmentResult previewFragment() const;

    // Makes the next analysis scan and walk the whole text, as the first one does (benchmarks
    // of a full analysis).
    void forgetTree();

    // Hash of the latest analysed text, 0 before the first analysis.
    [[nodiscard]] std::uint64_t contentsHash() const;

    // Code units the latest analysis scanned: the whole text, or the stretch an edit of the
    // text analysed before it touched (benchmarks and tests).
    [[nodiscard]] std::size_t lastScannedUnits() const;
    // The syntax tree of the latest analysis (tests).
    [[nodiscard]] MarkdownDocument document() const;

private:
    [[nodiscard]] std::int32_t analyzeLocked(std::uint32_t selectionStart,
                                             std::uint32_t selectionEnd, std::uint8_t* out,
                                             std::size_t capacity);

    mutable std::mutex m_mutex;
    // The text being analysed until the analysis takes it over; then the one before.
    std::u16string m_incoming;
    std::u16string m_text;
    MarkdownDocument m_document;
    std::uint64_t m_hash = 0;
    IncrementalScanner m_scanner;
    HighlightResultWriter m_writer;
    // The path to the caret the latest analysis was told of, which cursor context and the
    // parent range then ask about again.
    mutable SyntaxPathCache m_path;
};

} // namespace vesko::markdown
