/*
 * Renders short notes to PDF and judges the files by what poppler's command-line tools read back:
 * page size, page count and document information from pdfinfo, words from pdftotext, pictures from
 * pdfimages, and colours, links and outline from pdftohtml. Each test gets a folder of its own as
 * the notes root, and the renders land in cache/pdf below it. The helpers that parse tool output
 * return a fallback such as "none" or -1 when nothing matches, so the comparison that follows
 * fails instead of the helper.
 */
#include "pdf/pdf_render_service.h"
#include "poppler_tools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>

using vesko::pdf::PdfPagePreset;
using vesko::pdf::PdfRenderOptions;
using vesko::pdf::PdfRenderService;

namespace {

using pdf_test::runTool;
using pdf_test::text;

// Falls back to the whole pdfinfo output when the size line is missing, so the failed comparison
// prints what the tool said. The numbers stay text and are compared digit for digit.
std::string pageSize(const std::filesystem::path& pdf)
{
    const auto info = runTool("pdfinfo '" + pdf.string() + "'");
    std::smatch match;
    static const std::regex kSize(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)");
    return std::regex_search(info, match, kSize) ? match[1].str() + " x " + match[2].str() : info;
}

// Answers -1 when pdfinfo printed no page line, which fails both an exact count and a lower bound.
int pageCount(const std::filesystem::path& pdf)
{
    const auto info = runTool("pdfinfo '" + pdf.string() + "'");
    std::smatch match;
    static const std::regex kPages(R"(Pages:\s+([0-9]+))");
    return std::regex_search(info, match, kPages) ? std::stoi(match[1].str()) : -1;
}

// The extracted text without white space: where pdftotext guesses blanks between runs of
// different fonts is not what these tests check.
const char* const kNote =
    "# Title\n\n## First part\n\nSome *text* with **bold** and `code <x>`.\n\n"
    "### Deeper\n\n- one\n- [x] done\n\n> quoted 引用\n\n"
    "```\nint main() {}\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n中文段落：你好，世界。\n";

class PdfRenderTest : public ::testing::Test {
protected:
    // Code is coloured by a JavaScript engine, which needs the application object.
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
        // three must be static rather than locals of this function.
        static int argc = 1;
        static char name[] = "core_pdf_tests";
        static char* argv[] = {name, nullptr};
        // A process may hold one application object, and another suite in the same program may
        // have made it already.
        if (!QCoreApplication::instance()) {
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        // The random suffix keeps the roots of test runs going on at the same time apart.
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() / ("pdf-render-" + std::to_string(random()));
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

} // namespace

TEST_F(PdfRenderTest, DefaultIsAnA4PageInTheCacheFolder)
{
    const auto pdf = PdfRenderService::render(m_root, kNote, PdfRenderOptions{});
    EXPECT_EQ(pdf.parent_path(), m_root / "cache" / "pdf");
    EXPECT_EQ(pdf.extension(), ".pdf");
    // An A4 page is 210 x 297 mm; at 72 points to 25.4 mm that is 595.276 x 841.89 points.
    EXPECT_EQ(pageSize(pdf), "595.276 x 841.89");
    const auto words = text(pdf);
    EXPECT_NE(words.find("Sometextwithboldandcode<x>."), std::string::npos) << words;
    EXPECT_NE(words.find("中文段落：你好，世界。"), std::string::npos) << words;
    // "### Deeper" is the first third-level heading under the first second-level one, so its
    // number 1.1.1 shows that headings are numbered without being asked.
    EXPECT_NE(words.find("1.1.1"), std::string::npos) << words;
    EXPECT_EQ(words.find("1/1"), std::string::npos) << "no footer by default";
}

TEST_F(PdfRenderTest, FooterNumbersPagesAndSwitchesAreHonoured)
{
    PdfRenderOptions options;
    options.pageFooter = true;
    options.headingNumbering = true;
    options.codeLineNumbers = true;
    std::string longNote = "# Head\n\n## Sub\n\n";
    // The length matters: the note must fill at least three pages for the footers of the first and
    // the last page to differ.
    for (int i = 0; i < 150; ++i) longNote += "Paragraph " + std::to_string(i) + " 段落。\n\n";
    const auto pdf = PdfRenderService::render(m_root, longNote, options);
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 3);
    const auto words = text(pdf);
    // text() drops white space, so the number 1.1 and the heading "Sub" run together.
    EXPECT_NE(words.find("1.1Sub"), std::string::npos) << words.substr(0, 300);
    EXPECT_NE(words.find("1/" + std::to_string(pages)), std::string::npos);
    EXPECT_NE(words.find(std::to_string(pages) + "/" + std::to_string(pages)), std::string::npos);
    EXPECT_NE(words.find("Paragraph149"), std::string::npos);

    // The footer and the code line numbers stay on; this switch alone changes. Whether a lone
    // second-level heading would count as 1, 0.1 or 1.1, its number would leave "1Sub" in the
    // text.
    options.headingNumbering = false;
    const auto plain = text(PdfRenderService::render(m_root, "## Sub\n\n```\nx\n```\n", options));
    EXPECT_EQ(plain.find("1Sub"), std::string::npos) << plain;
}

TEST_F(PdfRenderTest, PageSizesFollowTheOptions)
{
    struct Case {
        PdfPagePreset preset;
        std::optional<std::uint16_t> width, height;
        const char* size;
    };
    // Sizes are given in millimetres and read back in points: 100 mm is 283.465 and 309 mm is
    // 875.906. The A5 case also passes a width of 300, yet must stay at 148 x 210 mm, since a
    // width counts for the custom preset and not for a named one. The phone page is 108 x 192 mm.
    for (const auto& c : {Case{PdfPagePreset::custom, 100, 309, "283.465 x 875.906"},
                          Case{PdfPagePreset::a5, 300, std::nullopt, "419.528 x 595.276"},
                          Case{PdfPagePreset::phonePortrait, std::nullopt, std::nullopt,
                               "306.142 x 544.252"}}) {
        PdfRenderOptions options;
        options.pagePreset = c.preset;
        options.pageWidthMm = c.width;
        options.pageHeightMm = c.height;
        EXPECT_EQ(pageSize(PdfRenderService::render(m_root, kNote, options)), c.size);
    }
}

TEST_F(PdfRenderTest, BadPagesAndOverrunsFailWithoutLeavingFiles)
{
    PdfRenderOptions options;
    options.pagePreset = PdfPagePreset::custom;
    // 70000 - 65536 = 4464: a width that overflowed 16 bits is still a positive number, so the
    // render has to refuse it for its size.
    options.pageWidthMm = 4464; // what a wrapped 70000 would have become
    options.pageHeightMm = 300;
    EXPECT_THROW((void)PdfRenderService::render(m_root, kNote, options), std::runtime_error);

    // A negative limit has run out before the work starts, so the outcome does not depend on how
    // fast the machine is.
    try {
        (void)PdfRenderService::render(m_root, kNote, PdfRenderOptions{}, std::chrono::milliseconds(-1));
        ADD_FAILURE() << "a render past its limit must fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "PDF rendering took too long and was stopped");
    }
    // An empty root is refused by an exception as well.
    EXPECT_THROW((void)PdfRenderService::render({}, kNote, PdfRenderOptions{}), std::runtime_error);
    std::size_t files = 0;
    // The iterator throws when the folder does not exist, so this also needs one of the failed
    // renders to have got as far as creating it. What must not remain is a file, finished or
    // partial.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(m_root / "cache" / "pdf")) {
        ++files;
    }
    EXPECT_EQ(files, 0u);
}

TEST_F(PdfRenderTest, EveryRenderIsANewFileAndOldOnesArePruned)
{
    std::set<std::filesystem::path> paths;
    // Three renders more than are kept, so pruning has to happen within the loop.
    for (int i = 0; i < PdfRenderService::kKeptRenders + 3; ++i) {
        const auto pdf = PdfRenderService::render(m_root, "x", PdfRenderOptions{});
        // The note and the options are the same each time, so a name derived from the content
        // alone would repeat and insert() would answer false.
        EXPECT_TRUE(paths.insert(pdf).second);
        // Pruning runs along with rendering and must spare the file just returned.
        EXPECT_TRUE(std::filesystem::exists(pdf));
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(m_root / "cache" / "pdf")) {
        ++files;
    }
    // With k files kept, k + 3 were written and three are gone.
    EXPECT_EQ(files, static_cast<std::size_t>(PdfRenderService::kKeptRenders));
}

TEST_F(PdfRenderTest, PicturesAreDrawnAndMissingOnesLeaveTheirDescription)
{
    std::filesystem::create_directories(m_root / "assets");
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((m_root / "assets" / "red.png").string())));
    const auto pdf = PdfRenderService::render(
        m_root, "![red](vesko://assets/red.png)\n\n![gone](vesko://assets/gone.png)\n",
        PdfRenderOptions{});
    const auto words = text(pdf);
    // The text for a missing picture starts with a bracket and its description; the same search
    // for the picture that exists must find nothing, or it was described as well as drawn.
    EXPECT_NE(words.find("[gone"), std::string::npos) << words;
    EXPECT_EQ(words.find("[red"), std::string::npos) << words;
    const auto images = runTool("pdfimages -list '" + pdf.string() + "'");
    // pdfimages pads its width and height columns with blanks, which the searched string includes.
    // The picture has to be embedded at its own 40 x 20 pixels.
    EXPECT_NE(images.find("  40    20"), std::string::npos) << images;
}

namespace {

// The note a reader navigates: headings, an address, jumps both ways between pages, code in
// two languages and in none, Chinese.
std::string navigableNote()
{
    std::string note = "# Travel guide 旅行指南\n\n## Install\n\n"
                       "See [the site](https://example.org/docs?a=1&b=2) or [usage](#usage-使用).\n\n"
                       "```python\ndef greet(name):\n    # say hello\n    return \"hi\"\n```\n\n"
                       "### Linux\n\n"
                       "```js\nconst total = 42 < b && c; // doubled\n```\n\n"
                       "```\nint plain = 1;\n```\n\n";
    // The filler pushes "Usage" onto the second page, so that the links and outline entries have
    // two different pages to lead to. A change to its length can break the page numbers the tests
    // expect.
    for (int i = 0; i < 40; ++i) note += "Filler paragraph " + std::to_string(i) + " 填充。\n\n";
    return note + "## Usage 使用\n\n中文段落，回到 [安装](#install)。\n";
}

// pdftohtml's reading of a file: its texts with their fonts' colours, links and outline.
struct PdfXml {
    std::string xml;

    // The tool runs once here; the queries below all search the same output.
    explicit PdfXml(const std::filesystem::path& pdf)
        : xml(runTool("pdftohtml -xml -i -stdout '" + pdf.string() + "'"))
    {
    }

    // The colour of the first text that starts with `text`.
    std::string colourOf(const std::string& text) const
    {
        // A text names its font by id and the colour stands in the font's own entry, so the ids
        // are collected first. With font 3 listed as #d73a49, a text "def" marked font="3" answers
        // #d73a49.
        std::map<std::string, std::string> fonts;
        static const std::regex kFont(R"re(<fontspec id="(\d+)"[^>]*color="(#[0-9a-f]+)")re");
        for (std::sregex_iterator it(xml.begin(), xml.end(), kFont), end; it != end; ++it) {
            fonts[(*it)[1]] = (*it)[2];
        }
        // The text goes into the pattern as it is, so callers write it the way the XML does,
        // entities included, and escape what a regular expression would interpret. Opening bold
        // and italic tags before it are skipped.
        const std::regex kText("<text[^>]*font=\"(\\d+)\">(?:<[ib]>)*" + text);
        std::smatch match;
        return std::regex_search(xml, match, kText) ? fonts[match[1]] : "none";
    }

    // Where the link shown as `text` leads.
    std::string linkOf(const std::string& text) const
    {
        // The address comes back still escaped for XML: an ampersand reads as &amp;.
        const std::regex kLink("<a href=\"([^\"]*)\">" + text + "</a>");
        std::smatch match;
        return std::regex_search(xml, match, kLink) ? match[1].str() : "none";
    }

    // The outline as nested parentheses around its items' texts, and their pages.
    std::string outline() const
    {
        std::string out;
        // Matches come in document order, so opening and closing tags turn into balanced
        // parentheses. An item A on page 1 with a child B on page 2 gives "([A p1]([B p2]))".
        static const std::regex kPart(R"re(<outline>|</outline>|<item page="(\d+)">([^<]*)</item>)re");
        for (std::sregex_iterator it(xml.begin(), xml.end(), kPart), end; it != end; ++it) {
            const std::string part = (*it)[0];
            out += part == "<outline>" ? "(" : part == "</outline>" ? ")"
                                                                    : "[" + (*it)[2].str() + " p"
                                                                          + (*it)[1].str() + "]";
        }
        return out;
    }
};

// Takes the rest of the line after the field's name and its padding. The name becomes part of a
// regular expression unescaped, so it should hold plain letters.
std::string infoField(const std::filesystem::path& pdf, const std::string& field)
{
    const auto info = runTool("pdfinfo '" + pdf.string() + "'");
    const std::regex kField(field + R"(:\s+([^\n]*))");
    std::smatch match;
    return std::regex_search(info, match, kField) ? match[1].str() : "none";
}

} // namespace

TEST_F(PdfRenderTest, LinksOutlineAndDocumentInformationLetAReaderFindTheirWay)
{
    const auto pdf = PdfRenderService::render(m_root, navigableNote(), PdfRenderOptions{});
    // The page numbers below rest on this count, so a different layout stops the test here.
    ASSERT_EQ(pageCount(pdf), 2);
    EXPECT_EQ(infoField(pdf, "Title"), "Travel guide 旅行指南");
    EXPECT_EQ(infoField(pdf, "Creator"), "Mirt Note");

    const PdfXml read(pdf);
    const std::string stem = pdf.stem().string();
    EXPECT_EQ(read.linkOf("the site"), "https://example.org/docs?a=1&amp;b=2");
    // pdftohtml writes a jump inside the document as the file's name with .html and the target
    // page after the hash, hence the stem of the rendered file.
    EXPECT_EQ(read.linkOf("usage"), stem + ".html#2");
    EXPECT_EQ(read.linkOf("安装"), stem + ".html#1");
    // The heading numbers are part of the outline's texts, followed by two blanks. "Install" and
    // "Usage" are siblings under the title, and "Linux" is nested in "Install".
    EXPECT_EQ(read.outline(), "([1  Travel guide 旅行指南 p1]([1.1  Install p1]([1.1.1  Linux p1])"
                              "[1.2  Usage 使用 p2]))");
}

TEST_F(PdfRenderTest, AFormulaInAHeadingIsItsSourceInTheOutline)
{
    const auto pdf =
        PdfRenderService::render(m_root, "# Energy $E=mc^2$ here\n\ntext\n", PdfRenderOptions{});
    // An outline entry is plain text, so the formula appears as TeX, here without its dollars.
    EXPECT_EQ(PdfXml(pdf).outline(), "([1  Energy E=mc^2 here p1])");
}

TEST_F(PdfRenderTest, CodeIsColouredByItsLanguageLikeThePreview)
{
    const auto pdf = PdfRenderService::render(m_root, navigableNote(), PdfRenderOptions{});
    const PdfXml read(pdf);
    // Colouring must leave the characters alone: "<" and "&&" have to arrive as themselves,
    // neither lost nor still escaped.
    EXPECT_NE(text(pdf).find("consttotal=42<b&&c;//doubled"), std::string::npos) << text(pdf);
    struct Case {
        const char* text;
        const char* colour;
    };
    // The first seven texts come from the Python and JavaScript blocks. The last belongs to the
    // block without a language: finding the whole line as one text in one colour shows it was not
    // split into tokens.
    const Case cases[] = {
        {"def", "#d73a49"},          {"greet", "#6f42c1"},  {"# say hello", "#6a737d"},
        {"&#34;hi&#34;", "#032f62"}, {"const", "#d73a49"},  {"42", "#005cc5"},
        {" doubled", "#6a737d"},   {"int plain = 1;", "#1e2126"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read.colourOf(c.text), c.colour) << c.text;
    }
}

TEST_F(PdfRenderTest, HtmlCommentsAreNotOnThePage)
{
    // Four places a comment can stand in: a block on one line, a block over several lines, the
    // middle of a sentence and a list item. Each contains the word "secret", so one search covers
    // them all.
    const auto words = text(PdfRenderService::render(
        m_root,
        "Before\n\n<!-- secret one -->\n\n<!--\nsecret two\n-->\nmiddle <!-- secret three --> "
        "after\n\n- <!-- secret four -->\n- item\n",
        PdfRenderOptions{}));
    EXPECT_NE(words.find("Before"), std::string::npos) << words;
    // The words around the inline comment must survive; they touch because white space is removed.
    EXPECT_NE(words.find("middleafter"), std::string::npos) << words;
    EXPECT_NE(words.find("item"), std::string::npos) << words;
    EXPECT_EQ(words.find("secret"), std::string::npos) << words;
}

namespace {

// Where each line of the first page ends, from the boxes poppler reads for its words.
std::vector<double> lineEnds(const std::filesystem::path& pdf)
{
    static const std::regex kWord(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="([0-9.]+)")re");
    const std::string boxes = runTool("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' -");
    // The map sorts by the key, so the ends come out from the top of the page to the bottom
    // whatever order the words were listed in.
    std::map<double, double> ends; // by the top of the line
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), kWord);
         it != std::sregex_iterator(); ++it) {
        // Words of one line may differ by a fraction of a point: tops of 100.2 and 100.4 both
        // become 100 and count as one line.
        const double top = std::round(std::stod((*it)[1].str()));
        // A new line starts at 0, and the largest right edge among its words wins.
        ends[top] = std::max(ends[top], std::stod((*it)[2].str()));
    }
    std::vector<double> out;
    for (const auto& [top, end] : ends) out.push_back(end);
    return out;
}

} // namespace

// Latin text takes the Latin face's quotes and apostrophes; Chinese text keeps its own
// full-width punctuation. Each case sets a line with the marks and one without: the marks'
// advance is the difference of where the two lines end.
TEST_F(PdfRenderTest, PunctuationTakesTheFaceOfItsText)
{
    struct Case {
        const char* with;
        const char* without;
        int marks;
        double minEm, maxEm; // advance of one mark
    };
    const Case cases[] = {
        {"Let’s", "Lets", 1, 0.1, 0.5},
        {"“Hello, world!”", "Hello, world!", 2, 0.2, 0.6},
        {"You’ll say ‘yes’", "Youll say yes", 3, 0.1, 0.5},
        {"“你好”，‘世界’。", "你好世界", 6, 0.95, 1.05},
        {"他说“Hello”。", "他说Hello", 3, 0.95, 1.05},
    };
    std::string note;
    for (const auto& c : cases) note += std::string(c.with) + "\n\n" + c.without + "\n\n";
    const auto pdf = PdfRenderService::render(m_root, note, PdfRenderOptions{});
    const auto ends = lineEnds(pdf);
    // The pairing holds only when each paragraph takes exactly one line, ten in all; a wrapped
    // line or one counted twice would shift the rest.
    ASSERT_EQ(ends.size(), 2 * std::size(cases)) << runTool("pdftotext -bbox '" + pdf.string() + "' -");
    const double em = 10.5; // the body size on A4
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Dividing by the number of marks and the font size gives em per mark. Six full-width
        // marks that lengthen the line by 63 points come to 63 / 6 / 10.5 = 1 em, while a Latin
        // apostrophe adding 2.625 points comes to 0.25.
        const double advance = (ends[2 * i] - ends[2 * i + 1]) / cases[i].marks / em;
        EXPECT_GE(advance, cases[i].minEm) << cases[i].with;
        EXPECT_LE(advance, cases[i].maxEm) << cases[i].with;
    }
}
