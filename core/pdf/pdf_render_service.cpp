/*
 * Renders a note's markdown to a PDF in a cache folder under the documents root and returns its
 * path. The text becomes blocks, whose headings are resolved and code coloured before the
 * typesetter writes them. Output goes to a partial file that is renamed once complete, and then
 * older renders are pruned. Failures on the way leave as exceptions.
 */
#include "pdf/pdf_render_service.h"

#include "pdf/pdf_code_highlighter.h"
#include "pdf/pdf_links.h"
#include "pdf/pdf_markdown_converter.h"
#include "pdf/pdf_math_renderer.h"
#include "pdf/pdf_page_geometry.h"
#include "pdf/pdf_typesetter.h"
#include "store/note_text.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vesko::pdf {

namespace {

// Tells apart renders stamped with the same millisecond; atomic, so concurrent calls draw
// different numbers.
std::atomic<unsigned> g_renderSerial{0};

void pruneOldRenders(const std::filesystem::path& folder, const std::filesystem::path& keep)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> renders;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with("render-") || entry.path() == keep) {
            continue;
        }
        // A time that cannot be read comes back as the earliest value, so that file sorts last and
        // is removed first.
        renders.emplace_back(entry.last_write_time(error), entry.path());
    }
    std::sort(renders.begin(), renders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The list leaves out the file just stored, hence the minus one: were the limit 5, the newest
    // four others would stay.
    for (std::size_t i = PdfRenderService::kKeptRenders - 1; i < renders.size(); ++i) {
        fs::remove(renders[i].second, error);
    }
}

} // namespace

std::filesystem::path PdfRenderService::render(const std::filesystem::path& documentsRoot,
                                               const std::string& markdown,
                                               const PdfRenderOptions& options,
                                               std::chrono::milliseconds limit)
{
    namespace fs = std::filesystem;
    if (documentsRoot.empty()) {
        throw std::runtime_error("documents folder is not set");
    }
    // Taken before any work, so reading and converting use up the limit too; the steady clock
    // ignores changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const PdfPageGeometry geometry = PdfPageGeometry::resolve(options);

    const fs::path folder = documentsRoot / "cache" / "pdf";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("cannot create the PDF folder " + folder.string() + ": "
                                 + error.message());
    }
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string name =
        "render-" + std::to_string(stamp) + "-" + std::to_string(++g_renderSerial);
    const fs::path target = folder / (name + ".pdf");
    const fs::path partial = folder / (name + ".part");

    // Formula engines load while the note is read; a dollar sign is the only cheap hint of one.
    PdfMathRenderer::prepare(static_cast<std::size_t>(std::count(markdown.begin(), markdown.end(), '$')) / 2);
    PdfMarkdownConverter converter(documentsRoot, options.headingNumbering);
    auto blocks = converter.convert(markdown);
    PdfLinks::resolveHeadings(blocks);
    PdfCodeHighlighter().colourBlocks(blocks);
    try {
        PdfTypesetter typesetter(geometry, options, deadline);
        typesetter.setTitle(store::NoteText::deriveTitle(markdown));
        typesetter.write(blocks, partial.string());
    } catch (...) {
        // Reporting through error keeps a failed removal from replacing the exception passed on
        // below.
        fs::remove(partial, error);
        throw;
    }
    // Both names lie in one folder, so no copying is needed and the .pdf name appears only after
    // writing has finished.
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        throw std::runtime_error("cannot store the PDF file " + target.string());
    }
    pruneOldRenders(folder, target);
    return target;
}

} // namespace vesko::pdf
