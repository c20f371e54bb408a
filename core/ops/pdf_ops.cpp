// compileTypstToPdfV2: a note's Markdown typeset into a PDF file under "cache/pdf/".

#include "abi/operation_registry.h"
#include "pdf/pdf_render_service.h"

#include <filesystem>

using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Typesets a note's Markdown into a PDF and answers with the file's path. The request holds the
// documents folder, the Markdown and then the page options, which are decoded here by position and
// passed on to the render service unchanged.
vesko::pdf::PdfRenderOptions readPdfRenderOptions(Reader& in)
{
    vesko::pdf::PdfRenderOptions options;
    options.pagePreset = in.readEnum<vesko::pdf::PdfPagePreset>(4);
    const auto readU16 = [](Reader& r) { return r.readU16(); };
    const auto readUtf8 = [](Reader& r) { return r.readUtf8(); };
    // The three measures are whole millimetres from 0 to 65535, and an absent one stays empty
    // instead of becoming 0.
    options.pageWidthMm = in.readOption(readU16);
    options.pageHeightMm = in.readOption(readU16);
    options.marginMm = in.readOption(readU16);
    options.headingNumbering = in.readBool();
    options.pageFooter = in.readBool();
    options.codeLineNumbers = in.readBool();
    options.language = in.readOption(readUtf8);
    options.previewFont = in.readOption(readUtf8);
    options.extraTexts = in.readList(readUtf8);
    // The switches come after a list of variable length, so they can be found only once the list
    // has been read in full.
    options.extraSwitch1 = in.readBool();
    options.extraSwitch2 = in.readBool();
    options.brand = in.readOption(readUtf8);
    return options;
}

} // namespace

VESKO_CORE_OPERATIONS(pdf)
{
    ops.add(vesko::wire::Op::compileTypstToPdfV2, [](Reader& in, Writer& out) {
        const std::string documentsPath = in.readUtf8();
        const std::string markdown = in.readUtf8();
        const auto options = readPdfRenderOptions(in);
        const auto path = vesko::pdf::PdfRenderService::render(
            std::filesystem::path(documentsPath), markdown, options);
        out.writeUtf8(path.string()); // paths are UTF-8 on this platform
        // This second field is always written as absent; it keeps its place in the reply's layout.
        out.writeOption(std::optional<std::string>{}, [](Writer& w, const std::string& text) {
            w.writeUtf8(text);
        });
    });
}
