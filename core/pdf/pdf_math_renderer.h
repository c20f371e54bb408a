#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vesko::pdf {

// One formula as vector drawing: an SVG document whose user units are thousandths of the
// formula's em, with the box it occupies around its baseline.
struct PdfMathSvg {
    std::string svg;
    double widthEm = 0;
    double ascentEm = 0;  // above the baseline
    double descentEm = 0; // below the baseline
};

struct PdfMathRequest {
    std::string tex;
    bool display = false;
};

// Typesets TeX formulas with MathJax's TeX-to-SVG conversion, run by Qt's JavaScript engine
// from the core's resources (no browser, nothing fetched). Engines start per call, a few in
// parallel on threads of their own; each takes about half a second to load, so one call should
// carry all the formulas of a document. Typeset formulas are remembered for the process (the
// newest few thousand), so an export of the same note again starts no engine.
class PdfMathRenderer final {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // One answer per request, in order: empty where the formula cannot be typeset (bad TeX,
    // no engine without a Qt application object, or the deadline passed). colour: the fill
    // of the formula, "#rrggbb".
    [[nodiscard]] static std::vector<std::optional<PdfMathSvg>>
    render(const std::vector<PdfMathRequest>& requests, const std::string& colour,
           Deadline deadline = Deadline::max());
};

} // namespace vesko::pdf
