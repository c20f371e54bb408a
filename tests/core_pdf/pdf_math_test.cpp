#include "pdf/pdf_math_renderer.h"
#include "pdf/pdf_render_service.h"
#include "poppler_tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/resource.h>

using vesko::pdf::PdfMathRenderer;
using vesko::pdf::PdfMathRequest;
using vesko::pdf::PdfRenderOptions;
using vesko::pdf::PdfRenderService;

// Named: the test sources share one unity unit.
namespace pdf_math_test {
namespace {

using pdf_test::runTool;
using pdf_test::text;

// Drawn paths of the first page, glyphs of text (kept in the SVG's definitions) not counted.
int drawnPaths(const std::filesystem::path& pdf)
{
    const auto svg = pdf.string() + ".svg";
    runTool("pdftocairo -svg -f 1 -l 1 '" + pdf.string() + "' '" + svg + "'");
    std::ifstream in(svg);
    std::stringstream content;
    content << in.rdbuf();
    // Without std::regex: its recursion overflows the stack on a page of definitions.
    std::string body = content.str();
    for (auto open = body.find("<defs>"); open != std::string::npos; open = body.find("<defs>", open)) {
        const auto close = body.find("</defs>", open);
        body.erase(open, close == std::string::npos ? std::string::npos : close + 7 - open);
    }
    int count = 0;
    for (std::size_t at = body.find("<path"); at != std::string::npos; at = body.find("<path", at + 1)) {
        ++count;
    }
    return count;
}

std::size_t occurrences(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

class PdfMathTest : public ::testing::Test {
protected:
    // Exports colour code in Qt's JavaScript engine, which needs the application object.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "core_pdf_tests";
            static char* argv[] = {name, nullptr};
            s_app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    // Before the exit handlers: Qt's own statics are gone by then.
    static void TearDownTestSuite() { s_app.reset(); }
    void SetUp() override
    {
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() / ("pdf-math-" + std::to_string(random()));
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    static inline std::unique_ptr<QCoreApplication> s_app;
    std::filesystem::path m_root;
};

} // namespace

TEST_F(PdfMathTest, FormulasAreDrawnAsPathsAndABadOneShowsItsSource)
{
    const std::string formulas[] = {
        R"($\alpha + \frac{1}{2}$)",
        R"($\sum_{i=1}^{n} i^2 \le \int_0^1 x\,dx$)",
        R"($\text{speed} = \sqrt{\hat{v}}$)",
        "\n\n$$\n\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}\n$$\n\n",
        "\n\n$$\n\\begin{aligned} f(x) &= \\int_0^1 x^2\\,dx \\\\ &= \\frac{1}{3} \\end{aligned}\n$$\n\n",
    };
    std::string note = "# Formulas\n\nBefore";
    std::string plain = note;
    for (const auto& formula : formulas) {
        note += " " + formula + " word";
        plain += " word";
    }
    const std::string tail = "\n\nBroken $\\frac{1}{$ stays 中文.\n";
    note += tail;
    plain += tail;

    const auto pdf = PdfRenderService::render(m_root, note, PdfRenderOptions{});
    const std::string written = text(pdf);
    // Only the formula that cannot be typeset is left as TeX, with its dollars.
    EXPECT_EQ(occurrences(written, "\\"), 1u) << written;
    EXPECT_NE(written.find("$\\frac{1}{$stays中文"), std::string::npos) << written;
    EXPECT_NE(written.find("Beforeword"), std::string::npos) << written;
    // The five formulas hold dozens of glyphs, each a path of its own.
    const int withFormulas = drawnPaths(pdf);
    const int without = drawnPaths(PdfRenderService::render(m_root, plain, PdfRenderOptions{}));
    EXPECT_GE(withFormulas - without, 40) << withFormulas << " vs " << without;
}

// Answers keep the order asked for, a repeated formula answers like its first, and a
// formula cut off by the deadline is typeset by the next export rather than remembered as bad.
TEST_F(PdfMathTest, AnswersComeInOrderAndAFormulaCutOffTypesetsNextTime)
{
    const std::string fresh = R"(\frac{7}{13} + \beta_{)" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "}";
    const std::vector<PdfMathRequest> requests = {
        {fresh, false}, {R"(\frac{1}{)", false}, {"x^2", true}, {fresh, false}};

    const auto late = PdfMathRenderer::render(requests, "#112233",
                                              std::chrono::steady_clock::now() - std::chrono::seconds(1));
    ASSERT_EQ(late.size(), requests.size());
    for (const auto& answer : late) EXPECT_FALSE(answer.has_value());

    const auto answers = PdfMathRenderer::render(requests, "#112233");
    ASSERT_EQ(answers.size(), requests.size());
    ASSERT_TRUE(answers[0] && answers[2] && answers[3]);
    EXPECT_FALSE(answers[1]);
    EXPECT_EQ(answers[0]->svg, answers[3]->svg);
    EXPECT_NE(answers[0]->svg.find("#112233"), std::string::npos);
    EXPECT_GT(answers[2]->ascentEm + answers[2]->descentEm, 0);
    // The engine stays loaded for the next export instead of loading again.
    EXPECT_GE(PdfMathRenderer::loadedEngines(), 1u);
}

// The commands the preview shows are typeset, each package's own; those of packages the
// preview lacks are unknown, so their formulas print as source.
TEST_F(PdfMathTest, CommandsThePreviewKnowsAreTypesetAndOthersAreNot)
{
    const struct {
        const char* tex;
        bool typeset;
    } cases[] = {
        {R"(\begin{aligned} a &= \operatorname{tr} B \end{aligned})", true}, // ams
        {R"(\newcommand{\R}{\mathbb{R}} \R^2)", true},
        {R"(\boldsymbol{\alpha})", true},
        {R"(\braket{\phi|\psi})", true},
        {R"(\cancel{x} + \xcancel{y})", true},
        {R"(\textcolor{red}{x})", true},
        {R"(\xmapsto{f} \xlongequal{d})", true}, // extpfeil
        {R"(\href{https://example.com}{x})", true},
        {R"(a \coloneqq \mathclap{b})", true}, // mathtools
        {R"(\verb|x|)", true},
        {R"(\text{\textbf{b} x})", true}, // textmacros
        {R"(\ce{H2O})", false},
        {R"(\bbox[red]{x})", false},
        {R"(\unicode{x2603})", false},
        {R"(\enclose{circle}{x})", false},
    };
    std::vector<PdfMathRequest> requests;
    for (const auto& c : cases) requests.push_back({c.tex, false});
    const auto answers = PdfMathRenderer::render(requests, "#000000");
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].has_value(), cases[i].typeset) << cases[i].tex;
    }
}

// Engines asked for ahead of an export load without a formula to typeset.
TEST_F(PdfMathTest, EnginesPreparedAheadLoadBeforeAnyFormula)
{
    PdfMathRenderer::prepare(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PdfMathRenderer::loadedEngines() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(PdfMathRenderer::loadedEngines(), 1u);
}

// A formula still typesetting at its deadline ends the engine on it rather than keeping it busy
// for the next export (this one takes seconds); the next formula starts another.
TEST_F(PdfMathTest, AFormulaCutOffByItsDeadlineEndsItsEngine)
{
    PdfMathRenderer::prepare(1);
    const auto loadedBy = [](auto until, auto&& done) {
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    };
    ASSERT_TRUE(loadedBy(std::chrono::steady_clock::now() + std::chrono::seconds(60),
                         [] { return PdfMathRenderer::loadedEngines() > 0; }));
    const std::size_t before = PdfMathRenderer::loadedEngines();

    std::string huge; // within the formula size limit, and seconds to typeset
    for (int i = 0; i < 800; ++i) {
        huge += (i ? "+" : "") + std::string("\\frac{x_{") + std::to_string(i) + "}}{y}";
    }
    const auto cut = PdfMathRenderer::render({{huge, true}}, "#000000",
                                             std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_FALSE(cut[0]);
    EXPECT_TRUE(loadedBy(std::chrono::steady_clock::now() + std::chrono::seconds(3),
                         [&] { return PdfMathRenderer::loadedEngines() < before; }))
        << PdfMathRenderer::loadedEngines() << " engines, " << before << " before";

    const std::string fresh =
        "\\sqrt{" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "}";
    const auto next = PdfMathRenderer::render({{fresh, false}}, "#000000");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0]);
}

// A picture as a data address: one bit a pixel, so even a large one is a few kilobytes.
std::string pictureAddress(int side)
{
    QImage picture(side, side, QImage::Format_Mono);
    picture.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

// Formulas shaped to hurt print as their source and the rest of the note is typeset: markup
// smuggled into the drawing through a link (a picture of 8000 or 4000 pixels a side, within the
// formula size limit and past it; quotes and angle brackets), a formula of a megabyte, a
// macro without end and one that typesets for longer than a formula may. No engine grows
// past its bounds on the way.
TEST_F(PdfMathTest, HostileFormulasPrintAsSourceAndTheRestIsTypeset)
{
    std::string slow = "\\overbrace{";
    for (int i = 0; i < 7900; ++i) slow += "x+";
    slow += "}";
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "x+";
    const std::string hostile[] = {
        R"(\href{"/><image width="8000" height="8000" href=")" + pictureAddress(8000) + R"("/>}{x})",
        R"(\href{"/><image width="4000" height="4000" href=")" + pictureAddress(4000) + R"("/>}{x})",
        R"(\href{a"b<c>d}{y})",
        R"(\def\a{\a\a}\a)",
        slow,
    };
    ASSERT_LT(hostile[1].size(), 16u << 10);
    std::string note = "# Formulas\n\nFirst $\\alpha + \\frac{1}{2}$ and $\\href{https://example.com}{z}$.\n";
    for (const std::string& formula : hostile) note += "\nHostile $" + formula + "$ end.\n";
    note += "\nHostile $" + megabyte + "$ end.\n";
    note += "\n$$\n\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}\n$$\n\nLast $\\sqrt{\\beta}$.\n";

    const auto pdf = PdfRenderService::render(m_root, note, PdfRenderOptions{});
    const std::string written = text(pdf);
    for (const std::string& formula : hostile) {
        // Source text, white space taken out as the reader's text is.
        std::string source = "$" + formula.substr(0, 40);
        std::erase_if(source, [](char c) { return c == ' '; });
        EXPECT_NE(written.find(source), std::string::npos) << source;
    }
    for (const char* typeset : {"\\alpha", "\\href{https", "\\begin{pmatrix}", "\\sqrt"}) {
        EXPECT_EQ(written.find(typeset), std::string::npos) << typeset;
    }
    EXPECT_NE(written.find("Firstand."), std::string::npos);
    EXPECT_NE(written.find("Last."), std::string::npos);
    // The megabyte's source is one line far wider than the page, like any word that long.
    EXPECT_FALSE(PdfMathRenderer::render({{megabyte, false}}, "#000000")[0]);
    // The largest engine (those that ended and were waited for), poppler's tools included.
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 1L << 20) << "KiB";
}

} // namespace pdf_math_test
