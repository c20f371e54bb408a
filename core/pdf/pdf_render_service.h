#pragma once

#include "pdf/pdf_render_options.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace vesko::pdf {

// One render of a note: checks the page, converts the Markdown, typesets it into a new file
// under "cache/pdf/" of the documents root (never over a file that may be on screen) and
// prunes older renders, keeping the newest few.
class PdfRenderService final {
public:
    static constexpr int kKeptRenders = 6;
    static constexpr std::chrono::seconds kTimeLimit{90};

    // Answers the written file. Throws std::runtime_error with the user's text on failure.
    [[nodiscard]] static std::filesystem::path render(const std::filesystem::path& documentsRoot,
                                                      const std::string& markdown,
                                                      const PdfRenderOptions& options,
                                                      std::chrono::milliseconds limit = kTimeLimit);
};

} // namespace vesko::pdf
