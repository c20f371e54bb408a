#pragma once

#include "pdf/pdf_block.h"

#include <memory>
#include <string>
#include <vector>

namespace vesko::pdf {

// Colours code blocks as the preview page does in its light theme: the same highlight.js and
// grammars (compiled into the core's resources), run in a JavaScript engine of its own, with
// the preview's colours for the highlighter's token classes. The engine starts with the first
// block whose language the highlighter may know, so notes without code pay nothing.
class PdfCodeHighlighter final {
public:
    PdfCodeHighlighter();
    ~PdfCodeHighlighter();
    PdfCodeHighlighter(const PdfCodeHighlighter&) = delete;
    PdfCodeHighlighter& operator=(const PdfCodeHighlighter&) = delete;

    // Pango markup for each line of the code, coloured by the grammar `language` names (a name
    // or alias, any case). Empty when no grammar knows it or the highlighter fails.
    [[nodiscard]] std::vector<std::string> colour(const std::vector<std::string>& lines,
                                                  const std::string& language);

    // Fills codeMarkup of every code block with a language.
    void colourBlocks(std::vector<PdfBlock>& blocks);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    bool m_failed = false;
};

} // namespace vesko::pdf
