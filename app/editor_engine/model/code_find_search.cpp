#include "editor_engine/model/code_find_search.h"

#include <QStringList>
#include <vector>

namespace mirt::engine {

namespace {

// Finds the line holding `offset`: the first whose end is at or after it, so that an offset
// at a line's end stays on that line. Lines are visited in order, as the offsets come.
class PositionWalker final {
public:
    PositionWalker(const std::vector<int>& starts, const std::vector<int>& lengths)
        : m_starts(starts), m_lengths(lengths)
    {}

    CodeLinePosition positionOf(int offset)
    {
        while (m_line + 1 < m_starts.size() && m_starts[m_line] + m_lengths[m_line] < offset)
            ++m_line;
        return {int(m_line), offset - m_starts[m_line], TextAffinity::downstream};
    }

private:
    const std::vector<int>& m_starts;
    const std::vector<int>& m_lengths;
    std::size_t m_line = 0;
};

} // namespace

std::optional<CodeFindResult> CodeFindSearch::run(const CodeLines& codeLines,
                                                  const CodeLineSelection& selection,
                                                  const CodeFindOption& option)
{
    if (option.pattern.isEmpty())
        return std::nullopt;
    // The flat text: every line with its folded lines, joined with "\n".
    QStringList flat;
    flat.reserve(codeLines.lineCount());
    for (const CodeLine& line : codeLines)
        line.appendFlat(flat);
    std::vector<int> starts;
    std::vector<int> lengths;
    starts.reserve(std::size_t(flat.size()));
    lengths.reserve(std::size_t(flat.size()));
    int offset = 0;
    for (const QString& text : flat) {
        starts.push_back(offset);
        lengths.push_back(int(text.size()));
        offset += int(text.size()) + 1;
    }
    const QString text = flat.join(u'\n');

    // A literal pattern matched ignoring case: the same matches as the escaped pattern as a
    // case-insensitive regular expression, without the per-match cost of one.
    QList<CodeLineSelection> matches;
    PositionWalker walker(starts, lengths);
    const QStringView haystack(text);
    const qsizetype patternLength = option.pattern.size();
    // The flags of the option are never set in this system: the pattern is always literal and
    // case is always ignored.
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
    for (qsizetype at = haystack.indexOf(option.pattern, 0, sensitivity); at >= 0;
         at = haystack.indexOf(option.pattern, at + patternLength, sensitivity)) {
        const CodeLinePosition start = walker.positionOf(int(at));
        const CodeLinePosition end = walker.positionOf(int(at + patternLength));
        matches.append(CodeLineSelection::fromPositions(start, end));
    }
    if (matches.isEmpty())
        return std::nullopt;
    const int index = currentMatchIndex(matches, selection);
    return CodeFindResult{index, std::move(matches), option, codeLines, false};
}

int CodeFindSearch::currentMatchIndex(const QList<CodeLineSelection>& matches,
                                      const CodeLineSelection& selection)
{
    const CodeLinePosition selectionStart = selection.start();
    for (qsizetype i = matches.size() - 1; i >= 1; --i) {
        const CodeLineSelection& match = matches[i];
        const CodeLinePosition matchEnd = match.end();
        if (match.contains(selection) || matchEnd.index < selectionStart.index ||
            (matchEnd.index == selectionStart.index && matchEnd.offset <= selectionStart.offset))
            return int(i);
    }
    return 0;
}

} // namespace mirt::engine
