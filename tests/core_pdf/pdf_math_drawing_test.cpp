#include "pdf/pdf_math_drawing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

using vesko::pdf::PdfMathDrawing;
using vesko::pdf::PdfMathGlyphs;

namespace {

std::string svgOf(const std::string& inside)
{
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="2ex" height="2ex" viewBox="0 -1000 1000 1000">)svg"
           R"svg(<g stroke="#102030" fill="#102030" stroke-width="0" transform="scale(1,-1)">)svg"
           + inside + "</g></svg>";
}

} // namespace

// Glyphs and rules are painted directly; anything else goes to librsvg whole, and what neither
// can read is no drawing.
TEST(PdfMathDrawingTest, GlyphsAndRulesArePaintedDirectlyAndTheRestByLibrsvg)
{
    struct Case {
        const char* name;
        std::string svg;
        enum { direct, librsvg, none } expected;
    };
    const Case cases[] = {
        {"glyph and rule",
         svgOf(R"svg(<g data-mml-node="mi" transform="translate(10, 0) scale(0.7)"><path data-c="78" d="M10 10L500 10Q600 300 500 600T100 600H50V10Z"></path></g>)svg"
               R"svg(<rect width="700" height="60" x="120" y="220"></rect>)svg"),
         Case::direct},
        {"relative and smooth commands",
         svgOf(R"svg(<path d="m10 10l100 0c10 10 20 20 30 30s10 10 20 20h5v5z"></path>)svg"), Case::direct},
        {"text", svgOf(R"svg(<text font-family="serif" transform="scale(1,-1)">中</text>)svg"), Case::librsvg},
        {"a stroked line", svgOf(R"svg(<line x1="0" y1="0" x2="10" y2="10" stroke-width="67"></line>)svg"),
         Case::librsvg},
        {"a named colour", svgOf(R"svg(<g fill="red"><path d="M0 0L10 10L0 10Z"></path></g>)svg"), Case::librsvg},
        {"an arc", svgOf(R"svg(<path d="M0 0A5 5 0 0 1 10 10Z"></path>)svg"), Case::librsvg},
        {"a nested view box", svgOf(R"svg(<svg x="1" y="2" viewBox="0 0 5 5"><path d="M0 0L1 1Z"></path></svg>)svg"),
         Case::librsvg},
        {"not an SVG", "<svg", Case::none},
    };
    for (const Case& c : cases) {
        PdfMathGlyphs glyphs;
        const auto drawing = PdfMathDrawing::fromSvg(c.svg, glyphs);
        if (c.expected == Case::none) {
            EXPECT_EQ(drawing, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(drawing, nullptr) << c.name;
        EXPECT_EQ(drawing->drawnByLibrsvg(), c.expected == Case::librsvg) << c.name;
    }
}

// A glyph is recorded once however many formulas use it, so the PDF writes it once.
TEST(PdfMathDrawingTest, AGlyphIsRecordedOnceForEveryUse)
{
    PdfMathGlyphs glyphs;
    const std::string digit = "M10 10L500 10L500 600Z";
    cairo_surface_t* first = glyphs.glyph(digit, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(glyphs.glyph(digit, 0, 0, 0), first);
    EXPECT_NE(glyphs.glyph(digit, 1, 0, 0), first);
    EXPECT_EQ(glyphs.glyph("M0 0A5 5 0 0 1 10 10Z", 0, 0, 0), nullptr);
}

// The view box lands in the rectangle given, flipped the way the SVG says: a rule in the upper
// half of the box is painted in the upper half of the rectangle, in its colour.
TEST(PdfMathDrawingTest, TheViewBoxIsPaintedIntoTheRectangle)
{
    PdfMathGlyphs glyphs;
    // In the flipped group y runs upwards: 500..900 is the upper part of the box -1000..0.
    const auto drawing = PdfMathDrawing::fromSvg(
        svgOf(R"svg(<rect x="0" y="500" width="1000" height="400"></rect>)svg"), glyphs);
    ASSERT_NE(drawing, nullptr);
    ASSERT_FALSE(drawing->drawnByLibrsvg());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawing->draw(cr, 10, 10, 20, 20);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto pixel = [&](int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
        return row[x] & 0xffffff;
    };
    EXPECT_EQ(pixel(20, 14), 0x102030u); // upper half of the rectangle
    EXPECT_EQ(pixel(20, 25), 0xffffffu); // lower half
    EXPECT_EQ(pixel(5, 14), 0xffffffu);  // left of it
    cairo_surface_destroy(surface);
}

// The typesetter's SVG carries what the note wrote, so anything beyond a formula's own drawing,
// or past the size limits, is no drawing: it is refused before librsvg parses or loads a byte.
TEST(PdfMathDrawingTest, AnSvgWithMoreThanAFormulaIsNoDrawing)
{
    const std::string picture = R"svg(<image width="8000" height="8000" href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAH0AAAB9AAQAAAAD"></image>)svg";
    std::string manyRules;
    for (std::size_t i = 0; i <= PdfMathDrawing::kMaxElements; ++i) manyRules += R"svg(<rect width="1" height="1"></rect>)svg";
    std::string deep;
    for (std::size_t i = 0; i <= PdfMathDrawing::kMaxDepth; ++i) deep += "<g>";
    for (std::size_t i = 0; i <= PdfMathDrawing::kMaxDepth; ++i) deep += "</g>";
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"a picture", svgOf(picture)},
        {"a picture behind a link", svgOf(R"svg(<a href=""/>)svg" + picture + R"svg("><path d="M0 0L1 1Z"></path></a>)svg")},
        {"a link", svgOf(R"svg(<a href="https://example.com/"><path d="M0 0L1 1Z"></path></a>)svg")},
        {"a foreign object", svgOf(R"svg(<foreignObject width="10" height="10"><p>x</p></foreignObject>)svg")},
        {"a reference to another file", svgOf(R"svg(<use href="other.svg#glyph"></use>)svg")},
        {"a paint from elsewhere", svgOf(R"svg(<path fill="url(other.svg#p)" d="M0 0L1 1Z"></path>)svg")},
        {"a style that loads", svgOf(R"svg(<g style="fill: u\72l(other.svg#p)"></g>)svg")},
        {"an entity declared in the document",
         "<!DOCTYPE svg [<!ENTITY a \"aaaa\">]>" + svgOf(R"svg(<text>&a;</text>)svg")},
        {"an undeclared entity", svgOf(R"svg(<text>&a;</text>)svg")},
        {"a processing instruction", R"svg(<?xml-stylesheet href="x.css"?>)svg" + svgOf("")},
        {"a second drawing", svgOf("") + svgOf("")},
        {"unbalanced elements", svgOf("<g>")},
        {"too many elements", svgOf(manyRules)},
        {"too deep", svgOf(deep)},
        {"too many bytes", svgOf(R"svg(<path d="M0 0)svg" + std::string(PdfMathDrawing::kMaxBytes, ' ') + R"svg(L1 1Z"></path>)svg")},
        {"a view box too large",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -1000 100000000 1000"><rect width="1" height="1"></rect></svg>)svg"},
        {"a rule too large", svgOf(R"svg(<rect width="1e9" height="1"></rect>)svg")},
    };
    for (const auto& c : cases) {
        PdfMathGlyphs glyphs;
        EXPECT_EQ(PdfMathDrawing::fromSvg(c.svg, glyphs), nullptr) << c.name;
    }
    // What MathJax itself writes for lines, boxes, arrows and text still draws.
    PdfMathGlyphs glyphs;
    EXPECT_NE(PdfMathDrawing::fromSvg(
                  svgOf(R"svg(<line data-line="v" x1="0" y1="0" x2="10" y2="10" stroke-width="67"></line>)svg"
                        R"svg(<polygon points="0,1 2,3 4,5" stroke="none" fill="red"></polygon>)svg"
                        R"svg(<text data-variant="normal" transform="scale(1,-1)" font-size="884px" font-family="serif">&lt;中&amp;&#x4E2D;</text>)svg"
                        R"svg(<g style="border: 2px solid red;"></g>)svg"),
                  glyphs),
              nullptr);
}
