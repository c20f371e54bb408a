#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesko::store {

// Texts derived from a note's Markdown: its title, its list summary and its search excerpt.
class NoteText final {
public:
    // Summaries and excerpts hold at most this many UTF-16 code units of note text.
    static constexpr int kSummaryLength = 160;

    // The editor's title rule: the first "#" heading's text; else the first line that does not
    // start with "#", without Markdown marks, cut at 50 code units; else "无标题文档".
    [[nodiscard]] static std::string deriveTitle(std::string_view content);
    // The start of the text without Markdown marks, leaving out the line the title came from.
    [[nodiscard]] static std::string summary(std::string_view content, std::string_view title);
    // A summary around the first hit of any term, every hit wrapped in <b>…</b>.
    [[nodiscard]] static std::string searchSummary(std::string_view content, std::string_view title,
                                                   const std::vector<std::string>& terms);
};

} // namespace vesko::store
