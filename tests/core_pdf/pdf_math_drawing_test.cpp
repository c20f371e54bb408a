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
