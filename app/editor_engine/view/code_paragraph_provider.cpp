/*
 * Hands out shared laid-out paragraphs, reusing an earlier one when the same span is asked for
 * again. A list ordered from newest to oldest use owns the entries, and a hash from span to list
 * iterator finds them, so both must change together. updateBaseStyle has to run before build, as
 * it sets the font and row height that build lays out with.
 */
#include "editor_engine/view/code_paragraph_provider.h"

#include <QFontMetricsF>
#include <QtGlobal>
#include <cmath>
#include <iterator>

namespace mirt::engine {

double CodeParagraphProvider::measureLineHeight(const CodeTextStyle& style)
{
    const QFontMetricsF metrics(style.font);
    const double fontSize = style.font.pixelSize() > 0 ? style.font.pixelSize()
                                                       : metrics.height();
    // A pixel size of 15 with factor 1.3 gives 19.5, rounded up to 20; the minimum of 1 matters
    // because CodeParagraph divides by the row height.
    const double height = style.height > 0 ? fontSize * style.height : metrics.height();
    return std::ceil(qMax(height, 1.0));
}

void CodeParagraphProvider::updateBaseStyle(const CodeTextStyle& style)
{
    if (m_style && m_style->layoutEquals(style)) {
        m_style = style;
        return;
    }
    m_style = style;
    m_preferredLineHeight = measureLineHeight(style);
    clearCache();
}

std::shared_ptr<const CodeParagraph> CodeParagraphProvider::build(const CodeLineSpan& span,
                                                                  double width)
{
    Q_ASSERT_X(m_style.has_value(), "CodeParagraphProvider::build",
               "Must call updateBaseStyle before build Paragraph.");
    if (!m_style)
        updateBaseStyle(CodeTextStyle{});
    if (width != m_width) {
        m_width = width;
        clearCache();
    }
    const auto found = m_index.constFind(span);
    if (found != m_index.constEnd()) {
        // Splicing moves the entry to the front without invalidating the iterator held in m_index.
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return m_entries.front().second;
    }
    auto paragraph =
        std::make_shared<const CodeParagraph>(span, m_style->font, m_preferredLineHeight, width);
    ++m_layoutCount;
    m_entries.emplace_front(span, paragraph);
    m_index.insert(span, m_entries.begin());
    m_cachedCharacters += span.text.size();
    trim();
    return paragraph;
}

// Walks from the oldest entry towards the newest and may stop still over a bound when the
// remaining entries are held elsewhere.
void CodeParagraphProvider::trim()
{
    const auto over = [this] {
        return int(m_entries.size()) > m_capacity || m_cachedCharacters > m_characterBudget;
    };
    if (!over())
        return;
    const auto newest = m_entries.begin();
    auto it = m_entries.end();
    --it;
    while (it != newest && over()) {
        const auto older = std::prev(it);
        // use_count is exact here: paragraphs are shared on the GUI thread only.
        if (it->second.use_count() == 1) {
            m_cachedCharacters -= it->first.text.size();
            m_index.remove(it->first);
            m_entries.erase(it);
        }
        it = older;
    }
}

void CodeParagraphProvider::clearCache()
{
    m_entries.clear();
    m_index.clear();
    m_cachedCharacters = 0;
}

} // namespace mirt::engine
