#pragma once

#include "pdf/pdf_block.h"
#include "pdf/pdf_page_geometry.h"
#include "pdf/pdf_render_options.h"

#include <chrono>
#include <string>
#include <vector>

namespace vesko::pdf {

// Lays blocks out on pages with Pango (fonts and fallback through fontconfig, so Chinese and
// emoji find their faces) and writes them through a cairo PDF surface. The layout runs twice:
// once to count the pages for the footer's "n / total", once to write.
class PdfTypesetter final {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    PdfTypesetter(PdfPageGeometry geometry, PdfRenderOptions options,
                  Deadline deadline = Deadline::max());

    // Writes the PDF file and answers its number of pages. Throws std::runtime_error when the
    // file cannot be written or the deadline passes (checked between blocks).
    int write(const std::vector<PdfBlock>& blocks, const std::string& path) const;

    // The document information's title (the creator is always the program).
    void setTitle(std::string title) { m_title = std::move(title); }

private:
    PdfPageGeometry m_geometry;
    PdfRenderOptions m_options;
    Deadline m_deadline;
    std::string m_title;
};

} // namespace vesko::pdf
