// Golden files: the syntax tree and the HTML of small notes, compared as text so that a
// failure shows as a diff. VESKO_UPDATE_GOLDEN=1 rewrites the expectations.

#include "markdown/markdown_html_renderer.h"
#include "markdown/markdown_scanner.h"
#include "markdown_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace markdown_test;
using vesko::markdown::MarkdownDocument;
using vesko::markdown::MarkdownHtmlRenderer;
using vesko::markdown::MarkdownScanner;

namespace {

std::vector<fs::path> goldenInputs()
{
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(VESKO_MARKDOWN_TEST_DATA)) {
        if (entry.path().extension() == ".md") {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class GoldenTest : public testing::TestWithParam<fs::path> {};

TEST_P(GoldenTest, NodesMatch)
{
    const std::u16string text = u16(readFile(GetParam()));
    MarkdownScanner scanner;
    MarkdownDocument document;
    scanner.scan(text, document);
    fs::path expected = GetParam();
    expected.replace_extension(".nodes");
    const std::string actual = dump(text, document);
    EXPECT_EQ(golden(expected, actual), actual);
}

TEST_P(GoldenTest, HtmlMatches)
{
    const std::u16string text = u16(readFile(GetParam()));
    fs::path expected = GetParam();
    expected.replace_extension(".html");
    const std::string actual = MarkdownHtmlRenderer::render(text);
    EXPECT_EQ(golden(expected, actual), actual);
}

INSTANTIATE_TEST_SUITE_P(Notes, GoldenTest, testing::ValuesIn(goldenInputs()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             return info.param.stem().string();
                         });

} // namespace
