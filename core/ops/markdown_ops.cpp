// The Markdown operations: HTML of a note, the live preview fragment, the highlight analysis
// through the shared buffer, cursor context and the parent range.

#include "abi/operation_registry.h"
#include "markdown/markdown_analyzer.h"
#include "markdown/markdown_html_renderer.h"
#include "markdown/shared_highlight_buffer.h"
#include "markdown/text_encoding.h"

#include <cstdint>

using vesko::wire::Reader;
using vesko::wire::Writer;
namespace md = vesko::markdown;

namespace {

// Answers Markdown requests in two ways. Rendering to HTML takes the text in the request and needs
// nothing else. Highlighting goes through shared state: the caller is told the buffer's address,
// and a later request has the shared analyzer work on that buffer, given a byte length and the
// selection. The preview fragment, cursor context and parent range ask the same analyzer without
// sending any text, so the calls belong together in that order.
void writeAstTag(Writer& w, const md::AstTag& tag)
{
    w.writeEnum(tag.tag);
    // Each level has its own presence mark. A code block without a language is written as meta
    // present, code block present, language absent, then the task's mark.
    w.writeOption(tag.meta, [](Writer& wm, const md::TagMeta& meta) {
        wm.writeOption(meta.codeBlock, [](Writer& wc, const md::CodeBlockMeta& code) {
            wc.writeOption(code.lang, [](Writer& wl, const std::string& lang) { wl.writeUtf8(lang); });
        });
        wm.writeOption(meta.task,
                       [](Writer& wt, const md::TaskMeta& task) { wt.writeBool(task.checked); });
    });
    w.writeI32(tag.start);
    w.writeI32(tag.end);
}

} // namespace

VESKO_CORE_OPERATIONS(markdown)
{
    using vesko::wire::Op;

    ops.add(Op::markdownToHtml, [](Reader& in, Writer& out) {
        const std::string markdown = in.readUtf8();
        out.writeUtf8(md::MarkdownHtmlRenderer::render(md::toUtf16(markdown)));
    });

    ops.add(Op::tryBuildMarkdownPreviewFragment, [](Reader&, Writer& out) {
        const md::MarkdownPreviewFragmentResult result =
            md::MarkdownAnalyzer::shared().previewFragment();
        // All four fields go out whether or not ok is set, so the receiver decodes one layout in
        // both cases.
        out.writeBool(result.ok);
        out.writeU64(result.extraNumber);
        out.writeUtf8(result.html);
        out.writeOption(result.error, [](Writer& w, const std::string& e) { w.writeUtf8(e); });
    });

    ops.add(Op::getSharedBufferPtr, [](Reader&, Writer& out) {
        // The address is sent as a signed 64-bit number and means something only inside this
        // process.
        out.writeI64(static_cast<std::int64_t>(
            reinterpret_cast<std::uintptr_t>(md::SharedHighlightBuffer::data())));
    });

    ops.add(Op::parseMarkdownHighlightBySharedBuffer, [](Reader& in, Writer& out) {
        const std::uint64_t byteLength = in.readU64();
        const std::uint32_t selectionStart = in.readU32();
        const std::uint32_t selectionEnd = in.readU32();
        // The length comes from the request, so the capacity goes along with it: it is the only
        // value here that tells how large the buffer really is.
        out.writeI32(md::MarkdownAnalyzer::shared().analyzeBuffer(
            md::SharedHighlightBuffer::data(), md::SharedHighlightBuffer::kCapacity, byteLength,
            selectionStart, selectionEnd));
    });

    ops.add(Op::getCursorContext, [](Reader& in, Writer& out) {
        const std::uint64_t contentHash = in.readU64();
        const std::uint32_t start = in.readU32();
        const std::uint32_t end = in.readU32();
        // The hash stands in for the text, which isn't sent again with the positions.
        const md::CursorContext context =
            md::MarkdownAnalyzer::shared().cursorContext(contentHash, start, end);
        out.writeList(context.ancestorTags, writeAstTag);
    });

    ops.add(Op::expandToParentRangeU16, [](Reader& in, Writer& out) {
        const std::uint64_t contentHash = in.readU64();
        const std::uint32_t start = in.readU32();
        const std::uint32_t end = in.readU32();
        const md::SelectionRange range =
            md::MarkdownAnalyzer::shared().parentRange(contentHash, start, end);
        out.writeInt32Pair({range.base, range.extent});
    });
}
