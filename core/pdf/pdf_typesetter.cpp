/*
 * Sets a list of blocks in pages and writes them as a PDF, with Pango shaping the text and Cairo
 * painting it. The same block code runs twice: one pass into a surface whose bytes are dropped
 * counts the pages, and a second one draws, because the footer names the total. The cursor m_y
 * must therefore move alike in both passes, and only painting, link areas and outline entries
 * depend on m_draw. Running text goes from markup through layout(), which adds formulas and CJK
 * faces, to placeLayout(), which breaks pages between lines.
 */
#include "pdf/pdf_typesetter.h"

#include "pdf/pdf_image_loader.h"
#include "pdf/pdf_links.h"
#include "pdf/pdf_math_layout.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesko::pdf {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

// A font description is not a GObject, so it needs Pango's own free function and cannot share the
// deleter of the layouts.
struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

struct Rgb {
    double r, g, b;
};
constexpr Rgb kTextColour{0.12, 0.13, 0.15};
constexpr const char* kFormulaColour = "#1f2126"; // kTextColour
constexpr Rgb kMutedColour{0.45, 0.47, 0.5};
constexpr Rgb kRuleColour{0.8, 0.82, 0.85};
constexpr Rgb kCodeBackground{0.955, 0.96, 0.97};
constexpr Rgb kQuoteBar{0.78, 0.8, 0.84};
constexpr Rgb kHeaderBackground{0.94, 0.95, 0.96};

// Indents are multiples of the body size, so they shrink with the text on small pages: at 10.5 pt
// one list level is 18.9 pt and one quote level 12.6 pt.
constexpr double kListIndentEm = 1.8;
constexpr double kQuoteIndentEm = 1.2;
constexpr int kMaxImageSidePx = 2400;
constexpr double kPointsPerPixel = 0.75; // pictures at 96 dpi
constexpr const char* kTooLong = "PDF rendering took too long and was stopped";
constexpr const char* kCreator = "Mirt Note";
constexpr const char* kLatinFace = "DejaVu Sans";
constexpr const char* kCjkFace = "Noto Sans CJK SC";

// Write callback of the counting pass. It has to report success, as another status would put the
// surface into an error state.
cairo_status_t discardPdfBytes(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}

void setColour(cairo_t* cr, const Rgb& c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// One run of the layout over all blocks, drawing or only counting pages.
class TypesetPass final {
public:
    // A totalPages of 0 makes this the counting pass; a positive number turns drawing on and is
    // printed in the footers. The options and the math layout are kept by reference, so both must
    // outlive the pass.
    TypesetPass(cairo_t* cr, const PdfPageGeometry& geometry, const PdfRenderOptions& options,
                int totalPages, PdfTypesetter::Deadline deadline, const PdfMathLayout& math)
        : m_cr(cr), m_options(options), m_totalPages(totalPages), m_draw(totalPages > 0),
          m_deadline(deadline), m_math(math)
    {
        m_pageWidth = geometry.widthPt();
        m_pageHeight = geometry.heightPt();
        m_margin = geometry.marginPt();
        m_left = m_margin;
        m_width = m_pageWidth - 2 * m_margin;
        m_top = m_margin;
        m_bottom = m_pageHeight - m_margin;
        m_y = m_top;
        // Pages narrower than 130 mm get the smaller body size. The other sizes and gaps follow
        // from it through em(), so a 105 mm page is set in 9.5 pt with narrower indents too.
        m_baseSize = geometry.widthMm() < 130 ? 9.5 : 10.5;

        m_context = pango_cairo_create_context(cr);
        PdfMathLayout::installRenderer(m_context);
        cairo_font_options_t* fontOptions = cairo_font_options_create();
        // Without hinting, glyph advances are not rounded to a pixel grid. A PDF has no such grid,
        // and rounded advances would show as uneven letter spacing when zoomed.
        cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_context, fontOptions);
        cairo_font_options_destroy(fontOptions);
        // The language steers Pango's line breaking and its choice among regional glyph forms.
        // Left unset, Pango uses the language of the process locale.
        if (options.language && !options.language->empty()) {
            pango_context_set_language(m_context,
                                       pango_language_from_string(options.language->c_str()));
        }
        // Latin text is set in a Latin face and CJK text falls back to the CJK one, as in the
        // preview: the CJK face's quotes and apostrophes are full-width, a gap after each in
        // Latin text. CJK runs are set CJK face first (cjkRuns), so they keep theirs.
        std::string chosen;
        // A font chosen for the preview goes first in both lists, so the Latin and CJK faces only
        // supply what it lacks.
        if (options.previewFont && !options.previewFont->empty()) {
            chosen = *options.previewFont + ", ";
        }
        m_textFamily = chosen + kLatinFace + ", " + kCjkFace + ", sans-serif";
        m_cjkFamily = chosen + kCjkFace + ", " + kLatinFace + ", sans-serif";
        m_bodyFont = font(m_textFamily, m_baseSize);
        m_codeFont = font("JetBrains Mono, Noto Sans Mono CJK SC, DejaVu Sans Mono, monospace",
                          m_baseSize * 0.86);
    }

    ~TypesetPass() { g_object_unref(m_context); }
    TypesetPass(const TypesetPass&) = delete;
    TypesetPass& operator=(const TypesetPass&) = delete;

    // Answers the number of pages, which is at least 1 even for an empty list because counting
    // starts on page 1. The deadline is tested before each block and ends the pass with an
    // exception.
    int run(const std::vector<PdfBlock>& blocks)
    {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PdfBlock& block = blocks[i];
            if (std::chrono::steady_clock::now() > m_deadline) {
                throw std::runtime_error(kTooLong);
            }
            switch (block.kind) {
            case PdfBlockKind::paragraph: paragraph(block); break;
            case PdfBlockKind::heading: heading(block); break;
            case PdfBlockKind::code: code(block); break;
            case PdfBlockKind::table: table(block); break;
            case PdfBlockKind::rule: rule(block); break;
            case PdfBlockKind::image: image(block); break;
            case PdfBlockKind::displayMath: displayMath(block); break;
            }
            // Applies to the last tight item before the list ends. The paragraph has already left
            // 0.25 em below it, so another 0.5 em gives the 0.75 em that a loose paragraph leaves.
            if (block.tight && (i + 1 == blocks.size() || blocks[i + 1].listDepth == 0)) {
                space(0.5 * em(), block.quoteDepth); // a tight list still ends like a paragraph
            }
        }
        // The last page has no newPage() after it, so its footer and its output happen here.
        finishPage();
        return m_page;
    }

private:
    FontPtr font(const std::string& family, double size) const
    {
        FontPtr description(pango_font_description_new());
        pango_font_description_set_family(description.get(), family.c_str());
        // An absolute size is taken in device units, which are points on a PDF surface, so the
        // text does not scale with a font resolution setting.
        pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
        return description;
    }

    // Builds the Pango layout for a piece of markup. A width of 0 or less sets no limit, so the
    // text stays on one line and can be measured at its natural width, as markers, the line number
    // gutter and table columns need.
    LayoutPtr layout(const std::string& markup, double width, const PangoFontDescription* font,
                     PangoAlignment align = PANGO_ALIGN_LEFT) const
    {
        LayoutPtr layout(pango_layout_new(m_context));
        pango_layout_set_font_description(layout.get(), font);
        if (width > 0) {
            pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        }
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), align);
        std::vector<PdfMathLayout::Shape> formulas;
        // The formulas are prepared for the size of this font, so a heading and a table cell get
        // theirs in different sizes. The size is stored in Pango units, hence the division.
        const std::string prepared = m_math.prepare(
            markup, pango_font_description_get_size(font) / double(PANGO_SCALE), width, formulas);
        GError* error = nullptr;
        // The markup is parsed once only to test it. If it is malformed, the string is shown
        // literally, tags included, instead of leaving the layout empty.
        if (!pango_parse_markup(prepared.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
            g_clear_error(&error);
            pango_layout_set_text(layout.get(), prepared.c_str(), -1);
        } else {
            pango_layout_set_markup(layout.get(), prepared.c_str(), -1);
        }
        // Has to follow the setting of the text, because pango_layout_set_markup replaces the
        // attributes of the layout.
        PdfMathLayout::attach(layout.get(), formulas);
        const char* family = pango_font_description_get_family(font);
        // Headings and table cells take their family from the body font, so they pass this test as
        // well. Code lines use another family and keep their monospaced faces.
        if (family && m_textFamily == family) {
            cjkRuns(layout.get());
        }
        return layout;
    }

    // Sets the layout's Chinese, Japanese and Korean runs CJK face first, with the punctuation
    // Pango's script runs give them (a quote pairs with the text it opens), where the markup
    // chose no face of its own (code spans).
    void cjkRuns(PangoLayout* layout) const
    {
        const char* text = pango_layout_get_text(layout);
        std::vector<std::pair<guint, guint>> runs;
        // The iterator gives characters shared between scripts, such as punctuation, to a
        // neighbouring script. Runs are stored as byte offsets into the text, the unit Pango
        // attributes use.
        PangoScriptIter* scripts = pango_script_iter_new(text, -1);
        do {
            const char* start = nullptr;
            const char* end = nullptr;
            PangoScript script = PANGO_SCRIPT_COMMON;
            pango_script_iter_get_range(scripts, &start, &end, &script);
            if (script == PANGO_SCRIPT_HAN || script == PANGO_SCRIPT_HIRAGANA ||
                script == PANGO_SCRIPT_KATAKANA || script == PANGO_SCRIPT_BOPOMOFO ||
                script == PANGO_SCRIPT_HANGUL) {
                runs.emplace_back(static_cast<guint>(start - text), static_cast<guint>(end - text));
            }
        } while (pango_script_iter_next(scripts));
        pango_script_iter_free(scripts);
        if (runs.empty()) {
            return;
        }
        PangoAttrList* current = pango_layout_get_attributes(layout);
        // The list belongs to the layout, so the changes go into a copy that is set at the end.
        PangoAttrList* attributes = current ? pango_attr_list_copy(current) : pango_attr_list_new();
        std::vector<std::pair<guint, guint>> chosen; // stretches whose face the markup chose
        if (current) {
            PangoAttrIterator* it = pango_attr_list_get_iterator(current);
            do {
                gint start = 0;
                gint end = 0;
                pango_attr_iterator_range(it, &start, &end);
                if (pango_attr_iterator_get(it, PANGO_ATTR_FAMILY)) {
                    chosen.emplace_back(static_cast<guint>(start), static_cast<guint>(end));
                }
            } while (pango_attr_iterator_next(it));
            pango_attr_iterator_destroy(it);
        }
        // Adds the CJK family to each run except where the markup chose a face. For a run of bytes
        // 0 to 30 and a chosen stretch of 9 to 15, the loop adds 0 to 9, moves start to 15, and
        // the remainder 15 to 30 is added after it.
        for (auto [start, end] : runs) {
            for (const auto& [from, to] : chosen) { // in order, not overlapping
                if (to <= start || from >= end) {
                    continue;
                }
                if (from > start) {
                    addFamily(attributes, start, from);
                }
                start = std::max(start, to);
            }
            if (start < end) {
                addFamily(attributes, start, end);
            }
        }
        pango_layout_set_attributes(layout, attributes);
        // The layout took its own reference to the list, so this one is given back.
        pango_attr_list_unref(attributes);
    }

    // The list takes over the attribute on insertion, so it must not be destroyed here. The range
    // is half open, in bytes.
    void addFamily(PangoAttrList* attributes, guint start, guint end) const
    {
        PangoAttribute* attribute = pango_attr_family_new(m_cjkFamily.c_str());
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(attributes, attribute);
    }

    double em() const { return m_baseSize; }

    // Left indent in points, which callers also take off the available width. One list level
    // inside one quote at 10.5 pt gives 18.9 + 12.6 = 31.5 pt.
    double indentOf(const PdfBlock& block) const
    {
        return block.listDepth * kListIndentEm * em() + block.quoteDepth * kQuoteIndentEm * em();
    }

    // Paints one bar for each quote level between two page heights. The bars are measured from the
    // page margin, not from the block's indent, so they line up between blocks of different list
    // depth. Callers pass consecutive stretches, which join into a continuous bar.
    void quoteBars(int depth, double from, double to)
    {
        if (!m_draw || depth <= 0 || to <= from) {
            return;
        }
        cairo_save(m_cr);
        setColour(m_cr, kQuoteBar);
        for (int level = 0; level < depth; ++level) {
            const double x = m_left + level * kQuoteIndentEm * em() + 1.5;
            cairo_rectangle(m_cr, x, from, 2.5, to - from);
        }
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    }

    // Vertical space, skipped at the top of a page; block quotes keep their bars through it.
    void space(double amount, int quoteDepth = 0)
    {
        if (m_y <= m_top) {
            return;
        }
        // A gap is cut off at the bottom margin and not carried over: the cursor then sits at
        // m_bottom, the next line no longer fits, and it starts at the top of a new page.
        const double end = std::min(m_y + amount, m_bottom);
        quoteBars(quoteDepth, m_y, end);
        m_y = end;
    }

    // Closes the current page. The counting pass has nothing to emit here, and it does not know
    // the total yet.
    void finishPage()
    {
        if (m_draw && m_options.pageFooter) {
            const std::string text =
                std::to_string(m_page) + " / " + std::to_string(m_totalPages);
            const FontPtr footerFont = font(m_textFamily, m_baseSize * 0.8);
            const LayoutPtr footer =
                layout(text, m_width, footerFont.get(), PANGO_ALIGN_CENTER);
            int height = 0;
            pango_layout_get_size(footer.get(), nullptr, &height);
            setColour(m_cr, kMutedColour);
            // Centres the footer vertically in the bottom margin. With a 50 pt margin and a 10 pt
            // line, its top edge is 30 pt above the page edge.
            cairo_move_to(m_cr, m_left,
                          m_pageHeight - m_margin / 2 - height / double(PANGO_SCALE) / 2);
            pango_cairo_show_layout(m_cr, footer.get());
        }
        if (m_draw) {
            cairo_show_page(m_cr);
        }
    }

    void newPage()
    {
        // The page must be finished before the number goes up, or the footer would carry the
        // number of the next page.
        finishPage();
        ++m_page;
        m_y = m_top;
    }

    // Makes room for a block of the given height: a new page unless this one is still empty.
    void ensure(double height)
    {
        // The second condition keeps a block taller than a whole page from leaving an empty page
        // before it.
        if (m_y + height > m_bottom && m_y > m_top) {
            newPage();
        }
    }

    // Places a layout line by line, breaking pages between lines. background: painted behind
    // each line across [bgX, bgX + bgWidth). Answers the page y of the first line's baseline.
    double placeLayout(PangoLayout* layout, double x, const Rgb& colour, int quoteDepth,
                       const Rgb* background = nullptr, double bgX = 0, double bgWidth = 0,
                       double* firstLineTop = nullptr)
    {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        double origin = 0; // page y of the layout's own y = 0
        bool first = true;
        double firstBaseline = m_y;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const double lineTop = logical.y / double(PANGO_SCALE);
            const double lineBottom = (logical.y + logical.height) / double(PANGO_SCALE);
            if (first) {
                // Ties the layout's own coordinates to the page, so that the first line begins at
                // the cursor. The later lines keep their distances, including the line spacing, by
                // adding the same origin.
                origin = m_y - lineTop;
            }
            double top = origin + lineTop;
            // The line moves to a new page if its lower edge passes the margin. The origin is then
            // shifted: with m_top at 50 and a line at layout height 120 it becomes -70, and a next
            // line at 135 lands at 65. A line already at the top stays, however tall, since
            // another page would give it no more room.
            if (top + (lineBottom - lineTop) > m_bottom && top > m_top) {
                newPage();
                origin = m_top - lineTop;
                top = m_top;
            }
            // Pango counts the baseline from the top of the layout, so the line's own top is taken
            // off to get the distance within the line.
            const double baseline =
                top + pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE) - lineTop;
            const double height = lineBottom - lineTop;
            if (m_draw) {
                // The background goes first, because whatever is painted later covers it: then the
                // quote bars, then the text.
                if (background) {
                    setColour(m_cr, *background);
                    cairo_rectangle(m_cr, bgX, top, bgWidth, height);
                    cairo_fill(m_cr);
                }
                quoteBars(quoteDepth, top, top + height);
                setColour(m_cr, colour);
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
                // logical.x holds the shift that centred or right-aligned text gets within the
                // layout width. A single line is drawn from its baseline, not from its top edge.
                cairo_move_to(m_cr, x + logical.x / double(PANGO_SCALE), baseline);
                pango_cairo_show_layout_line(m_cr, line);
                tagLinks(line, x, top, height);
            }
            if (first) {
                firstBaseline = baseline;
                if (firstLineTop) {
                    *firstLineTop = top;
                }
                first = false;
            }
            // Runs in both passes, since this is what makes the page count of the first match the
            // drawing of the second.
            m_y = top + height;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return firstBaseline;
    }

    // Draws a list bullet or number to the left of the text, ending half an em before textX, so
    // that markers of different width such as 9. and 10. line up on the right.
    void marker(const PdfBlock& block, double textX, double baseline,
                const PangoFontDescription* font)
    {
        if (!m_draw || block.marker.empty()) {
            return;
        }
        const LayoutPtr mark = layout(block.marker, -1, font);
        PangoRectangle logical;
        pango_layout_get_extents(mark.get(), nullptr, &logical);
        const double width = logical.width / double(PANGO_SCALE);
        const double markBaseline = pango_layout_get_baseline(mark.get()) / double(PANGO_SCALE);
        setColour(m_cr, kTextColour);
        // pango_cairo_show_layout starts at the top left corner, so the marker's own baseline is
        // subtracted to set it level with the given one.
        cairo_move_to(m_cr, textX - width - 0.5 * em(), baseline - markBaseline);
        pango_cairo_show_layout(m_cr, mark.get());
    }

    void paragraph(const PdfBlock& block)
    {
        const double x = m_left + indentOf(block);
        // An empty paragraph is set as a single space, so it still takes up a line and its marker
        // has a baseline to stand on.
        const LayoutPtr text = layout(block.markup.empty() ? " " : block.markup,
                                      m_width - indentOf(block), m_bodyFont.get());
        pango_layout_set_spacing(text.get(), static_cast<int>(0.35 * em() * PANGO_SCALE));
        // The spans must be in place before placing, because tagLinks() reads them for each line
        // drawn. They are byte offsets into this one layout and are cleared right after, or the
        // next text would inherit the areas.
        collectLinks(text.get(), block);
        const double baseline = placeLayout(text.get(), x, kTextColour, block.quoteDepth);
        m_links.clear();
        marker(block, x, baseline, m_bodyFont.get());
        space(block.tight ? 0.25 * em() : 0.75 * em(), block.quoteDepth);
    }

    // Sets a heading, with its outline entry and, for levels 1 and 2, a thin line below it. The
    // gap above grows with the size of the level.
    void heading(const PdfBlock& block)
    {
        // Indexed by level, with entry 0 only filling the place. The level is clamped to 1 to 6 to
        // stay inside the array; level 1 at a body size of 10.5 pt gives 18.375 pt.
        static const double kScale[] = {1.0, 1.75, 1.45, 1.22, 1.08, 1.0, 0.95};
        const int level = std::clamp(block.level, 1, 6);
        const FontPtr headingFont = font(pango_font_description_get_family(m_bodyFont.get()),
                                         m_baseSize * kScale[level]);
        pango_font_description_set_weight(headingFont.get(), PANGO_WEIGHT_BOLD);
        std::string markup = block.markup;
        if (!block.number.empty()) {
            markup = block.number + "  " + markup;
        }
        const double x = m_left + indentOf(block);
        const LayoutPtr text = layout(markup.empty() ? " " : markup, m_width - indentOf(block),
                                      headingFont.get());
        int height = 0;
        pango_layout_get_size(text.get(), nullptr, &height);
        space(0.9 * em() * kScale[level], block.quoteDepth);
        // Keep the heading with two lines of what follows.
        ensure(height / double(PANGO_SCALE) + 3.2 * em());
        // Comes after ensure(), which may have changed the page, and before the text moves the
        // cursor: the destination belongs to the page being drawn and uses m_y as its height.
        bookmark(block, markup, level, x);
        collectLinks(text.get(), block);
        placeLayout(text.get(), x, kTextColour, block.quoteDepth);
        m_links.clear();
        if (level <= 2) {
            // The step down to the line happens in both passes. The thickness of the line is not
            // added, as the gap that follows it is wider.
            m_y += 0.25 * em();
            if (m_draw) {
                setColour(m_cr, kRuleColour);
                cairo_rectangle(m_cr, x, m_y, m_width - indentOf(block), level == 1 ? 0.9 : 0.6);
                cairo_fill(m_cr);
            }
        }
        space(0.55 * em(), block.quoteDepth);
    }

    // Sets a code block as a tinted box that can run over several pages. It is painted in strips,
    // the top padding, each line and the bottom padding, because the height left on each page is
    // not known beforehand.
    void code(const PdfBlock& block)
    {
        const double boxX = m_left + indentOf(block);
        const double boxWidth = m_width - indentOf(block);
        const double padding = 0.6 * em();
        double gutter = 0;
        if (m_options.codeLineNumbers) {
            // The gutter is as wide as the highest line number, measured with eights: 120 lines
            // give 888. The 1.2 em added are split below into 0.4 em of slack for the number and
            // 0.8 em of space before the code.
            const LayoutPtr widest =
                layout(std::string(std::to_string(block.codeLines.size()).size(), '8'), -1,
                       m_codeFont.get());
            int width = 0;
            pango_layout_get_size(widest.get(), &width, nullptr);
            gutter = width / double(PANGO_SCALE) + 1.2 * em();
        }
        const double textX = boxX + padding + gutter;
        // Deep nesting could leave no room or a negative width, which layout() would take as no
        // limit. Four em is the least that is used.
        const double textWidth = std::max(boxWidth - 2 * padding - gutter, 4 * em());
        // Asks for 3.2 em, so that the top padding does not stand at the foot of a page without
        // code below it.
        ensure(2 * padding + 2 * em());
        // Top padding, painted like the lines.
        if (m_draw) {
            setColour(m_cr, kCodeBackground);
            cairo_rectangle(m_cr, boxX, m_y, boxWidth, padding);
            cairo_fill(m_cr);
        }
        quoteBars(block.quoteDepth, m_y, m_y + padding);
        m_y += padding;
        for (std::size_t i = 0; i < block.codeLines.size(); ++i) {
            const std::string& source = block.codeLines[i];
            // Highlighted markup is used only if it has exactly one entry for each source line.
            // Otherwise the lines could be paired wrongly, and the plain source is shown, escaped
            // so that characters such as < are not read as tags.
            std::string markup = i < block.codeMarkup.size() && block.codeMarkup.size()
                                                                    == block.codeLines.size()
                                     ? block.codeMarkup[i]
                                     : escapeText(source);
            const LayoutPtr line = layout(markup.empty() ? " " : markup, textWidth,
                                          m_codeFont.get());
            // Code may break at any character, which fills each line before wrapping, whereas
            // layout() prefers word boundaries.
            pango_layout_set_wrap(line.get(), PANGO_WRAP_CHAR);
            pango_layout_set_tabs(line.get(), nullptr);
            const double baseline = placeLayout(line.get(), textX, kTextColour, block.quoteDepth,
                                                &kCodeBackground, boxX, boxWidth);
            if (m_draw && gutter > 0) {
                // The number belongs to the source line, so the pieces a long line is wrapped into
                // do not get numbers of their own.
                const LayoutPtr number = layout(std::to_string(i + 1), gutter - 0.8 * em(),
                                                m_codeFont.get(), PANGO_ALIGN_RIGHT);
                setColour(m_cr, kMutedColour);
                cairo_move_to(m_cr, boxX + padding,
                              baseline - pango_layout_get_baseline(number.get()) / double(PANGO_SCALE));
                pango_cairo_show_layout(m_cr, number.get());
            }
        }
        // The bottom padding is cut at the margin, so the box does not reach into the footer area.
        const double end = std::min(m_y + padding, m_bottom);
        if (m_draw) {
            setColour(m_cr, kCodeBackground);
            cairo_rectangle(m_cr, boxX, m_y, boxWidth, end - m_y);
            cairo_fill(m_cr);
        }
        quoteBars(block.quoteDepth, m_y, end);
        m_y = end;
        space(0.75 * em(), block.quoteDepth);
    }

    // The stretches of a laid-out paragraph or heading that are links, from the underline
    // colour that marks each link's span, paired in order with the block's links.
    void collectLinks(PangoLayout* layout, const PdfBlock& block)
    {
        m_links.clear();
        // Link areas are wanted only when drawing, so the counting pass leaves the list empty.
        PangoAttrList* attributes = m_draw ? pango_layout_get_attributes(layout) : nullptr;
        if (!attributes || block.links.empty()) {
            return;
        }
        GSList* list = pango_attr_list_get_attributes(attributes);
        std::vector<std::pair<guint, guint>> spans;
        for (GSList* item = list; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->klass->type == PANGO_ATTR_UNDERLINE_COLOR) {
                spans.emplace_back(attribute->start_index, attribute->end_index);
            }
        }
        // Pango hands out a new list with copies of the attributes, so both the items and the list
        // are freed here. The spans have already taken the offsets they need.
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        // Pairing by position needs the spans in text order, so they are sorted by start offset.
        std::sort(spans.begin(), spans.end());
        if (spans.size() != block.links.size()) {
            return; // the markup is not what the converter made: no guessing
        }
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // Keeps a pointer into the block's links, so the block has to stay in place until the
            // text is placed.
            m_links.push_back(LinkSpan{spans[i].first, spans[i].second, &block.links[i]});
        }
    }

    // Quotes a value for a Cairo tag, where an apostrophe would end the string and a backslash
    // starts an escape. The anchor it's becomes 'it\'s'.
    static std::string quotedAttribute(const std::string& value)
    {
        std::string out = "'";
        for (const char c : value) {
            if (c == '\\' || c == '\'') {
                out += '\\';
            }
            out += c;
        }
        return out + "'";
    }

    // Link areas over the parts of a just drawn line that belong to links.
    void tagLinks(PangoLayoutLine* line, double x, double top, double height)
    {
        const auto lineStart = static_cast<guint>(line->start_index);
        const auto lineEnd = lineStart + static_cast<guint>(line->length);
        for (const LinkSpan& span : m_links) {
            // Takes the part of the link that lies on this line. A link over bytes 10 to 40 on a
            // line of 0 to 25 gives 10 to 25 here, and the next line adds the rest, so a wrapped
            // link has an area on each of its lines.
            const guint from = std::max(span.start, lineStart);
            const guint to = std::min(span.end, lineEnd);
            if (from >= to) {
                continue;
            }
            int* ranges = nullptr;
            int count = 0;
            // Answers pairs of start and end positions, several if mixed text directions split the
            // stretch. They count from the left edge of the layout with the alignment included, so
            // only x is added. The array is ours to free.
            pango_layout_line_get_x_ranges(line, static_cast<int>(from), static_cast<int>(to),
                                           &ranges, &count);
            std::string rects;
            char number[160];
            for (int i = 0; i < count; ++i) {
                const double left = x + ranges[2 * i] / double(PANGO_SCALE);
                const double width = (ranges[2 * i + 1] - ranges[2 * i]) / double(PANGO_SCALE);
                std::snprintf(number, sizeof number, "%s%.2f %.2f %.2f %.2f", rects.empty() ? "" : " ",
                              left, top, width, height);
                rects += number;
            }
            g_free(ranges);
            if (rects.empty()) {
                continue;
            }
            // A web address takes precedence over a place in the document. The latter refers to a
            // destination name such as bookmark() writes for headings.
            const std::string target = span.link->uri.empty()
                                           ? "dest=" + quotedAttribute(span.link->destination)
                                           : "uri=" + quotedAttribute(span.link->uri);
            if (span.link->uri.empty() && span.link->destination.empty()) {
                continue;
            }
            const std::string attributes = "rect=[" + rects + "] " + target;
            // The tag encloses nothing: the text is already drawn, and the rect attribute alone
            // defines the clickable area.
            cairo_tag_begin(m_cr, CAIRO_TAG_LINK, attributes.c_str());
            cairo_tag_end(m_cr, CAIRO_TAG_LINK);
        }
    }

    // The heading's destination, and its entry in the outline under the last heading of a
    // higher level.
    void bookmark(const PdfBlock& block, const std::string& markup, int level, double x)
    {
        if (!m_draw || block.anchor.empty()) {
            return;
        }
        char position[80];
        std::snprintf(position, sizeof position, " x=%.2f y=%.2f", x, m_y);
        const std::string destination = "name=" + quotedAttribute(block.anchor) + position;
        cairo_tag_begin(m_cr, CAIRO_TAG_DEST, destination.c_str());
        cairo_tag_end(m_cr, CAIRO_TAG_DEST);
        // m_outline holds the chain of headings still open. After levels 1, 2 and 3, a new level 2
        // removes the 3 and the old 2 and goes under the 1. If nothing is left, the entry goes to
        // the root, as for a document that begins with level 3.
        while (!m_outline.empty() && m_outline.back().first >= level) {
            m_outline.pop_back();
        }
        const int parent = m_outline.empty() ? CAIRO_PDF_OUTLINE_ROOT : m_outline.back().second;
        // Outline titles are plain strings, so the markup is reduced to text first. The heading's
        // number is part of it.
        const std::string title = PdfLinks::plainText(markup);
        const std::string link = "dest=" + quotedAttribute(block.anchor);
        const int id = cairo_pdf_surface_add_outline(cairo_get_target(m_cr), parent, title.c_str(),
                                                     link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN);
        m_outline.emplace_back(level, id);
    }

    static std::string escapeText(const std::string& text)
    {
        // GLib allocates the escaped string, so it is copied and released with g_free.
        gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
        std::string out(escaped);
        g_free(escaped);
        return out;
    }

    // Sets a table whose first row is the header. The column widths are fixed from all rows first,
    // then each row is measured and drawn whole.
    void table(const PdfBlock& block)
    {
        std::size_t columns = 0;
        for (const auto& row : block.rows) {
            columns = std::max(columns, row.size());
        }
        // Without cells there is nothing to draw, and the fair share below would divide by zero.
        if (columns == 0) {
            return;
        }
        const double x0 = m_left + indentOf(block);
        const double available = m_width - indentOf(block);
        const double pad = 0.45 * em();
        const FontPtr cellFont = font(pango_font_description_get_family(m_bodyFont.get()),
                                      m_baseSize * 0.95);
        const FontPtr headFont = font(pango_font_description_get_family(m_bodyFont.get()),
                                      m_baseSize * 0.95);
        pango_font_description_set_weight(headFont.get(), PANGO_WEIGHT_BOLD);
        // Every column starts with its padding and one em of text, so an empty one stays visible.
        std::vector<double> widths(columns, 2 * pad + em());
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
            for (std::size_t c = 0; c < block.rows[r].size(); ++c) {
                const LayoutPtr natural =
                    layout(block.rows[r][c], -1, r == 0 ? headFont.get() : cellFont.get());
                int width = 0;
                pango_layout_get_size(natural.get(), &width, nullptr);
                // Widens the column to the longest cell set on one line. The extra point is there
                // so that rounding to whole Pango units does not wrap a text that just fits.
                widths[c] = std::max(widths[c], width / double(PANGO_SCALE) + 2 * pad + 1);
            }
        }
        double total = 0;
        for (const double w : widths) total += w;
        if (total > available) {
            // Narrow columns keep their width; wide ones share what is left.
            const double fair = available / columns;
            double fixed = 0;
            double flexible = 0;
            // With 300 pt available and columns of 60, 120 and 360, the fair width is 100. The 60
            // stays, and the other two share the remaining 240 in proportion to their 480, giving
            // 60 and 180.
            for (const double w : widths) (w <= fair ? fixed : flexible) += w;
            const double share = std::max(available - fixed, 0.0);
            for (double& w : widths) {
                if (w > fair && flexible > 0) w = std::max(share * w / flexible, 2 * pad + em());
            }
        }
        // Added up again, because the widths may have changed and the header background and the
        // grid are drawn to this sum.
        total = 0;
        for (const double w : widths) total += w;
        space(0.2 * em(), block.quoteDepth);
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
            std::vector<LayoutPtr> cells;
            double rowHeight = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                // Rows may be shorter than the longest one; the missing cells are set empty so
                // that the grid stays complete.
                const std::string markup = c < block.rows[r].size() ? block.rows[r][c] : "";
                PangoAlignment align = PANGO_ALIGN_LEFT;
                if (c < block.align.size()) {
                    align = block.align[c] == PdfCellAlign::center ? PANGO_ALIGN_CENTER
                            : block.align[c] == PdfCellAlign::right ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT;
                }
                cells.push_back(layout(markup, widths[c] - 2 * pad,
                                       r == 0 ? headFont.get() : cellFont.get(), align));
                int height = 0;
                pango_layout_get_size(cells.back().get(), nullptr, &height);
                rowHeight = std::max(rowHeight, height / double(PANGO_SCALE) + 2 * pad);
            }
            // The height of the tallest cell is known by now, so the row moves to the next page as
            // a whole instead of being split.
            ensure(rowHeight);
            if (m_draw) {
                if (r == 0) {
                    setColour(m_cr, kHeaderBackground);
                    cairo_rectangle(m_cr, x0, m_y, total, rowHeight);
                    cairo_fill(m_cr);
                }
                quoteBars(block.quoteDepth, m_y, m_y + rowHeight);
                double x = x0;
                for (std::size_t c = 0; c < columns; ++c) {
                    setColour(m_cr, kTextColour);
                    cairo_move_to(m_cr, x + pad, m_y + pad);
                    pango_cairo_show_layout(m_cr, cells[c].get());
                    x += widths[c];
                }
                setColour(m_cr, kRuleColour);
                cairo_set_line_width(m_cr, 0.6);
                // The frame and the inner column lines form one path and are stroked once. The
                // loop stops before the last column, whose right edge is part of the frame.
                cairo_rectangle(m_cr, x0, m_y, total, rowHeight);
                x = x0;
                for (std::size_t c = 0; c + 1 < columns; ++c) {
                    x += widths[c];
                    cairo_move_to(m_cr, x, m_y);
                    cairo_line_to(m_cr, x, m_y + rowHeight);
                }
                cairo_stroke(m_cr);
            }
            m_y += rowHeight;
        }
        space(0.9 * em(), block.quoteDepth);
    }

    // Draws a horizontal line across the width left by the indent, 0.8 pt thick, with more space
    // below it than above.
    void rule(const PdfBlock& block)
    {
        space(0.6 * em(), block.quoteDepth);
        ensure(1.2 * em());
        if (m_draw) {
            setColour(m_cr, kRuleColour);
            cairo_rectangle(m_cr, m_left + indentOf(block), m_y, m_width - indentOf(block), 0.8);
            cairo_fill(m_cr);
        }
        m_y += 0.8;
        space(1.0 * em(), block.quoteDepth);
    }

    // Places a picture at its natural size or smaller. The counting pass loads it too, since its
    // height decides where the pages break.
    void image(const PdfBlock& block)
    {
        const double x = m_left + indentOf(block);
        const double available = m_width - indentOf(block);
        PdfImagePixels pixels;
        if (!block.imagePath.empty()) {
            pixels = PdfImageLoader::load(block.imagePath, kMaxImageSidePx);
        }
        if (pixels.empty()) {
            // A picture that cannot be shown leaves its description in its place.
            PdfBlock placeholder = block;
            // The copy keeps the depths, the marker and the links of the block, so the description
            // is set like a paragraph in the same place. The word image stands in if there is no
            // description.
            placeholder.markup = "<span foreground=\"#777777\"><i>[" +
                                 (block.markup.empty() ? std::string("image") : block.markup) +
                                 "]</i></span>";
            paragraph(placeholder);
            return;
        }
        double width = pixels.width * kPointsPerPixel;
        double height = pixels.height * kPointsPerPixel;
        const double maxHeight = (m_bottom - m_top) * 0.92;
        // The 1.0 keeps small pictures from being enlarged. A picture of 1600 by 1200 pixels is
        // 1200 by 900 pt; with 480 pt of width and 700 pt of height allowed, the factors are 0.4
        // and 0.78, and the smaller gives 480 by 360 pt.
        const double scale = std::min({1.0, available / width, maxHeight / height});
        width *= scale;
        height *= scale;
        ensure(height);
        if (m_draw) {
            // The surface uses the pixel memory without copying it, so pixels must live longer
            // than the surface. Cairo reads this format as premultiplied colour in native byte
            // order.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                pixels.bytes.data(), CAIRO_FORMAT_ARGB32, pixels.width, pixels.height,
                pixels.stride);
            quoteBars(block.quoteDepth, m_y, m_y + height);
            // The translation and the scale apply to this picture only; without the restore, what
            // follows would be shifted and scaled too.
            cairo_save(m_cr);
            cairo_translate(m_cr, x, m_y);
            cairo_scale(m_cr, width / pixels.width, height / pixels.height);
            cairo_set_source_surface(m_cr, surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
            cairo_paint(m_cr);
            cairo_restore(m_cr);
            cairo_surface_destroy(surface);
        }
        m_y += height;
        space(0.75 * em(), block.quoteDepth);
    }

    // Sets a formula on its own line, centred through the alignment of the layout. It goes through
    // placeLayout() like text, so it moves to the next page if it does not fit.
    void displayMath(const PdfBlock& block)
    {
        const double x = m_left + indentOf(block);
        const LayoutPtr text = layout(block.markup, m_width - indentOf(block), m_bodyFont.get(),
                                      PANGO_ALIGN_CENTER);
        space(0.3 * em(), block.quoteDepth);
        placeLayout(text.get(), x, kTextColour, block.quoteDepth);
        space(0.9 * em(), block.quoteDepth);
    }

    struct LinkSpan {
        guint start, end; // byte range in the layout's text
        const PdfLink* link;
    };

    // Borrowed from write(), which destroys it after the pass.
    cairo_t* m_cr;
    std::vector<LinkSpan> m_links;               // of the block being placed
    std::vector<std::pair<int, int>> m_outline;  // level and outline id of the open headings
    const PdfRenderOptions& m_options;
    int m_totalPages;
    // Set once from the page total. Code that depends on it must leave m_y alone, or the two
    // passes would break pages differently.
    bool m_draw;
    PdfTypesetter::Deadline m_deadline;
    PangoContext* m_context = nullptr;
    std::string m_textFamily; // Latin face first
    std::string m_cjkFamily;  // CJK face first, for CJK runs
    FontPtr m_bodyFont;
    FontPtr m_codeFont;
    const PdfMathLayout& m_math;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_margin = 0;
    double m_left = 0;
    double m_width = 0;
    double m_top = 0;
    double m_bottom = 0;
    // Distance of the cursor from the top of the page in points, growing downwards. The next block
    // starts here.
    double m_y = 0;
    double m_baseSize = 10.5;
    int m_page = 1;
};

} // namespace

PdfTypesetter::PdfTypesetter(PdfPageGeometry geometry, PdfRenderOptions options,
                             Deadline deadline)
    : m_geometry(geometry), m_options(std::move(options)), m_deadline(deadline)
{
}

// Answers the number of pages drawn, and throws if time runs out or the file cannot be written.
int PdfTypesetter::write(const std::vector<PdfBlock>& blocks, const std::string& path) const
{
    struct SurfaceDestroy {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    struct ContextDestroy {
        void operator()(cairo_t* c) const { cairo_destroy(c); }
    };
    using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
    using ContextPtr = std::unique_ptr<cairo_t, ContextDestroy>;

    // Built once and handed to both passes, so they see the same formulas. It has to outlive both.
    const PdfMathLayout math(blocks, kFormulaColour, m_deadline);
    int pages = 0;
    {
        // The counting surface has the page size of the real one, since the page breaks depend on
        // it. It is gone before the file is opened, so a deadline hit while counting leaves no
        // file behind.
        const SurfacePtr counting(cairo_pdf_surface_create_for_stream(
            discardPdfBytes, nullptr, m_geometry.widthPt(), m_geometry.heightPt()));
        const ContextPtr cr(cairo_create(counting.get()));
        TypesetPass pass(cr.get(), m_geometry, m_options, 0, m_deadline, math);
        pages = pass.run(blocks);
    }
    const SurfacePtr surface(
        cairo_pdf_surface_create(path.c_str(), m_geometry.widthPt(), m_geometry.heightPt()));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, kCreator);
    if (!m_title.empty()) {
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, m_title.c_str());
    }
    int written = 0;
    {
        const ContextPtr cr(cairo_create(surface.get()));
        // The total must be positive, because 0 would make this another counting pass.
        TypesetPass pass(cr.get(), m_geometry, m_options, std::max(pages, 1), m_deadline, math);
        written = pass.run(blocks);
    }
    // Finishing writes the rest of the document and closes the file. The status is read only
    // afterwards, so that errors from these last writes, such as a full disk, are reported as
    // well.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("could not write the PDF file: ")
                                 + cairo_status_to_string(status));
    }
    return written;
}

} // namespace vesko::pdf
