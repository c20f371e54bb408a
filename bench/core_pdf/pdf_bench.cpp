// The PDF export of a 100-page note holding 250 distinct formulas (200 inline, 50 display),
// beside the export of the same note with each formula replaced by a few words. The figure
// tracked is the ratio ("x_plain" counter: with formulas / without); the reference is timed
// beside each measured export. Wall-clock time: the formulas are typeset in several processes.
// Cold: every export brings formulas never typeset before; the first also loads the engines,
// which then stay loaded for the next ones as they do between a user's exports.
// Again: the same note exported again, its formulas remembered from the first export.

#include "pdf/pdf_render_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using vesko::pdf::PdfRenderOptions;
using vesko::pdf::PdfRenderService;

constexpr int kSections = 50; // two pages each

const char* const kSentence =
    "The measured values follow the model closely, and the remaining error stays within the "
    "tolerance that the instrument allows for readings taken on the same day. ";

// Four inline and one display formula a section in the note; words in their places without.
std::string note(bool formulas, int salt = 0)
{
    std::string out = "# Report\n\n";
    for (int s = 0; s < kSections; ++s) {
        const std::string n = std::to_string(s + 1 + salt * kSections);
        out += "## Part " + n + "\n\n";
        for (int p = 0; p < 12; ++p) {
            for (int i = 0; i < 4; ++i) out += kSentence;
            if (p % 3 == 0) {
                const int k = p / 3; // four formulas a section
                out += formulas ? "Here $\\frac{a_{" + n + "}}{b + " + std::to_string(k) +
                                      "} = \\sum_{i=1}^{" + n + "} \\alpha_i x^{" +
                                      std::to_string(k) + "}$ holds."
                                : "Here the relation between the two holds.";
                if (k == 3) out += " 中文说明。";
            }
            out += "\n\n";
        }
        out += formulas ? "$$\n\\int_0^{" + n + "} \\sqrt{x^2 + " + n +
                              "}\\,dx = \\begin{pmatrix} 1 & " + n + " \\\\ 0 & 1 \\end{pmatrix}\n$$\n\n"
                        : "The integral of the root equals the matrix.\n\n";
    }
    return out;
}

double exportSeconds(const std::filesystem::path& root, const std::string& markdown)
{
    const auto start = Clock::now();
    benchmark::DoNotOptimize(PdfRenderService::render(root, markdown, PdfRenderOptions{},
                                                      std::chrono::minutes(10)));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void measure(benchmark::State& state, bool again)
{
    // The export colours code in Qt's JavaScript engine, which needs the application object.
    static int argc = 1;
    static char name[] = "core_pdf_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's statics go before exit handlers
    }
    static int salt = 0; // formulas of earlier runs are remembered: cold runs use new ones

    const auto root = std::filesystem::temp_directory_path() / "core_pdf_bench";
    std::filesystem::create_directories(root);
    // The plain note is exported once first (the first export of a process loads fonts and
    // sets up the layout), then beside each measured export, so that both sides see the same
    // machine at the same moment.
    (void)exportSeconds(root, note(false));
    const std::string same = note(true, ++salt);
    if (again) {
        (void)exportSeconds(root, same);
    }
    double plain = 0;
    double ours = 0;
    for (auto _ : state) {
        plain += exportSeconds(root, note(false));
        const double elapsed = exportSeconds(root, again ? same : note(true, ++salt));
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
    std::filesystem::remove_all(root);
}

void BM_ExportWithFormulasCold(benchmark::State& state)
{
    measure(state, false);
}

void BM_ExportWithFormulasAgain(benchmark::State& state)
{
    measure(state, true);
}

} // namespace

BENCHMARK(BM_ExportWithFormulasCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWithFormulasAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
