/*
 * Keeps a document as a sequence of segments of at most 256 lines, so that copies and sublists can
 * share the segments they leave unchanged. Lookups walk the segments to turn a line index into a
 * segment and an offset, because segments may be shorter than the maximum and division would not
 * find them. Writes replace a dirty segment by a clone before touching it. Two totals, top-level
 * lines and lines with folded ones counted, must change with every write. No segment in the list
 * may be empty, since iteration, first and last rely on that.
 */
#include "editor_engine/model/code_lines.h"

#include "editor_engine/model/code_lines_error.h"

#include <QStringList>
#include <algorithm>
#include <string>

namespace mirt::engine {

namespace {

constexpr int kMax = CodeLineSegment::kMaxLength;

} // namespace

CodeLines::const_iterator& CodeLines::const_iterator::operator++()
{
    ++m_line;
    if (m_line >= (*m_segments)[m_segment].length()) {
        ++m_segment;
        m_line = 0;
    }
    return *this;
}

// An index at or past the length gives the end iterator, while a negative one is an error raised
// by locate. The iterator points at this list's segments, so the list must outlive it.
CodeLines::const_iterator CodeLines::iteratorAt(int index) const
{
    if (index >= m_length)
        return end();
    std::size_t segment = 0;
    int offset = 0;
    locate(index, segment, offset);
    return {&m_segments, segment, offset};
}

CodeLines CodeLines::initial()
{
    CodeLines lines;
    // The initial document has one empty line, unlike a list without segments, which has none and
    // makes first and last fail.
    lines.appendSegment(CodeLineSegment::of({CodeLine()}));
    return lines;
}

CodeLines CodeLines::of(std::vector<CodeLine> lines)
{
    CodeLines result;
    const std::size_t total = lines.size();
    if (total <= std::size_t(kMax)) {
        if (total > 0)
            result.appendSegment(CodeLineSegment::of(std::move(lines)));
        return result;
    }
    // Rounds up: 600 lines give (600 + 255) / 256 = 3 segments, of 256, 256 and 88 lines.
    result.m_segments.reserve((total + kMax - 1) / kMax);
    for (std::size_t start = 0; start < total; start += kMax) {
        const std::size_t stop = std::min(total, start + kMax);
        // Moving out of the vector is fine because it is this function's own parameter.
        std::vector<CodeLine> part(std::make_move_iterator(lines.begin() + std::ptrdiff_t(start)),
                                   std::make_move_iterator(lines.begin() + std::ptrdiff_t(stop)));
        result.appendSegment(CodeLineSegment::of(std::move(part)));
    }
    return result;
}

// Shares each segment instead of copying its lines. The result's segments are dirty and the
// source's storage is frozen, so whichever list writes first gets its own copy and the other sees
// no change.
CodeLines CodeLines::from(const CodeLines& other)
{
    CodeLines result;
    result.m_segments.reserve(other.m_segments.size());
    for (const CodeLineSegment& segment : other.m_segments) {
        if (!segment.isEmpty())
            result.appendSegment(segment.shared());
    }
    return result;
}

void CodeLines::appendSegment(CodeLineSegment segment)
{
    // The counts are read before the move, which leaves the segment without storage. Callers pass
    // only segments that hold lines.
    m_length += segment.length();
    m_lineCount += segment.lineCount();
    m_segments.push_back(std::move(segment));
}

// Needs at least one segment. The clone has the same counts, so the totals stay right. The
// reference is good only until another segment is appended, which may move the vector's elements.
CodeLineSegment& CodeLines::writableLast()
{
    CodeLineSegment& last = m_segments.back();
    if (last.dirty())
        last = last.clone();
    return last;
}

void CodeLines::throwIndexError(int index) const
{
    throw CodeLinesRangeError("index " + std::to_string(index) + " not in range 0.." +
                              std::to_string(m_length - 1));
}

void CodeLines::locate(int index, std::size_t& segment, int& offset) const
{
    if (index < 0 || index >= m_length)
        throwIndexError(index);
    // Walk from whichever end is nearer: edits at the end of a long document are common.
    if (index >= m_length / 2) {
        // With segments of 256, 256 and 88 lines, index 550 is in the upper half: start drops from
        // 600 to 512, so the result is segment 2, offset 38.
        int start = m_length;
        for (std::size_t i = m_segments.size(); i-- > 0;) {
            start -= m_segments[i].length();
            if (index >= start) {
                segment = i;
                offset = index - start;
                return;
            }
        }
    }
    int start = 0;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const int length = m_segments[i].length();
        if (index < start + length) {
            segment = i;
            offset = index - start;
            return;
        }
        start += length;
    }
    // Reached only if the cached length disagrees with the segments.
    throwIndexError(index);
}

// The reference points into segment storage, so a later write to the list may leave it dangling.
const CodeLine& CodeLines::at(int index) const
{
    std::size_t segment = 0;
    int offset = 0;
    locate(index, segment, offset);
    return m_segments[segment][offset];
}

const CodeLine& CodeLines::first() const
{
    if (m_segments.empty())
        throw CodeLinesNoElementError();
    return m_segments.front()[0];
}

const CodeLine& CodeLines::last() const
{
    if (m_segments.empty())
        throw CodeLinesNoElementError();
    const CodeLineSegment& segment = m_segments.back();
    return segment[segment.length() - 1];
}

std::vector<CodeLine> CodeLines::toList() const
{
    std::vector<CodeLine> lines;
    lines.reserve(std::size_t(m_length));
    for (const CodeLineSegment& segment : m_segments)
        lines.insert(lines.end(), segment.begin(), segment.end());
    return lines;
}

QString CodeLines::asString() const
{
    // Only an estimate for the reservation: it counts one break too many and just the top-level
    // text of folded lines.
    qsizetype size = 0;
    bool folded = false;
    for (const CodeLineSegment& segment : m_segments) {
        for (const CodeLine& line : segment) {
            size += line.text().size() + 1;
            folded = folded || line.hasChunks();
        }
    }
    QString out;
    out.reserve(size);
    bool firstLine = true;
    for (const CodeLineSegment& segment : m_segments) {
        for (const CodeLine& line : segment) {
            if (!firstLine)
                out.append(u'\n');
            firstLine = false;
            if (folded && line.hasChunks())
                out.append(line.asString(0));
            else
                out.append(line.text());
        }
    }
    return out;
}

// Compares content only: how the lines are cut into segments and which segments are dirty make no
// difference, unlike in operator==.
bool CodeLines::equals(const CodeLines& other) const
{
    if (this == &other)
        return true;
    if (isEmpty() && other.isEmpty())
        return true;
    if (isEmpty() != other.isEmpty())
        return false;
    if (m_length != other.m_length)
        return false;
    // Checking both ends first settles many differences without a walk. The empty cases were
    // handled above, so first and last cannot fail.
    if (!(first() == other.first()) || !(last() == other.last()))
        return false;
    // Segment by segment while the two cuts agree; shared storage needs no look at its lines.
    std::size_t i = 0;
    int index = 0;
    for (; i < m_segments.size() && i < other.m_segments.size(); ++i) {
        const CodeLineSegment& mine = m_segments[i];
        const CodeLineSegment& theirs = other.m_segments[i];
        if (mine.length() != theirs.length())
            break;
        if (!mine.sharesStorageWith(theirs) && mine.lines() != theirs.lines())
            return false;
        // Counts the lines already proven equal. For cuts of 256, 10 against 256, 5, 5 the loop
        // stops at the second segment with index 256, and the comparison by line resumes there.
        index += mine.length();
    }
    if (index == m_length)
        return true;
    // The cuts differ from here on: compare line by line.
    const_iterator theirs = other.iteratorAt(index);
    for (const_iterator mine = iteratorAt(index); mine != end(); ++mine, ++theirs) {
        if (!(*mine == *theirs))
            return false;
    }
    return true;
}

// Stricter than equals: the segments must match one by one, including their dirty flags. A list
// made by from therefore differs from a source whose segments are not dirty, even though the lines
// are the same.
bool CodeLines::operator==(const CodeLines& other) const
{
    return m_segments == other.m_segments;
}

void CodeLines::set(int index, CodeLine line)
{
    std::size_t segment = 0;
    int offset = 0;
    locate(index, segment, offset);
    CodeLineSegment& target = m_segments[segment];
    if (target.dirty())
        target = target.clone();
    // Takes the segment's old count out and puts the new one back after the write, since the new
    // line may hold a different number of folded lines.
    m_lineCount -= target.lineCount();
    target.set(offset, std::move(line));
    m_lineCount += target.lineCount();
}

void CodeLines::add(CodeLine line)
{
    if (!m_segments.empty() && m_segments.back().length() < kMax) {
        // Read before the line is moved away.
        const int count = line.lineCount();
        writableLast().append(std::move(line));
        m_length += 1;
        m_lineCount += count;
        return;
    }
    appendSegment(CodeLineSegment::of({std::move(line)}));
}

// Fills the last segment first and then cuts the rest at the maximum: with 250 lines in the last
// segment, adding 300 puts 6 there and creates segments of 256 and 38.
void CodeLines::addAll(const std::vector<CodeLine>& lines)
{
    if (lines.empty())
        return;
    if (m_segments.empty()) {
        CodeLines built = of(lines);
        for (CodeLineSegment& segment : built.m_segments)
            appendSegment(std::move(segment));
        return;
    }
    auto next = lines.begin();
    if (m_segments.back().length() < kMax) {
        const auto room = std::ptrdiff_t(kMax - m_segments.back().length());
        const auto stop = next + std::min(room, std::distance(next, lines.end()));
        // Taken before its count is read, so the difference below is measured on the segment that
        // is really written.
        CodeLineSegment& last = writableLast();
        const int before = last.lineCount();
        last.append(next, stop);
        m_length += int(std::distance(next, stop));
        m_lineCount += last.lineCount() - before;
        next = stop;
    }
    while (next != lines.end()) {
        const auto stop = next + std::min(std::ptrdiff_t(kMax), std::distance(next, lines.end()));
        appendSegment(CodeLineSegment::of(std::vector<CodeLine>(next, stop)));
        next = stop;
    }
}

// A start equal to the other list's length adds nothing, and one beyond it is an error from
// sublines. The tail holds its own segments, so a list can be added to itself.
void CodeLines::addFrom(const CodeLines& other, int start)
{
    CodeLines tail = other.sublines(start);
    if (tail.isEmpty())
        return;
    if (m_segments.empty()) {
        for (CodeLineSegment& segment : tail.m_segments)
            appendSegment(std::move(segment));
        return;
    }
    for (CodeLineSegment& segment : tail.m_segments) {
        // A segment that fits is copied into the last one, which limits the number of short
        // segments; otherwise it is taken over whole and keeps its shared storage. After 200
        // lines, one of 56 is merged and one of 57 stays separate.
        if (m_segments.back().length() + segment.length() > kMax) {
            appendSegment(std::move(segment));
            continue;
        }
        CodeLineSegment& last = writableLast();
        const int before = last.lineCount();
        last.append(segment.begin(), segment.end());
        m_length += segment.length();
        m_lineCount += last.lineCount() - before;
    }
}

// Takes the lines from start up to but not including end. Segments wholly inside are shared and
// those cut at an edge are cloned: with segments of 256, 256 and 88 lines, sublines(100, 512)
// clones 156 lines of the first and shares the second.
CodeLines CodeLines::sublines(int start, std::optional<int> end) const
{
    const int stop = end.value_or(m_length);
    if (stop > m_length) {
        throw CodeLinesRangeError("end " + std::to_string(stop) + " not in range 0.." +
                                  std::to_string(m_length - 1));
    }
    if (stop < start) {
        throw CodeLinesRangeError("start " + std::to_string(start) + " should be less than end " +
                                  std::to_string(stop));
    }
    CodeLines result;
    if (start == stop)
        return result;
    int first = 0;
    for (const CodeLineSegment& segment : m_segments) {
        const int length = segment.length();
        const int last = first + length;
        if (last <= start) {
            first = last;
            continue;
        }
        if (first < start) {
            if (stop < last) {
                result.appendSegment(segment.clone(start - first, stop - first));
                break;
            }
            result.appendSegment(segment.clone(start - first));
        } else {
            if (stop < last) {
                // Keeps an empty segment out of the result.
                if (stop > first)
                    result.appendSegment(segment.clone(0, stop - first));
                break;
            }
            result.appendSegment(segment.shared());
        }
        first = last;
        if (first >= stop)
            break;
    }
    return result;
}

CodeLineIndex CodeLines::lineIndex2Index(int lineIndex) const
{
    if (lineIndex < 0)
        return CodeLineIndex::none();
    int flat = 0;
    int topLevel = 0;
    for (const CodeLineSegment& segment : m_segments) {
        if (lineIndex >= flat + segment.lineCount()) {
            flat += segment.lineCount();
            topLevel += segment.length();
            continue;
        }
        for (int i = 0; i < segment.length(); ++i) {
            const CodeLine& line = segment[i];
            const int count = line.lineCount();
            if (lineIndex >= flat + count) {
                flat += count;
                continue;
            }
            int chunkIndex = -1;
            // The line itself takes the first flat index, so its chunks begin one later. If the
            // index is the line's own, no chunk matches and -1 stays.
            int position = flat + 1;
            const std::vector<CodeLine>& chunks = line.chunks();
            for (std::size_t c = 0; c < chunks.size(); ++c) {
                const int chunkCount = chunks[c].lineCount();
                if (lineIndex >= position && lineIndex < position + chunkCount) {
                    chunkIndex = int(c);
                    break;
                }
                position += chunkCount;
            }
            return {topLevel + i, chunkIndex};
        }
        return CodeLineIndex::none();
    }
    return CodeLineIndex::none();
}

// Gives the flat index of a top-level line by adding up the counts of everything before it. With
// lines counting 1 and 4, index 2 gives 5. An index out of range gives -1, not an error.
int CodeLines::index2lineIndex(int index) const
{
    if (index < 0 || index >= m_length)
        return -1;
    int flat = 0;
    int first = 0;
    for (const CodeLineSegment& segment : m_segments) {
        if (index >= first + segment.length()) {
            first += segment.length();
            flat += segment.lineCount();
            continue;
        }
        // Only the segment that holds the line is walked line by line; the earlier ones were added
        // through their cached counts.
        for (int i = 0; i < index - first; ++i)
            flat += segment[i].lineCount();
        return flat;
    }
    return -1;
}

// Prints the segments as nested lists, so the cuts between them stay visible.
QString CodeLines::toString() const
{
    QStringList parts;
    for (const CodeLineSegment& segment : m_segments)
        parts.append(segment.toString());
    return QStringLiteral("[ %1 ]").arg(parts.join(u','));
}

} // namespace mirt::engine
