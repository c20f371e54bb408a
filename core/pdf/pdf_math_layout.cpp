/*
 * Finds the formulas in the blocks' markup, has them typeset in the background and sets them into
 * Pango layouts as shapes. The constructor starts them all; prepare swaps each formula for a
 * placeholder or its source and records its size; attach, called once the layout holds the
 * prepared text, pairs placeholders with those records by order; the installed callback then
 * paints them. Shapes only point to drawings the PdfMathLayout owns, so it must outlive the
 * painting of the layouts that use them.
 */
#include "pdf/pdf_math_layout.h"

#include <algorithm>

namespace vesko::pdf {

namespace {

// TeX fonts look smaller than the body's sans at the same size; this matches their x-heights.
constexpr double kMathScale = 1.18;
constexpr std::string_view kObject = "\xEF\xBF\xBC";      // U+FFFC
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr const char* kSourceOpen =
    "<span font_family=\"JetBrains Mono, Noto Sans Mono CJK SC, monospace\" size=\"90%\">";

// Byte offsets into the scanned markup, end exclusive. The view points into that markup and is
// valid only as long as it.
struct Segment {
    std::size_t begin = 0;   // the opening character
    std::size_t end = 0;     // after the closing one
    std::string_view escaped; // the TeX as markup
    bool display = false;
};

// The next formula in markup at or after from; end == 0 when there is none.
Segment nextSegment(std::string_view markup, std::size_t from)
{
    Segment segment;
    // Both opening characters start with the byte EE, which in UTF-8 is only ever a lead byte.
    // Other characters can share it, so a hit that is neither opener is passed over.
    for (std::size_t at = markup.find('\xEE', from); at != std::string_view::npos;
         at = markup.find('\xEE', at + 1)) {
        const std::string_view rest = markup.substr(at);
        const bool display = rest.starts_with(kMathDisplayOpen);
        if (!display && !rest.starts_with(kMathInlineOpen)) {
            continue;
        }
        // Both openers are three bytes long, so the inline one's size serves for either. An opener
        // with no close after it ends the search, and the rest of the markup stays ordinary text.
        const std::size_t close = markup.find(kMathClose, at + kMathInlineOpen.size());
        if (close == std::string_view::npos) {
            break;
        }
        segment.begin = at;
        segment.end = close + kMathClose.size();
        segment.escaped = markup.substr(at + kMathInlineOpen.size(),
                                        close - at - kMathInlineOpen.size());
        segment.display = display;
        return segment;
    }
    return segment;
}

// Works in one pass and never rereads its output, so "&amp;lt;" gives "&lt;" and not "<". An
// entity outside the table is copied as it stands.
std::string unescape(std::string_view markup)
{
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < markup.size();) {
        bool replaced = false;
        if (markup[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (markup.substr(i).starts_with(entity)) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += markup[i++];
        }
    }
    return out;
}

// Unescapes just as prepare does: typeset looks a formula up by this TeX, and a differing key
// would find nothing and print the source.
void collect(const std::string& markup, std::vector<PdfMathRequest>& requests)
{
    for (Segment s = nextSegment(markup, 0); s.end != 0; s = nextSegment(markup, s.end)) {
        requests.push_back({unescape(s.escaped), s.display});
    }
}

void drawShape(cairo_t* cr, PangoAttrShape* attr, gboolean path, gpointer)
{
    if (path || attr->data == nullptr || !cairo_has_current_point(cr)) {
        return;
    }
    double x = 0;
    double baseline = 0;
    // The current point is the shape's place on the baseline. It is read before cairo_new_path
    // clears it, and cairo_save does not keep the path.
    cairo_get_current_point(cr, &x, &baseline);
    cairo_save(cr);
    cairo_new_path(cr);
    static_cast<const PdfMathDrawing*>(attr->data)
        ->draw(cr, x + attr->logical_rect.x / double(PANGO_SCALE),
               baseline + attr->logical_rect.y / double(PANGO_SCALE),
               attr->logical_rect.width / double(PANGO_SCALE),
               attr->logical_rect.height / double(PANGO_SCALE));
    cairo_restore(cr);
}

} // namespace

PdfMathLayout::PdfMathLayout(const std::vector<PdfBlock>& blocks, const std::string& colour,
                             Deadline deadline)
{
    std::vector<PdfMathRequest> requests;
    for (const PdfBlock& block : blocks) {
        collect(block.markup, requests);
        for (const auto& row : block.rows) {
            for (const auto& cell : row) collect(cell, requests);
        }
    }
    std::vector<PdfMathRequest> distinct;
    for (PdfMathRequest& request : requests) {
        // The key holds its own copy of the TeX, so the request can be moved afterwards. Its index
        // in distinct is the number the batch answers to.
        const auto [it, added] = m_formulas.try_emplace({request.tex, request.display});
        if (added) {
            it->second.request = distinct.size();
            distinct.push_back(std::move(request));
        }
    }
    m_batch = PdfMathRenderer::start(distinct, colour, deadline);
}

PdfMathLayout::~PdfMathLayout()
{
    // Queued tasks share the batch and may outlive this object; once abandoned, formulas not yet
    // sent to an engine are dropped.
    m_batch->abandon();
}

const PdfMathLayout::Formula* PdfMathLayout::typeset(const std::string& tex, bool display) const
{
    const auto found = m_formulas.find({tex, display});
    if (found == m_formulas.end()) {
        return nullptr;
    }
    Formula& formula = found->second;
    if (!formula.taken) {
        // Set before the wait, so a formula that failed or ran past the deadline is not waited for
        // again and shows its source wherever it recurs.
        formula.taken = true;
        const std::optional<PdfMathSvg>& answer = m_batch->wait(formula.request);
        if (answer) {
            formula.svg = *answer;
            formula.drawing = PdfMathDrawing::fromSvg(formula.svg.svg, m_glyphs);
        }
    }
    return formula.drawing != nullptr ? &formula : nullptr;
}

std::string PdfMathLayout::prepare(const std::string& markup, double fontSize, double width,
                                   std::vector<Shape>& shapes) const
{
    Segment s = nextSegment(markup, 0);
    if (s.end == 0) {
        return markup;
    }
    std::string out;
    std::size_t done = 0;
    const auto copyText = [&](std::size_t to) {
        // A U+FFFC of the note's own would take a formula's place.
        std::string_view text(markup.data() + done, to - done);
        for (std::size_t at = text.find(kObject); at != std::string_view::npos;
             at = text.find(kObject)) {
            out.append(text.substr(0, at)).append(kReplacement);
            text.remove_prefix(at + kObject.size());
        }
        out.append(text);
    };
    for (; s.end != 0; s = nextSegment(markup, s.end)) {
        copyText(s.begin);
        done = s.end;
        const Formula* formula = typeset(unescape(s.escaped), s.display);
        if (formula == nullptr) {
            const char* dollars = s.display ? "$$" : "$";
            // The TeX goes back still escaped, because the result is parsed as markup again.
            out.append(kSourceOpen).append(dollars).append(s.escaped).append(dollars).append("</span>");
            continue;
        }
        const PdfMathSvg& svg = formula->svg;
        double scale = fontSize * kMathScale;
        // Applies to inline and display formulas alike; a width of zero or less sets no limit. At
        // size 10 the scale is 11.8, so 50 em would take 590 points; on a 400-point line the scale
        // becomes 8.
        if (width > 0 && svg.widthEm * scale > width) {
            scale = width / svg.widthEm;
        }
        shapes.push_back({formula->drawing.get(), svg.widthEm * scale, svg.ascentEm * scale,
                          svg.descentEm * scale});
        out.append(kObject);
    }
    copyText(markup.size());
    return out;
}

void PdfMathLayout::attach(PangoLayout* layout, const std::vector<Shape>& shapes)
{
    if (shapes.empty()) {
        return;
    }
    PangoAttrList* current = pango_layout_get_attributes(layout);
    // Works on a copy that keeps the attributes the layout already has, such as those from its
    // markup.
    PangoAttrList* attributes = current ? pango_attr_list_copy(current) : pango_attr_list_new();
    const std::string_view text(pango_layout_get_text(layout));
    std::size_t at = text.find(kObject);
    for (const Shape& shape : shapes) {
        if (at == std::string_view::npos) {
            break;
        }
        // Pango's y grows downwards from the baseline, so the top is minus the ascent: 7.5 points
        // up and 2.5 down give y -7680 and height 10240.
        PangoRectangle box{0, -static_cast<int>(shape.ascent * PANGO_SCALE),
                           static_cast<int>(shape.width * PANGO_SCALE),
                           static_cast<int>((shape.ascent + shape.descent) * PANGO_SCALE)};
        PangoAttribute* attribute =
            pango_attr_shape_new_with_data(&box, &box, const_cast<PdfMathDrawing*>(shape.drawing),
                                           nullptr, nullptr);
        // Indices are bytes, not characters: a placeholder after one ASCII letter covers 1 to 4.
        attribute->start_index = static_cast<guint>(at);
        attribute->end_index = static_cast<guint>(at + kObject.size());
        pango_attr_list_insert(attributes, attribute);
        at = text.find(kObject, at + kObject.size());
    }
    pango_layout_set_attributes(layout, attributes);
    // The list took over the attributes and the layout holds its own reference, so only ours is
    // dropped here.
    pango_attr_list_unref(attributes);
}

void PdfMathLayout::installRenderer(PangoContext* context)
{
    // No user data is needed, as each shape attribute carries its own drawing.
    pango_cairo_context_set_shape_renderer(context, drawShape, nullptr, nullptr);
}

} // namespace vesko::pdf
