#pragma once

#include "pdf/pdf_block.h"
#include "pdf/pdf_math_drawing.h"
#include "pdf/pdf_math_markup.h"
#include "pdf/pdf_math_renderer.h"

#include <pango/pangocairo.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesko::pdf {

// Formulas of one document, set into Pango layouts as shapes that draw their SVG paths onto the
// cairo surface, on the line's baseline. Typesetting starts with the layout's construction and
// goes on while the text before each formula is laid out; a formula is waited for only when the
// layout reaches it.
class PdfMathLayout final {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // One formula placed in a layout: the box Pango reserves, in points.
    struct Shape {
        const PdfMathDrawing* drawing = nullptr;
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };

    // Starts typesetting every formula of the blocks' markup. colour: "#rrggbb".
    PdfMathLayout(const std::vector<PdfBlock>& blocks, const std::string& colour,
                  Deadline deadline);
    ~PdfMathLayout();
    PdfMathLayout(const PdfMathLayout&) = delete;
    PdfMathLayout& operator=(const PdfMathLayout&) = delete;

    // The markup with each formula replaced: a typeset one by U+FFFC, whose shape is appended
    // to shapes, any other by its source in a code face. fontSize: of the text around, in
    // points; width: of the line, which a display formula is shrunk to fit.
    [[nodiscard]] std::string prepare(const std::string& markup, double fontSize, double width,
                                      std::vector<Shape>& shapes) const;

    // Gives the layout's U+FFFC characters their shapes, in order.
    static void attach(PangoLayout* layout, const std::vector<Shape>& shapes);

    // Makes layouts of the context draw their shapes.
    static void installRenderer(PangoContext* context);

private:
    struct Formula {
        std::size_t request = 0; // in the batch
        bool taken = false;      // its answer came
        PdfMathSvg svg;
        std::unique_ptr<PdfMathDrawing> drawing;
    };
    // The formula ready to draw, waiting for it the first time; null when it has no drawing.
    const Formula* typeset(const std::string& tex, bool display) const;

    // Filled as the layout reaches each formula; the layout runs on one thread.
    mutable std::map<std::pair<std::string, bool>, Formula> m_formulas;
    mutable PdfMathGlyphs m_glyphs;
    std::shared_ptr<PdfMathBatch> m_batch;
};

} // namespace vesko::pdf
