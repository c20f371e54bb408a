#pragma once

#include <cairo.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _RsvgHandle RsvgHandle;

namespace vesko::pdf {

// Glyph outlines of one document's formulas, each recorded once: the PDF surface writes a
// recorded outline as one form object however often it is painted, so a digit drawn in a
// hundred formulas is written once instead of a hundred times.
class PdfMathGlyphs final {
public:
    PdfMathGlyphs() = default;
    ~PdfMathGlyphs();
    PdfMathGlyphs(const PdfMathGlyphs&) = delete;
    PdfMathGlyphs& operator=(const PdfMathGlyphs&) = delete;

    // The outline of SVG path data, filled with the colour; null when the data has a command
    // this reader does not know.
    cairo_surface_t* glyph(const std::string& pathData, double red, double green, double blue);

private:
    std::map<std::string, cairo_surface_t*> m_recorded;
};

// One typeset formula, read from its SVG into what to paint. MathJax's drawings of glyphs and
// rules are painted directly; a drawing with anything else (text, lines, nested viewports,
// colours) is handed to librsvg whole.
class PdfMathDrawing final {
public:
    // The typesetter's SVG is the note's to shape, so it is checked before anything reads it:
    // only the elements MathJax draws a formula with, references only within the document,
    // and no more than these.
    static constexpr std::size_t kMaxBytes = 8U << 20;
    static constexpr std::size_t kMaxElements = 50'000;
    static constexpr std::size_t kMaxDepth = 1'000;
    // Of a view box or a width, in user units (a formula's are thousandths of an em).
    static constexpr double kMaxExtent = 1e6;

    // Null when the SVG fails the check or neither reader can use it.
    static std::unique_ptr<PdfMathDrawing> fromSvg(const std::string& svg, PdfMathGlyphs& glyphs);
    ~PdfMathDrawing();
    PdfMathDrawing(const PdfMathDrawing&) = delete;
    PdfMathDrawing& operator=(const PdfMathDrawing&) = delete;

    // Paints the formula's view box into the rectangle, in the context's user units.
    void draw(cairo_t* cr, double x, double y, double width, double height) const;

    // Whether librsvg draws it, for tests.
    [[nodiscard]] bool drawnByLibrsvg() const { return m_librsvg != nullptr; }

private:
    PdfMathDrawing() = default;
    struct Piece {
        cairo_matrix_t matrix;
        cairo_surface_t* glyph = nullptr; // owned by the glyphs; null for a rule
        double x = 0, y = 0, width = 0, height = 0; // a rule's rectangle
        double red = 0, green = 0, blue = 0;
    };
    bool read(const std::string& svg, PdfMathGlyphs& glyphs);

    double m_boxX = 0, m_boxY = 0, m_boxWidth = 0, m_boxHeight = 0; // the view box
    std::vector<Piece> m_pieces;
    RsvgHandle* m_librsvg = nullptr;
};

} // namespace vesko::pdf
