/*
 * Turns the SVG of one formula into vector operations on a cairo context. The markup first passes
 * a strict scan, then a small reader that flattens it into pieces, each a filled outline or
 * rectangle with its own matrix; accepted markup the reader cannot handle goes to librsvg instead.
 * Outlines are kept as recording surfaces in a cache that several formulas can share, keyed by
 * colour and path data. The pieces only borrow those surfaces, so a PdfMathGlyphs has to outlive
 * the last draw of the drawings made with it.
 */
#include "pdf/pdf_math_drawing.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace vesko::pdf {

namespace {

// A comma counts as space, so "1,2", "1 2" and "1 , 2" read alike in path data, transforms and
// view boxes.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

void skipSpace(std::string_view text, std::size_t& at)
{
    while (at < text.size() && isSpace(text[at])) ++at;
}

// Reads one number after any separators and leaves at just behind its last character: "10-5" gives
// 10 and then -5, and a unit such as ex stays unread. The result is empty when no number stands
// there or it does not fit a double.
std::optional<double> number(std::string_view text, std::size_t& at)
{
    skipSpace(text, at);
    std::size_t from = at;
    // SVG allows a leading plus sign, which from_chars does not accept.
    if (from < text.size() && text[from] == '+') ++from;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan"; the finite check keeps them out of the coordinates.
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

// The path data as cairo path operations on cr; false for data this reader does not know
// (arcs, or numbers missing).
bool tracePath(cairo_t* cr, std::string_view d)
{
    // Positions are tracked in absolute coordinates whatever the case of the commands. When the
    // data turns out unreadable halfway, the operations issued so far remain in cr's path, so the
    // caller has to discard it.
    double x = 0, y = 0;             // current point
    double startX = 0, startY = 0;   // of the subpath
    double controlX = 0, controlY = 0; // last control point, for the smooth forms
    // The last command in upper case. Cubic and quadratic curves share controlX and controlY, and
    // this tells S and T whether the stored point comes from a curve of their own kind.
    char previous = 0;
    char command = 0;
    std::size_t at = 0;
    // Cairo has cubic curves only, so each cubic control point lies two thirds of the way from an
    // end point to the quadratic one. From 0 over 3 to 6, the cubic control points are 2 and 4. x
    // and y must be updated last, as the formula needs the old current point.
    const auto quadratic = [&](double qx, double qy, double toX, double toY) {
        cairo_curve_to(cr, x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y),
                       toX + 2.0 / 3 * (qx - toX), toY + 2.0 / 3 * (qy - toY), toX, toY);
        controlX = qx;
        controlY = qy;
        x = toX;
        y = toY;
    };
    for (;;) {
        skipSpace(d, at);
        if (at >= d.size()) {
            return true;
        }
        // Without a new letter the last command repeats, so "L1 1 2 2" draws two lines. Data that
        // starts with a number has nothing to repeat and fails.
        if (std::isalpha(static_cast<unsigned char>(d[at]))) {
            command = d[at++];
        } else if (command == 0) {
            return false;
        }
        // Lower case means offsets from the current point. The base is fixed before the command
        // runs, so the three pairs of a "c" share one base instead of building on each other.
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const double baseX = relative ? x : 0;
        const double baseY = relative ? y : 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        if (upper == 'Z') {
            cairo_close_path(cr);
            // Closing moves the current point back to where the subpath began; a relative command
            // after Z counts from there.
            x = startX;
            y = startY;
            previous = 'Z';
            command = 0; // numbers after Z need a command of their own
            continue;
        }
        double v[6];
        // How many numbers a command takes, in the order of the letters in known. The two lists
        // have to change together, and no count may exceed the size of v.
        const int counts[] = {/*M*/ 2, /*L*/ 2, /*H*/ 1, /*V*/ 1, /*C*/ 6, /*S*/ 4, /*Q*/ 4, /*T*/ 2};
        const std::string_view known = "MLHVCSQT";
        const std::size_t kind = known.find(upper);
        if (kind == std::string_view::npos) {
            return false;
        }
        for (int i = 0; i < counts[kind]; ++i) {
            const std::optional<double> value = number(d, at);
            if (!value) {
                return false;
            }
            v[i] = *value;
        }
        switch (upper) {
        case 'M':
            // Also remembered as the start of the subpath, which Z returns to.
            x = startX = baseX + v[0];
            y = startY = baseY + v[1];
            cairo_move_to(cr, x, y);
            command = relative ? 'l' : 'L'; // further pairs are lines
            break;
        case 'L':
            x = baseX + v[0];
            y = baseY + v[1];
            cairo_line_to(cr, x, y);
            break;
        case 'H':
            x = baseX + v[0];
            cairo_line_to(cr, x, y);
            break;
        case 'V':
            y = baseY + v[0];
            cairo_line_to(cr, x, y);
            break;
        case 'C':
            cairo_curve_to(cr, baseX + v[0], baseY + v[1], baseX + v[2], baseY + v[3],
                           baseX + v[4], baseY + v[5]);
            controlX = baseX + v[2];
            controlY = baseY + v[3];
            x = baseX + v[4];
            y = baseY + v[5];
            break;
        case 'S': {
            // The first control point mirrors the last one about the current point: with the
            // current point at 10 and the control point at 8 it becomes 12. After anything but a
            // cubic curve it is the current point itself.
            const bool smooth = previous == 'C' || previous == 'S';
            const double c1x = smooth ? 2 * x - controlX : x;
            const double c1y = smooth ? 2 * y - controlY : y;
            cairo_curve_to(cr, c1x, c1y, baseX + v[0], baseY + v[1], baseX + v[2], baseY + v[3]);
            controlX = baseX + v[0];
            controlY = baseY + v[1];
            x = baseX + v[2];
            y = baseY + v[3];
            break;
        }
        case 'Q':
            quadratic(baseX + v[0], baseY + v[1], baseX + v[2], baseY + v[3]);
            break;
        case 'T': {
            // The mirrored point is stored by quadratic as the new control point, so in a run of T
            // commands each mirrors the one before.
            const bool smooth = previous == 'Q' || previous == 'T';
            quadratic(smooth ? 2 * x - controlX : x, smooth ? 2 * y - controlY : y,
                      baseX + v[0], baseY + v[1]);
            break;
        }
        default:
            return false;
        }
        previous = upper;
    }
}

// "translate(…) scale(…) matrix(…)" applied in order onto matrix; false for anything else.
bool applyTransform(std::string_view text, cairo_matrix_t& matrix)
{
    // matrix arrives holding the transform built so far, and empty text leaves it unchanged.
    // Starting from the identity, "translate(10,0) scale(2)" takes x = 1 to 12: doubled first,
    // then moved. On failure the leading steps may already be in matrix, so it must not be used.
    std::size_t at = 0;
    for (;;) {
        skipSpace(text, at);
        if (at >= text.size()) {
            return true;
        }
        const std::size_t open = text.find('(', at);
        const std::size_t close = text.find(')', at);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            return false;
        }
        const std::string_view name = text.substr(at, open - at);
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        double v[6];
        int count = 0;
        for (std::size_t p = 0; count < 6;) {
            skipSpace(inside, p);
            if (p >= inside.size()) break;
            const std::optional<double> value = number(inside, p);
            if (!value) return false;
            v[count++] = *value;
        }
        cairo_matrix_t step;
        // A missing second number means 0 for translate but a repeat of the first for scale:
        // translate(5) moves sideways only, scale(2) doubles both axes.
        if (name == "translate" && (count == 1 || count == 2)) {
            cairo_matrix_init_translate(&step, v[0], count == 2 ? v[1] : 0);
        } else if (name == "scale" && (count == 1 || count == 2)) {
            cairo_matrix_init_scale(&step, v[0], count == 2 ? v[1] : v[0]);
        } else if (name == "matrix" && count == 6) {
            cairo_matrix_init(&step, v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            return false;
        }
        // The later transform applies first, inside the earlier ones.
        cairo_matrix_multiply(&matrix, &step, &matrix);
        at = close + 1;
    }
}

// Reads only the "#rrggbb" form, as components from 0 to 1: "#ff8000" gives 1, about 0.502 and 0.
// Names, "none" and the short "#rgb" form yield nothing, which makes read give up and leaves the
// drawing to librsvg.
std::optional<std::array<double, 3>> colour(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<double, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        const char* from = text.data() + 1 + 2 * i;
        const auto [end, error] = std::from_chars(from, from + 2, value, 16);
        // The end is compared too, because a pair such as "f " would otherwise pass as a single
        // digit.
        if (error != std::errc() || end != from + 2) {
            return std::nullopt;
        }
        rgb[i] = value / 255.0;
    }
    return rgb;
}

// Both views point into the SVG text and are valid only as long as that string is.
struct Attribute {
    std::string_view name;
    std::string_view value;
};

// The attributes of a start tag from after its name; false when it is not well formed.
bool attributes(std::string_view tag, std::vector<Attribute>& out)
{
    out.clear();
    std::size_t at = 0;
    for (;;) {
        while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at]))) ++at;
        if (at >= tag.size()) {
            return true;
        }
        const std::size_t equals = tag.find('=', at);
        // Only double quotes are read here. formulaOnly accepts single quotes as well, and a
        // drawing that uses them ends up with librsvg.
        if (equals == std::string_view::npos || equals + 1 >= tag.size() || tag[equals + 1] != '"') {
            return false;
        }
        const std::size_t end = tag.find('"', equals + 2);
        if (end == std::string_view::npos) {
            return false;
        }
        out.push_back({tag.substr(at, equals - at), tag.substr(equals + 2, end - equals - 2)});
        at = end + 1;
    }
}

// ---- the check of an untrusted SVG

bool isNameStart(char c)
{
    // The cast is needed because a plain char may be negative for bytes of UTF-8 text, which the
    // cctype functions do not allow.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Returns an empty view and leaves at where it was when no name starts there; callers take that as
// malformed markup.
std::string_view nameAt(std::string_view text, std::size_t& at)
{
    const std::size_t from = at;
    if (at < text.size() && isNameStart(text[at])) {
        while (at < text.size() && isNameChar(text[at])) ++at;
    }
    return text.substr(from, at - from);
}

// Unlike skipSpace this stops at a comma, which separates nothing between XML attributes.
void skipXmlSpace(std::string_view text, std::size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
}

// Character data: the predefined entities and character references only, so that no
// declaration the document might smuggle in is ever expanded.
bool plainCharacters(std::string_view text)
{
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::size_t end = text.find(';', at);
        // Long enough for the largest character reference, "&#x10FFFF;", whose semicolon is 9
        // characters after the ampersand. The bound also stops a stray ampersand from pairing with
        // a semicolon far away.
        if (end == std::string_view::npos || end - at > 10) {
            return false;
        }
        const std::string_view entity = text.substr(at + 1, end - at - 1);
        // Needs at least one digit after "#" or "#x": "&#65;" and "&#x41;" pass, "&#;" and "&#x;"
        // do not.
        const bool numeric = entity.size() > 1 && entity[0] == '#'
            && (entity[1] == 'x' ? entity.size() > 2 && entity.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos
                                 : entity.find_first_not_of("0123456789", 1) == std::string_view::npos);
        if (!numeric && entity != "lt" && entity != "gt" && entity != "amp" && entity != "quot" && entity != "apos") {
            return false;
        }
    }
    return true;
}

// Looks at the three letters before each opening bracket, in any case, so "URL(" is found too.
// References within the drawing such as "url(#a)" count as well.
bool containsUrl(std::string_view value)
{
    for (std::size_t at = value.find('('); at != std::string_view::npos; at = value.find('(', at + 1)) {
        if (at >= 3 && std::tolower(static_cast<unsigned char>(value[at - 3])) == 'u'
            && std::tolower(static_cast<unsigned char>(value[at - 2])) == 'r'
            && std::tolower(static_cast<unsigned char>(value[at - 1])) == 'l') {
            return true;
        }
    }
    return false;
}

// Compares the bare number and ignores its unit: "3.5ex" is measured as 3.5. A value without a
// leading number, such as "auto", has nothing to compare and passes.
bool withinExtent(std::string_view value)
{
    std::size_t at = 0;
    const std::optional<double> length = number(value, at);
    return !length || std::abs(*length) <= PdfMathDrawing::kMaxExtent;
}

// Wider than what read can draw: text, tspan, use, line, polygon, defs and title are accepted here
// but make read give up, so librsvg renders them. Names are matched with their case.
bool allowedElement(std::string_view name)
{
    static constexpr std::string_view kElements[] = {"svg", "g", "path", "rect", "line", "polygon",
                                                     "text", "tspan", "use", "defs", "title"};
    return std::find(std::begin(kElements), std::end(kElements), name) != std::end(kElements);
}

// Accepts by list, so an attribute not named here, such as an event handler, fails the whole
// drawing. The test for url( comes first because it applies to every attribute, including the
// data- and aria- ones accepted by prefix.
bool allowedAttribute(std::string_view element, std::string_view name, std::string_view value)
{
    static constexpr std::string_view kNames[] = {
        "xmlns", "xmlns:xlink", "viewBox", "role", "focusable", "style", "class", "id", "display",
        "transform", "fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin",
        "stroke-dasharray", "stroke-dashoffset", "opacity", "fill-opacity", "stroke-opacity",
        "pointer-events", "preserveAspectRatio", "overflow", "d", "points", "x", "y", "x1", "y1",
        "x2", "y2", "width", "height", "font-family", "font-size", "font-weight", "font-style",
        "text-anchor"};
    if (containsUrl(value) || (name == "style" && value.find('\\') != std::string_view::npos)) {
        return false; // CSS that would fetch or hide something
    }
    if (name == "href" || name == "xlink:href") {
        // Only a definition in the same drawing.
        return element == "use" && value.size() > 1 && value[0] == '#'
               && std::all_of(value.begin() + 1, value.end(), isNameChar);
    }
    if (name == "width" || name == "height") {
        return withinExtent(value);
    }
    if (name == "viewBox") {
        // Four numbers are required, with a positive width and height. The origin may be negative,
        // which formulas use for the part above the baseline, so it is limited by its absolute
        // value.
        std::size_t at = 0;
        double box[4];
        for (double& v : box) {
            const std::optional<double> read = number(value, at);
            if (!read) return false;
            v = *read;
        }
        const double limit = PdfMathDrawing::kMaxExtent;
        return std::abs(box[0]) <= limit && std::abs(box[1]) <= limit && box[2] > 0 && box[3] > 0
               && box[2] <= limit && box[3] <= limit;
    }
    return name.starts_with("data-") || name.starts_with("aria-")
           || std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Whether the SVG is one formula's drawing and nothing more, within the size limits; nothing is
// parsed, decoded or loaded from it before this answers yes.
bool formulaOnly(std::string_view svg)
{
    if (svg.size() > PdfMathDrawing::kMaxBytes) {
        return false;
    }
    // Names of the elements still open, innermost last, as views into svg.
    std::vector<std::string_view> open;
    std::size_t elements = 0;
    bool sawRoot = false;
    std::size_t at = 0;
    for (;;) {
        const std::size_t lt = svg.find('<', at);
        const std::string_view text = svg.substr(at, lt == std::string_view::npos ? std::string_view::npos : lt - at);
        // Outside the root element only white space may stand; inside it, text is limited to what
        // plainCharacters accepts.
        if (!plainCharacters(text) || (open.empty() && text.find_first_not_of(" \t\r\n") != std::string_view::npos)) {
            return false;
        }
        if (lt == std::string_view::npos) {
            return sawRoot && open.empty();
        }
        at = lt + 1;
        if (at < svg.size() && svg[at] == '/') {
            ++at;
            const std::string_view name = nameAt(svg, at);
            skipXmlSpace(svg, at);
            // A closing tag must name the innermost open element, so overlapping elements and
            // surplus closing tags fail.
            if (open.empty() || name != open.back() || at >= svg.size() || svg[at] != '>') {
                return false;
            }
            open.pop_back();
            ++at;
            continue;
        }
        // No declarations, comments, sections or processing instructions.
        const std::string_view element = nameAt(svg, at);
        // A "<!" or "<?" leaves the name empty, which is not an allowed element. With nothing
        // open, only the first svg is accepted, so a second root fails.
        if (!allowedElement(element) || (open.empty() && (element != "svg" || sawRoot))
            || ++elements > PdfMathDrawing::kMaxElements) {
            return false;
        }
        sawRoot = true;
        for (;;) {
            const std::size_t before = at;
            skipXmlSpace(svg, at);
            if (at >= svg.size()) {
                return false;
            }
            if (svg[at] == '>' || svg.substr(at, 2) == "/>") {
                const bool empty = svg[at] == '/';
                at += empty ? 2 : 1;
                // A self-closing element has no content and is never pushed: it counts towards the
                // number of elements but not towards the depth.
                if (!empty) {
                    open.push_back(element);
                    if (open.size() > PdfMathDrawing::kMaxDepth) return false;
                }
                break;
            }
            const std::string_view name = nameAt(svg, at);
            if (name.empty() || at == before) {
                return false;
            }
            skipXmlSpace(svg, at);
            if (at >= svg.size() || svg[at] != '=') return false;
            ++at;
            skipXmlSpace(svg, at);
            if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) return false;
            // The value ends at the same kind of quote that opened it, so the other kind may occur
            // inside.
            const std::size_t close = svg.find(svg[at], at + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view value = svg.substr(at + 1, close - at - 1);
            at = close + 1;
            // XML forbids a bare "<" in a value, and read relies on that when it searches for the
            // next tag by this character.
            if (value.find('<') != std::string_view::npos || !plainCharacters(value)
                || !allowedAttribute(element, name, value)) {
                return false;
            }
        }
    }
}

} // namespace

// ---- glyphs

PdfMathGlyphs::~PdfMathGlyphs()
{
    // Null entries stand for outlines that could not be recorded.
    for (auto& [key, surface] : m_recorded) {
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
}

// Returns the recorded outline filled in the given colour, or null when the data cannot be traced
// or covers no area. The surface stays owned by this object, so callers must not destroy it.
cairo_surface_t* PdfMathGlyphs::glyph(const std::string& pathData, double red, double green,
                                      double blue)
{
    char key[32];
    // Four decimals keep apart any two colours built from 8-bit components, as those differ by at
    // least 1/255, about 0.0039.
    std::snprintf(key, sizeof key, "%.4f %.4f %.4f|", red, green, blue);
    // The entry is made with null before tracing, so an outline that fails is remembered and not
    // traced again the next time.
    const auto [it, added] = m_recorded.try_emplace(key + pathData, nullptr);
    if (!added) {
        return it->second;
    }
    // The outline's extents first: a recording surface with bounds is written as a form object
    // of that size.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // The single pixel is enough: path extents do not depend on the size of the surface or on
    // clipping.
    cairo_t* measure = cairo_create(scratch);
    const bool traced = tracePath(measure, pathData);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(measure, &x1, &y1, &x2, &y2);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    // An empty path or a straight horizontal or vertical one has no area to fill and counts as a
    // failure too.
    if (!traced || x2 <= x1 || y2 <= y1) {
        return nullptr;
    }
    const cairo_rectangle_t bounds{x1, y1, x2 - x1, y2 - y1};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &bounds);
    cairo_t* cr = cairo_create(recording);
    // Traced again in the path's own coordinates; the piece's matrix is applied only when drawing,
    // so one recording serves a glyph at any place and size. Cairo's default fill rule is nonzero
    // winding, the same as SVG's.
    tracePath(cr, pathData);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_fill(cr);
    cairo_destroy(cr);
    it->second = recording;
    return recording;
}

// ---- one formula

std::unique_ptr<PdfMathDrawing> PdfMathDrawing::fromSvg(const std::string& svg,
                                                        PdfMathGlyphs& glyphs)
{
    // Has to come before anything else touches the text, since both read and librsvg work on
    // markup that passed this check.
    if (!formulaOnly(svg)) {
        return nullptr;
    }
    std::unique_ptr<PdfMathDrawing> drawing(new PdfMathDrawing);
    if (drawing->read(svg, glyphs)) {
        return drawing;
    }
    // read may have stopped midway with some pieces collected; the drawing uses either its pieces
    // or librsvg, never a mix.
    drawing->m_pieces.clear();
    drawing->m_librsvg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()),
                                                   svg.size(), nullptr);
    if (drawing->m_librsvg == nullptr) {
        return nullptr;
    }
    return drawing;
}

PdfMathDrawing::~PdfMathDrawing()
{
    // Only the librsvg handle belongs to the drawing; the glyph surfaces are released by
    // PdfMathGlyphs.
    if (m_librsvg != nullptr) g_object_unref(m_librsvg);
}

// Walks the tags in order with a stack of inherited states and turns paths and rectangles into
// pieces. False means the drawing holds something this reader does not reproduce, not that it is
// invalid; fromSvg then turns to librsvg.
bool PdfMathDrawing::read(const std::string& text, PdfMathGlyphs& glyphs)
{
    // What an element hands down to its children: the transform accumulated from the root and the
    // fill colour.
    struct State {
        cairo_matrix_t matrix;
        std::array<double, 3> rgb{};
        bool hasColour = false;
    };
    std::vector<State> open; // the elements not yet closed
    std::vector<Attribute> attrs;
    const std::string_view svg(text);
    bool sawRoot = false;
    for (std::size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at)) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string_view::npos) {
            return false;
        }
        std::string_view tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.starts_with('/')) {
            // Popping restores the parent's transform and colour. Names need no comparison, as
            // formulaOnly has already matched the closing tags.
            if (open.empty()) return false;
            open.pop_back();
            continue;
        }
        const bool selfClosing = tag.ends_with('/');
        if (selfClosing) tag.remove_suffix(1);
        // A tag without attributes has no space; min then turns npos into the length of the tag.
        const std::size_t nameEnd = std::min(tag.find(' '), tag.size());
        const std::string_view name = tag.substr(0, nameEnd);
        if (!attributes(tag.substr(nameEnd), attrs)) {
            return false;
        }
        State state;
        if (open.empty()) {
            if (name != "svg" || sawRoot) return false;
            sawRoot = true;
            cairo_matrix_init_identity(&state.matrix);
        } else {
            // A copy, so what this element changes reaches its children but not its siblings.
            state = open.back();
            if (name != "g" && name != "path" && name != "rect") return false;
        }
        std::string_view pathData;
        double rect[4] = {0, 0, 0, 0}; // x, y, width, height
        bool hasViewBox = false;
        for (const Attribute& a : attrs) {
            // The root's width and height can be ignored because draw fits the view box into the
            // rectangle its caller gives.
            if (a.name.starts_with("data-") || a.name == "style" || a.name == "xmlns"
                || a.name == "xmlns:xlink" || a.name == "role" || a.name == "focusable"
                || a.name == "stroke" || (name == "svg" && (a.name == "width" || a.name == "height"))) {
                continue;
            }
            if (a.name == "stroke-width") {
                // The comparison is literal, so "0px" also goes to librsvg.
                if (a.value != "0") return false; // a stroked line: librsvg draws it
            } else if (a.name == "fill") {
                const auto rgb = colour(a.value);
                if (!rgb) return false;
                state.rgb = *rgb;
                state.hasColour = true;
            } else if (a.name == "transform") {
                // state.matrix still holds the parent's transform here, so the element's own one
                // is applied inside it.
                if (!applyTransform(a.value, state.matrix)) return false;
            } else if (name == "svg" && a.name == "viewBox") {
                std::size_t p = 0;
                double box[4];
                for (double& v : box) {
                    const auto value = number(a.value, p);
                    if (!value) return false;
                    v = *value;
                }
                m_boxX = box[0];
                m_boxY = box[1];
                m_boxWidth = box[2];
                m_boxHeight = box[3];
                hasViewBox = true;
            } else if (name == "path" && a.name == "d") {
                pathData = a.value;
            } else if (name == "rect" && (a.name == "x" || a.name == "y" || a.name == "width"
                                          || a.name == "height")) {
                std::size_t p = 0;
                const auto value = number(a.value, p);
                if (!value) return false;
                rect[a.name == "x" ? 0 : a.name == "y" ? 1 : a.name == "width" ? 2 : 3] = *value;
            } else {
                return false;
            }
        }
        // draw divides by the width and height of the box, so neither may be zero.
        if (name == "svg" && (!hasViewBox || m_boxWidth <= 0 || m_boxHeight <= 0)) {
            return false;
        }
        if (name == "path" || name == "rect") {
            // No fill was given on the element or its ancestors; the default is left to librsvg.
            if (!state.hasColour) return false;
            Piece piece;
            piece.matrix = state.matrix;
            piece.red = state.rgb[0];
            piece.green = state.rgb[1];
            piece.blue = state.rgb[2];
            if (name == "path") {
                // A path without data draws nothing and is no error, while data that yields no
                // glyph abandons the whole reading.
                if (!pathData.empty()) {
                    piece.glyph = glyphs.glyph(std::string(pathData), piece.red, piece.green, piece.blue);
                    if (piece.glyph == nullptr) return false;
                    m_pieces.push_back(piece);
                }
            } else if (rect[2] > 0 && rect[3] > 0) {
                piece.x = rect[0];
                piece.y = rect[1];
                piece.width = rect[2];
                piece.height = rect[3];
                m_pieces.push_back(piece);
            }
        }
        // Pushed only after the attributes are applied, so children start from the finished state.
        // A self-closing tag gets no closing tag to pop it.
        if (!selfClosing) open.push_back(state);
    }
    return sawRoot && open.empty();
}

// Paints into the given rectangle and leaves cr's transform and source as they were on the path
// that uses pieces. An error from librsvg is not reported.
void PdfMathDrawing::draw(cairo_t* cr, double x, double y, double width, double height) const
{
    if (m_librsvg != nullptr) {
        const RsvgRectangle viewport{x, y, width, height};
        rsvg_handle_render_document(m_librsvg, cr, &viewport, nullptr);
        return;
    }
    // The view box fitted and centred in the rectangle, as an SVG viewer would.
    const double scale = std::min(width / m_boxWidth, height / m_boxHeight);
    cairo_save(cr);
    // A box of 100 by 50 in a rectangle of 200 by 200 gets scale 2, covers 200 by 100 and starts
    // 50 below the top. The last translation brings the box's own corner to the origin and has to
    // come after the scaling, as it is in box units.
    cairo_translate(cr, x + (width - m_boxWidth * scale) / 2, y + (height - m_boxHeight * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -m_boxX, -m_boxY);
    for (const Piece& piece : m_pieces) {
        // Saved for each piece because its matrix already contains the transforms of its ancestors
        // and must not build on the previous piece's.
        cairo_save(cr);
        cairo_transform(cr, &piece.matrix);
        if (piece.glyph != nullptr) {
            // The colour is already part of the recording, and the offset is 0, 0 because the
            // recording keeps the path's own coordinates.
            cairo_set_source_surface(cr, piece.glyph, 0, 0);
            cairo_paint(cr);
        } else {
            cairo_set_source_rgb(cr, piece.red, piece.green, piece.blue);
            cairo_rectangle(cr, piece.x, piece.y, piece.width, piece.height);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

} // namespace vesko::pdf
