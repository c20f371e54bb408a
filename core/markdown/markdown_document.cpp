#include "markdown/markdown_document.h"

namespace vesko::markdown {

void MarkdownDocument::clear()
{
    // Keep the capacity: the editor analyses the same note again and again.
    textLength = 0;
    nodes.clear();
    roots.clear();
    prefixes.clear();
    headings.clear();
    languages.clear();
}

} // namespace vesko::markdown
