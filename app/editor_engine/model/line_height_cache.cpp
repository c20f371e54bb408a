/*
 * Keeps the row count of each line, a Fenwick tree over the counts and their total in step, so
 * that offsets and lines at an offset are found in logarithmic time. setCount passes the change of
 * one line into the tree and the total, while resetAll and reconcile replace the counts and
 * rebuild both. After an edit, reconcile compares the two documents from both ends to keep the
 * counts of matching lines. It leaves the row height and wrap width alone; resetAll sets them.
 */
#include "editor_engine/model/line_height_cache.h"

#include <algorithm>
#include <cmath>

namespace mirt::engine {

namespace {

// The lowest set bit, which is the number of lines a tree entry covers: 12 is 1100 in binary and
// gives 4.
constexpr int lowbit(int k)
{
    return k & -k;
}

// Leading lines the two documents have in common; whole shared segments are skipped unread.
int commonPrefix(const CodeLines& a, const CodeLines& b, int limit)
{
    int count = 0;
    const auto& sa = a.segments();
    const auto& sb = b.segments();
    std::size_t i = 0;
    // Segments at the same position that share storage hold the same lines. One that would pass
    // the limit is left to the line-by-line loop, which can stop inside it.
    while (i < sa.size() && i < sb.size() && sa[i].sharesStorageWith(sb[i]) &&
           count + sa[i].length() <= limit) {
        count += sa[i].length();
        ++i;
    }
    auto ia = a.iteratorAt(count);
    auto ib = b.iteratorAt(count);
    for (; count < limit && ia != a.end() && ib != b.end(); ++ia, ++ib, ++count) {
        if (!(*ia == *ib))
            break;
    }
    return count;
}

// Walks a document's lines backwards from its last, segment by segment.
class ReverseLineCursor final {
public:
    explicit ReverseLineCursor(const std::vector<CodeLineSegment>& segments)
        : m_segments(segments), m_segment(segments.size())
    {
        step();
    }
    // Skips whole segments from the end.
    void skipSegments(std::size_t count)
    {
        // The cursor already stands in a segment, and step moves on to the one before, so a count
        // of 0 still leaves the current segment.
        m_segment -= count;
        m_offset = 0;
        step();
    }
    [[nodiscard]] bool atEnd() const { return m_offset < 0; }
    [[nodiscard]] const CodeLine& line() const { return m_segments[m_segment][m_offset]; }
    void previous()
    {
        if (--m_offset < 0)
            step();
    }

private:
    // Moves to the last line of the previous non-empty segment.
    void step()
    {
        while (m_segment > 0) {
            --m_segment;
            m_offset = m_segments[m_segment].length() - 1;
            if (m_offset >= 0)
                return;
        }
        // An offset of -1 with no segment left marks the end; line must not be called then.
        m_offset = -1;
    }

    const std::vector<CodeLineSegment>& m_segments;
    std::size_t m_segment;
    int m_offset = -1;
};

// Trailing lines in common, at most `limit`.
int commonSuffix(const CodeLines& a, const CodeLines& b, int limit)
{
    int count = 0;
    const auto& sa = a.segments();
    const auto& sb = b.segments();
    std::size_t skipped = 0;
    while (skipped < sa.size() && skipped < sb.size() &&
           sa[sa.size() - 1 - skipped].sharesStorageWith(sb[sb.size() - 1 - skipped]) &&
           count + sa[sa.size() - 1 - skipped].length() <= limit) {
        count += sa[sa.size() - 1 - skipped].length();
        ++skipped;
    }
    ReverseLineCursor ca(sa);
    ReverseLineCursor cb(sb);
    // The constructor has already entered the last segment and skipSegments leaves one more than
    // its count, hence the minus one. With three non-empty segments and one skipped, the call gets
    // 0 and moves from segment 2 to segment 1.
    if (skipped > 0) {
        ca.skipSegments(skipped - 1);
        cb.skipSegments(skipped - 1);
    }
    for (; count < limit && !ca.atEnd() && !cb.atEnd(); ca.previous(), cb.previous(), ++count) {
        if (!(ca.line() == cb.line()))
            break;
    }
    return count;
}

} // namespace

int LineHeightCache::prefixUnits(int line) const
{
    int k = line < 0 ? 0 : std::min(line, length());
    int sum = 0;
    while (k > 0) {
        sum += m_tree[std::size_t(k)];
        k -= lowbit(k);
    }
    return sum;
}

double LineHeightCache::offsetOf(int line) const
{
    return prefixUnits(line) * m_unitHeight;
}

int LineHeightCache::indexAtOffset(double offset) const
{
    const int n = length();
    if (n == 0 || !(m_unitHeight > 0) || !(offset > 0))
        return 0;
    const double rows = std::trunc(offset / m_unitHeight);
    // Capped before the cast, since a double too large for the integer type has no defined
    // conversion.
    long long target = rows > double(std::numeric_limits<int>::max())
                           ? std::numeric_limits<int>::max()
                           : static_cast<long long>(rows);
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    int position = 0;
    for (; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= n && target >= m_tree[std::size_t(next)]) {
            target -= m_tree[std::size_t(next)];
            position = next;
        }
    }
    // Past the end every line has been passed and position equals n, so the last line is taken.
    return std::min(position, n - 1);
}

int LineHeightCache::countOf(int line) const
{
    if (line < 0 || line >= length())
        return 1;
    return m_counts[std::size_t(line)];
}

void LineHeightCache::setCount(int line, int rows)
{
    if (line < 0 || line >= length())
        return;
    rows = std::max(rows, 1);
    const int old = m_counts[std::size_t(line)];
    if (rows == old)
        return;
    m_counts[std::size_t(line)] = rows;
    add(line, rows - old);
    m_totalUnits += rows - old;
}

void LineHeightCache::add(int line, int difference)
{
    const int n = length();
    for (int k = line + 1; k <= n; k += lowbit(k))
        m_tree[std::size_t(k)] += difference;
}

void LineHeightCache::resetAll(int lineCount, double unitHeight, double wrapWidth)
{
    m_unitHeight = unitHeight;
    m_wrapWidth = wrapWidth;
    m_counts.assign(std::size_t(std::max(lineCount, 0)), 1);
    rebuildTree();
}

void LineHeightCache::reconcile(const CodeLines& oldLines, const CodeLines& newLines)
{
    const int n = length();
    const int m = newLines.length();
    // The counts do not belong to oldLines, so none can be carried over and every line starts at
    // one row.
    if (n != oldLines.length()) {
        m_counts.assign(std::size_t(m), 1);
        rebuildTree();
        return;
    }
    const int common = std::min(n, m);
    const int prefix = commonPrefix(oldLines, newLines, common);
    // The suffix gets only what the prefix left over, so no line is matched twice. When a third
    // equal line is added to two, the prefix takes both and the suffix none.
    const int suffix = commonSuffix(oldLines, newLines, common - prefix);
    if (m == n) {
        // Nothing moved: only the edited lines fall back to one row, each in logarithmic time.
        for (int line = prefix; line < n - suffix; ++line)
            setCount(line, 1);
        return;
    }
    std::vector<int> counts(std::size_t(m), 1);
    std::copy_n(m_counts.begin(), prefix, counts.begin());
    // Suffix counts are aligned to the end, which shifts them by the change in length: counts 1,
    // 3, 2 with a line inserted after the first become 1, 1, 3, 2.
    std::copy_n(m_counts.end() - suffix, suffix, counts.end() - suffix);
    m_counts = std::move(counts);
    rebuildTree();
}

void LineHeightCache::rebuildTree()
{
    const int n = length();
    m_tree.assign(std::size_t(n) + 1, 0);
    m_totalUnits = 0;
    // Linear construction: each entry passes its sum on to its parent.
    for (int k = 1; k <= n; ++k) {
        const int count = m_counts[std::size_t(k - 1)];
        m_totalUnits += count;
        // Adds rather than assigns, because smaller entries have already passed their sums up to
        // this one.
        m_tree[std::size_t(k)] += count;
        const int parent = k + lowbit(k);
        if (parent <= n)
            m_tree[std::size_t(parent)] += m_tree[std::size_t(k)];
    }
}

} // namespace mirt::engine
