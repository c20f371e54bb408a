/*
 * Counts grapheme clusters and moves between their boundaries in UTF-16 offsets. Each method first
 * tries a shortcut for ASCII, where a cluster is one code unit, and otherwise asks Qt's boundary
 * finder. Offsets outside the text are clamped, and the finder's -1 for "no boundary" is turned
 * into the start or the end of the text.
 */
#include "editor_engine/model/grapheme_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace mirt::engine {

namespace {

// Plain ASCII text other than CR is one cluster per code unit, which spares the finder's
// table for the common case.
bool isSimple(QStringView text)
{
    for (const QChar c : text) {
        // CR is excluded because CR followed by LF forms a single cluster of two units.
        if (c.unicode() >= 0x80 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

QTextBoundaryFinder finderFor(QStringView text)
{
    // The finder reads the caller's characters without copying them, so it must not outlive the
    // text behind the view.
    return QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
}

} // namespace

int GraphemeText::count(QStringView text)
{
    if (isSimple(text))
        return int(text.size());
    auto finder = finderFor(text);
    int clusters = 0;
    // The finder starts at 0, so each step ends one cluster and the boundary at the text's end
    // counts the last: "e", U+0301, "x" gives 2.
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

int GraphemeText::previousBoundary(QStringView text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    if (offset == 0)
        return 0;
    const QChar before = text[offset - 1];
    // An LF may be the second half of a CR LF pair, and a non-ASCII neighbour may join the
    // character before the offset, so these cases go to the finder.
    const bool simpleNeighbourhood = before.unicode() < 0x80 && before.unicode() != u'\n' &&
                                     (offset == int(text.size()) || text[offset].unicode() < 0x80);
    if (simpleNeighbourhood && (offset < 2 || text[offset - 2].unicode() < 0x80))
        return offset - 1;
    auto finder = finderFor(text);
    finder.setPosition(offset);
    const auto previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : int(previous);
}

int GraphemeText::nextBoundary(QStringView text, int offset)
{
    const int length = int(text.size());
    offset = std::clamp(offset, 0, length);
    if (offset == length)
        return length;
    const QChar at = text[offset];
    // Here CR is the unit to look out for, as it may start a pair: from offset 0 of CR LF the
    // finder gives 2. A non-ASCII unit that follows may be a combining mark, so "e" with U+0301
    // also gives 2.
    const bool simpleNeighbourhood = at.unicode() < 0x80 && at.unicode() != u'\r' &&
                                     (offset + 1 == length || text[offset + 1].unicode() < 0x80);
    if (simpleNeighbourhood)
        return offset + 1;
    auto finder = finderFor(text);
    finder.setPosition(offset);
    const auto next = finder.toNextBoundary();
    return next < 0 ? length : int(next);
}

int GraphemeText::offsetOfCluster(QStringView text, int index)
{
    if (index <= 0)
        return 0;
    if (isSimple(text))
        return std::min(index, int(text.size()));
    auto finder = finderFor(text);
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        const auto next = finder.toNextBoundary();
        // The text has fewer clusters than asked for, so the answer is its length.
        if (next < 0)
            return int(text.size());
        offset = int(next);
    }
    return offset;
}

} // namespace mirt::engine
