#pragma once

// What poppler's command-line tools read in a PDF the tests wrote.

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace pdf_test {

// Output of a poppler tool run on a file; the arguments are fixed by the test.
inline std::string runTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> chunk{};
    while (const auto n = fread(chunk.data(), 1, chunk.size(), pipe)) out.append(chunk.data(), n);
    pclose(pipe);
    return out;
}

// The document's text with all white space taken out.
inline std::string text(const std::filesystem::path& pdf)
{
    static const std::regex kSpaces(R"(\s+)");
    return std::regex_replace(runTool("pdftotext '" + pdf.string() + "' -"), kSpaces, "");
}

} // namespace pdf_test
