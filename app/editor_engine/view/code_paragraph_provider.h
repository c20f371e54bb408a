#pragma once

#include "editor_engine/view/code_line_span.h"
#include "editor_engine/view/code_paragraph.h"
#include "editor_engine/view/code_text_style.h"

#include <QHash>
#include <list>
#include <memory>
#include <optional>

namespace mirt::engine {

// Lays out line spans as paragraphs and keeps the most recently used ones, so that lines that
// scroll back into view with unchanged text and style are not laid out again. The cache is
// emptied when the base style or the wrap width changes and holds at most `capacity` entries
// and about `characterBudget` characters of text.
//
// The character bound matters for long lines: every key typed into a line lays out its new text,
// and a laid-out paragraph costs tens of bytes per character, so a count alone would let the
// earlier versions of one long paragraph pile up without bound. Paragraphs that someone else
// still holds (those on screen) are never dropped for it: that would free nothing and only lay
// them out again on the next frame.
class CodeParagraphProvider final {
public:
    static constexpr int kDefaultCapacity = 4096;
    static constexpr qsizetype kDefaultCharacterBudget = 256 * 1024;

    explicit CodeParagraphProvider(int capacity = kDefaultCapacity,
                                   qsizetype characterBudget = kDefaultCharacterBudget)
        : m_capacity(capacity), m_characterBudget(characterBudget)
    {}

    // A style that lays out differently empties the cache and measures the row height again.
    void updateBaseStyle(const CodeTextStyle& style);
    [[nodiscard]] std::shared_ptr<const CodeParagraph> build(const CodeLineSpan& span,
                                                             double width);
    void clearCache();

    // The height of one row of "0" in the base style, rounded up to a whole pixel.
    [[nodiscard]] double preferredLineHeight() const { return m_preferredLineHeight; }
    [[nodiscard]] int cachedCount() const { return int(m_entries.size()); }
    // The text length of the cached paragraphs.
    [[nodiscard]] qsizetype cachedCharacters() const { return m_cachedCharacters; }
    [[nodiscard]] qsizetype characterBudget() const { return m_characterBudget; }
    // Paragraphs laid out since creation, for tests and benchmarks.
    [[nodiscard]] int layoutCount() const { return m_layoutCount; }

    // The row height of a style: its height factor times the font size, or the font's spacing.
    [[nodiscard]] static double measureLineHeight(const CodeTextStyle& style);

private:
    using Entry = std::pair<CodeLineSpan, std::shared_ptr<const CodeParagraph>>;

    // Drops least recently used entries that nobody else holds until both bounds are met; the
    // newest entry always stays.
    void trim();

    int m_capacity;
    qsizetype m_characterBudget;
    qsizetype m_cachedCharacters = 0;
    std::optional<CodeTextStyle> m_style;
    double m_width = -1;
    double m_preferredLineHeight = 0;
    std::list<Entry> m_entries;
    QHash<CodeLineSpan, std::list<Entry>::iterator> m_index;
    int m_layoutCount = 0;
};

} // namespace mirt::engine
