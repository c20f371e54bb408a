#pragma once
// The editor's side of the highlight analysis: the shared-buffer protocol with its failure
// kinds, and the reader of the FlatBuffers result the core writes.

#include "core_bridge/markdown_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace md_highlight_fbs {
struct FbsMdHighlightResult;
struct FbsStyledRange;
}

namespace mirt::core_bridge {

class CoreLibApi;

// One heading item of a result, as the core reports it (the editor trims and checks it).
struct HighlightHeadingItem {
    int32_t level = 0;
    int32_t start = 0;
    int32_t end = 0;
    bool operator==(const HighlightHeadingItem&) const = default;
};

// One highlight result, read from bytes it owns. Everything but the styled ranges is checked
// when it is made; a styled range is checked the first time it is read (`range`), since a
// paint reads only the few a screen shows of the hundred thousand a large note has, and
// checking them all cost as much as the analysis. Reading never leaves the bytes.
class MarkdownHighlightResult final {
public:
    // Fails with std::runtime_error when the bytes are no well-formed result.
    [[nodiscard]] static MarkdownHighlightResult fromBytes(QByteArray bytes);

    [[nodiscard]] const QByteArray& bytes() const noexcept { return m_bytes; }

    [[nodiscard]] bool success() const;
    [[nodiscard]] uint64_t contentsHash() const;
    [[nodiscard]] std::optional<QString> error() const;
    [[nodiscard]] int rangeCount() const;
    // The styled range at `index` (0 <= index < rangeCount()), or null when its bytes are
    // malformed.
    [[nodiscard]] const md_highlight_fbs::FbsStyledRange* range(int index) const;
    [[nodiscard]] QList<HighlightHeadingItem> headings() const;
    // The nodes around the analysed selection; kind numbers outside 0..65 read as text.
    [[nodiscard]] QList<AstTag> ancestorTags() const;

private:
    MarkdownHighlightResult(QByteArray bytes, const md_highlight_fbs::FbsMdHighlightResult* root);

    enum class RangeCheck : uint8_t { unchecked, sound, malformed };

    QByteArray m_bytes;
    const md_highlight_fbs::FbsMdHighlightResult* m_root = nullptr;
    mutable std::vector<RangeCheck> m_rangeChecks;
};

// Why an analysis through the shared buffer gave no result.
enum class MarkdownHighlightFailureKind {
    bufferTooLong, // the text is longer than the buffer takes; the core was not called
    nullPtr,       // the core has no shared buffer
    ffi,           // the analysis call failed
    emptyResult,   // the core wrote no result (or claimed more than the buffer holds)
    fbsParse,      // the result could not be read
};

// The reason text the editor reports ("buffer_too_long", "null_ptr", …).
[[nodiscard]] QString markdownHighlightFailureReason(MarkdownHighlightFailureKind kind);

struct MarkdownHighlightFailure {
    MarkdownHighlightFailureKind kind = MarkdownHighlightFailureKind::ffi;
    std::optional<QString> message;
};

using MarkdownHighlightOutcome = std::variant<MarkdownHighlightResult, MarkdownHighlightFailure>;

// Hands texts to the core's analysis through the shared buffer: checks the size, asks for the
// buffer's address once (again while it is 0), copies the UTF-16 units in, calls the analysis
// and copies the result out at once. GUI thread only, like every caller of the buffer.
class MarkdownSharedBufferHighlighter final {
public:
    static constexpr qsizetype kBufferBytes = 3 * 1024 * 1024;
    static constexpr qsizetype kMaxCodeUnits = kBufferBytes / 2;

    explicit MarkdownSharedBufferHighlighter(CoreLibApi& api) : m_api(api) {}

    [[nodiscard]] MarkdownHighlightOutcome highlight(QStringView text, uint32_t selectionStart,
                                                     uint32_t selectionEnd);

    [[nodiscard]] int64_t bufferAddress() const noexcept { return m_address; }

private:
    CoreLibApi& m_api;
    int64_t m_address = 0;
};

} // namespace mirt::core_bridge
