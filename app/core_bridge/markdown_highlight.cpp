/*
 * Runs a text through the core's highlight analysis and reads the FlatBuffers result. The
 * highlighter copies UTF-16 units into a buffer shared with the core, which writes its result over
 * them; those bytes are copied out and handed to fromBytes. That checks all but the styled ranges
 * before the result object exists, so the plain getters read without further checks, while range()
 * checks a table on first use and remembers the verdict. Failures of the analysis come back as a
 * MarkdownHighlightFailure value.
 */
#include "core_bridge/markdown_highlight.h"

#include "core_bridge/core_lib_api.h"
#include "schema/md_highlight_generated.h"

#include <cstring>
#include <exception>
#include <stdexcept>

namespace mirt::core_bridge {

// Ties the schema's numbers to MdNodeType at two points: a kind inserted ahead of either one in
// only one of the lists shifts its number and stops the build.
static_assert(static_cast<int>(md_highlight_fbs::FbsMdNodeType::ExtAttrClass) ==
              static_cast<int>(MdNodeType::extAttrClass));
static_assert(static_cast<int>(md_highlight_fbs::FbsMdNodeType::CodeBlockContent) ==
              static_cast<int>(MdNodeType::codeBlockContent));

namespace {

using Root = md_highlight_fbs::FbsMdHighlightResult;

// A result of a large note holds millions of tables; the depth is small and fixed.
flatbuffers::Verifier verifierOf(const QByteArray& bytes)
{
    return flatbuffers::Verifier(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size()), 16, 1u << 30);
}

// What the generated check of the root does, except that it leaves the styled range tables
// themselves (their offsets are checked) to `MarkdownHighlightResult::range`.
bool rootIsSound(const QByteArray& bytes)
{
    flatbuffers::Verifier verifier = verifierOf(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The root offset must fit in the bytes before GetRoot follows it, so an empty array ends
    // here.
    if (!verifier.Verify<flatbuffers::uoffset_t>(0))
        return false;
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(data);
    const auto* root = flatbuffers::GetRoot<Root>(data);
    // The order matters: && stops at the first failure, and each field's offset is verified before
    // its accessor follows it. Absent vectors and an absent error text pass, which is why the
    // getters test for null.
    return table->VerifyTableStart(verifier) &&
           table->VerifyOffset(verifier, Root::VT_RANGES) && verifier.VerifyVector(root->ranges()) &&
           table->VerifyOffset(verifier, Root::VT_HEADINGS) &&
           verifier.VerifyVector(root->headings()) &&
           verifier.VerifyVectorOfTables(root->headings()) &&
           table->VerifyOffset(verifier, Root::VT_ANCESTORTAGS) &&
           verifier.VerifyVector(root->ancestorTags()) &&
           verifier.VerifyVectorOfTables(root->ancestorTags()) &&
           table->VerifyField<uint8_t>(verifier, Root::VT_SUCCESS, 1) &&
           table->VerifyOffset(verifier, Root::VT_ERROR) && verifier.VerifyString(root->error()) &&
           table->VerifyField<int64_t>(verifier, Root::VT_CONTENTSHASH, 8) && verifier.EndTable();
}

} // namespace

// Needs a non-null root that points into the bytes given. The check list gets one entry per styled
// range, or none when the vector is absent.
MarkdownHighlightResult::MarkdownHighlightResult(QByteArray bytes, const Root* root)
    : m_bytes(std::move(bytes)), m_root(root),
      m_rangeChecks(root->ranges() != nullptr ? root->ranges()->size() : 0, RangeCheck::unchecked)
{}

MarkdownHighlightResult MarkdownHighlightResult::fromBytes(QByteArray bytes)
{
    if (!rootIsSound(bytes)) {
        throw std::runtime_error("malformed highlight result");
    }
    // The root points into the array's heap block. Moving the QByteArray hands over that same
    // block, so the pointer stays valid inside the result.
    const auto* root = md_highlight_fbs::GetFbsMdHighlightResult(bytes.constData());
    return MarkdownHighlightResult(std::move(bytes), root);
}

const md_highlight_fbs::FbsStyledRange* MarkdownHighlightResult::range(int index) const
{
    // The check list is as long as the ranges vector, so an index that passes here also proves
    // that the vector exists.
    if (index < 0 || size_t(index) >= m_rangeChecks.size())
        return nullptr;
    const auto* range = m_root->ranges()->Get(flatbuffers::uoffset_t(index));
    // A reference, so the verdict below is stored for later calls. This const method therefore
    // writes, and two threads must not call it on one object at the same time.
    RangeCheck& check = m_rangeChecks[size_t(index)];
    if (check == RangeCheck::unchecked) {
        // A new verifier for each range starts its table count at zero, so earlier reads use up
        // none of the limit.
        flatbuffers::Verifier verifier = verifierOf(m_bytes);
        check = verifier.VerifyTable(range) ? RangeCheck::sound : RangeCheck::malformed;
    }
    return check == RangeCheck::sound ? range : nullptr;
}

bool MarkdownHighlightResult::success() const
{
    return m_root->success();
}

uint64_t MarkdownHighlightResult::contentsHash() const
{
    // The schema stores a signed number; the cast keeps the bits, so -1 reads as
    // 18446744073709551615.
    return static_cast<uint64_t>(m_root->contentsHash());
}

std::optional<QString> MarkdownHighlightResult::error() const
{
    // An absent text gives nullopt, a present but empty one gives an empty string.
    if (const auto* text = m_root->error()) {
        return QString::fromUtf8(text->c_str(), static_cast<qsizetype>(text->size()));
    }
    return std::nullopt;
}

int MarkdownHighlightResult::rangeCount() const
{
    return m_root->ranges() != nullptr ? static_cast<int>(m_root->ranges()->size()) : 0;
}

QList<HighlightHeadingItem> MarkdownHighlightResult::headings() const
{
    QList<HighlightHeadingItem> items;
    if (const auto* headings = m_root->headings()) {
        items.reserve(static_cast<qsizetype>(headings->size()));
        for (const auto* heading : *headings) {
            items.append({heading->level(), heading->start(), heading->end()});
        }
    }
    return items;
}

QList<AstTag> MarkdownHighlightResult::ancestorTags() const
{
    QList<AstTag> tags;
    const auto* nodes = m_root->ancestorTags();
    if (nodes == nullptr) {
        return tags;
    }
    tags.reserve(static_cast<qsizetype>(nodes->size()));
    for (const auto* node : *nodes) {
        AstTag tag;
        // An unknown kind number becomes text here, whereas AstTag::read rejects it.
        tag.tag = mdNodeTypeFromNumber(static_cast<int>(node->tag()));
        tag.start = node->start();
        tag.end = node->end();
        // A meta table with neither part still yields a TagMeta, with both of its options empty.
        if (const auto* meta = node->meta()) {
            TagMeta tagMeta;
            if (const auto* code = meta->codeBlock()) {
                CodeBlockMeta codeMeta;
                if (const auto* lang = code->lang()) {
                    codeMeta.lang = QString::fromUtf8(lang->c_str(), static_cast<qsizetype>(lang->size()));
                }
                tagMeta.codeBlock = codeMeta;
            }
            if (const auto* task = meta->task()) {
                tagMeta.task = TaskMeta{.checked = task->checked()};
            }
            tag.meta = tagMeta;
        }
        tags.append(tag);
    }
    return tags;
}

QString markdownHighlightFailureReason(MarkdownHighlightFailureKind kind)
{
    switch (kind) {
    case MarkdownHighlightFailureKind::bufferTooLong:
        return QStringLiteral("buffer_too_long");
    case MarkdownHighlightFailureKind::nullPtr:
        return QStringLiteral("null_ptr");
    case MarkdownHighlightFailureKind::ffi:
        return QStringLiteral("ffi");
    case MarkdownHighlightFailureKind::emptyResult:
        return QStringLiteral("empty_result");
    case MarkdownHighlightFailureKind::fbsParse:
        return QStringLiteral("fbs_parse");
    }
    // Reached only by a value that is none of the enumerators.
    return QStringLiteral("ffi");
}

MarkdownHighlightOutcome MarkdownSharedBufferHighlighter::highlight(QStringView text,
                                                                    uint32_t selectionStart,
                                                                    uint32_t selectionEnd)
{
    using Kind = MarkdownHighlightFailureKind;
    // The limit is 3145728 / 2 = 1572864 units; a text of exactly that length fills the buffer to
    // its last byte.
    if (text.size() > kMaxCodeUnits) {
        return MarkdownHighlightFailure{Kind::bufferTooLong, std::nullopt};
    }
    // Only a non-zero address is kept, so after an exception or a 0 the next call asks again.
    if (m_address == 0) {
        try {
            m_address = m_api.getSharedBufferPtr();
        } catch (const std::exception& error) {
            return MarkdownHighlightFailure{Kind::ffi, QString::fromUtf8(error.what())};
        }
        if (m_address == 0) {
            return MarkdownHighlightFailure{Kind::nullPtr, std::nullopt};
        }
    }
    auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(m_address));
    const auto byteLength = static_cast<uint64_t>(text.size()) * 2;
    // An empty view may have a null data pointer, which memcpy must not get. The analysis still
    // runs, with length 0.
    if (byteLength > 0) {
        std::memcpy(buffer, text.utf16(), static_cast<size_t>(byteLength));
    }
    int32_t size = 0;
    try {
        size = m_api.parseMarkdownHighlightBySharedBuffer(byteLength, selectionStart, selectionEnd);
    } catch (const std::exception& error) {
        return MarkdownHighlightFailure{Kind::ffi, QString::fromUtf8(error.what())};
    }
    // Checked before the copy, since the size decides how many bytes are read from the buffer;
    // negative sizes end here too.
    if (size < 1 || size > kBufferBytes) {
        return MarkdownHighlightFailure{Kind::emptyResult, std::nullopt};
    }
    try {
        // Copied out at once: the next analysis overwrites the buffer.
        QByteArray bytes(reinterpret_cast<const char*>(buffer), size);
        return MarkdownHighlightResult::fromBytes(std::move(bytes));
    } catch (const std::exception& error) {
        return MarkdownHighlightFailure{Kind::fbsParse, QString::fromUtf8(error.what())};
    }
}

} // namespace mirt::core_bridge
