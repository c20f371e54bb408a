#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// The formulas of one document on their way, answered in the order they were asked for, so the
// layout can take the first ones while the engines still work on the rest.
class PdfMathBatch final {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    PdfMathBatch(std::size_t size, std::string colour, Deadline deadline);
    ~PdfMathBatch();
    PdfMathBatch(const PdfMathBatch&) = delete;
    PdfMathBatch& operator=(const PdfMathBatch&) = delete;

    // The answer to request i, waiting for it: empty where the formula cannot be typeset or
    // the deadline passed first.
    [[nodiscard]] const std::optional<PdfMathSvg>& wait(std::size_t i);
    [[nodiscard]] std::size_t size() const { return m_answers.size(); }

    // Formulas no one waits for any more are skipped by the engines.
    void abandon();

private:
    friend class PdfMathRenderer;
    friend class PdfMathPool;

    struct Answer {
        std::optional<PdfMathSvg> svg;
        bool ready = false;
    };
    void answer(std::size_t i, std::optional<PdfMathSvg> svg);
    [[nodiscard]] bool wanted() const;

    const std::string m_colour;
    const Deadline m_deadline;
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<Answer> m_answers;
    bool m_abandoned = false;
};

// Typesets TeX formulas with MathJax's TeX-to-SVG conversion, run by Node.js in the typesetter
// script vesko_mathjax.js (no browser, nothing fetched), in a few processes, each served by a
// thread of its own. One stays loaded for a minute after its last formula: loading one takes
// about a quarter of a second, and the PDF page exports the note again after each change. A
// formula still typesetting when its deadline passes ends its process. Typeset formulas are
// remembered for the process (the newest few thousand), so an export of the same note again
// typesets only what changed.
class PdfMathRenderer final {
public:
    using Deadline = PdfMathBatch::Deadline;

    // Starts typesetting; the batch answers in the order of requests. colour: the fill of the
    // formulas, "#rrggbb". Without Node.js or the script every answer is empty.
    [[nodiscard]] static std::shared_ptr<PdfMathBatch>
    start(const std::vector<PdfMathRequest>& requests, const std::string& colour,
          Deadline deadline = Deadline::max());

    // All answers at once.
    [[nodiscard]] static std::vector<std::optional<PdfMathSvg>>
    render(const std::vector<PdfMathRequest>& requests, const std::string& colour,
           Deadline deadline = Deadline::max());

    // Begins loading engines for a note with about this many formulas, so that they load while
    // the note is read and laid out rather than after.
    static void prepare(std::size_t formulas);

    // Loaded engines now, for tests.
    [[nodiscard]] static std::size_t loadedEngines();
};

} // namespace vesko::pdf
