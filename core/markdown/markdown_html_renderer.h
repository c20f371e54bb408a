#pragma once

#include "markdown/markdown_document.h"

#include <string>
#include <string_view>

namespace vesko::markdown {

// HTML of a note for the preview page, rendered by cmark-gfm with its GFM extensions (tables,
// task lists, strikethrough, autolinks, footnotes) around what this editor adds:
//
// - Math, superscript and subscript are found by our own scanner (so the preview agrees with
//   the editor's highlighting) and hidden from cmark behind placeholders; they come out as
//   <span class="math math-inline">TeX</span>, <span class="math math-display">TeX</span>
//   (escaped TeX for the page's math renderer), <sup> and <sub>.
// - A leading metadata block is not rendered.
// - Raw HTML is never passed through: an HTML block becomes a code block of language "html",
//   inline HTML becomes text, so the page shows the source instead of running it. HTML
//   comments are the writer's notes and show nowhere (html_comment.h).
// - Unless asked not to, every block element carries its source range in UTF-16 code units of
//   the note text as data-u16-start and data-u16-end (end exclusive), for the preview's scroll
//   sync and outline.
// - Fenced code carries class="language-…"; addresses (such as "vesko://assets/…") are kept.
// - Work cmark-gfm would spend beyond linear is capped (quotes one line opens, table columns);
//   what is past a cap is text.
//
// Safe to call from several threads at once. Each thread keeps the working memory of its renders
// (a few times the size of the largest note it rendered, up to 16 MiB of cmark's small blocks,
// and the scan of the last one) for the next.

struct MarkdownHtmlOptions {
    // Only the note preview maps blocks back to the text; published pages go without.
    bool sourceOffsets = true;
};

class MarkdownHtmlRenderer final {
public:
    // Scans the text itself.
    [[nodiscard]] static std::string render(std::u16string_view text,
                                            MarkdownHtmlOptions options = {});
    // Uses an analysis of the same text.
    [[nodiscard]] static std::string render(std::u16string_view text,
                                            const MarkdownDocument& document,
                                            MarkdownHtmlOptions options = {});

    MarkdownHtmlRenderer() = delete;
};

} // namespace vesko::markdown
