#include "editor_engine/model/line_height_cache.h"

#include <algorithm>
#include <cmath>

namespace {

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
    while (i < sa.size() && i < sb.size() && sa[i].sharesStorageWith(sb[i]) &&
           count + sa[i].length() <= limit) {
        count += sa[i].length();
        ++i;
    }
    auto ia = a.begin();
    auto ib = b.begin();
    std::advance(ia, count);
    std::advance(ib, count);
    for (; count < limit && ia != a.end() && ib != b.end(); ++ia, ++ib, ++count) {
        if (!(*ia == *ib))
            break;
    }
    return count;
}

// Trailing lines in common, at most `limit`.
int commonSuffix(const CodeLines& a, const CodeLines& b, int limit)
{
    int count = 0;
    const auto& sa = a.segments();
    const auto& sb = b.segments();
    std::size_t i = sa.size();
    std::size_t j = sb.size();
    while (i > 0 && j > 0 && sa[i - 1].sharesStorageWith(sb[j - 1]) &&
           count + sa[i - 1].length() <= limit) {
        count += sa[i - 1].length();
        --i;
        --j;
    }
    const int na = a.length();
    const int nb = b.length();
    while (count < limit) {
        const CodeLine& la = a[na - 1 - count];
        const CodeLine& lb = b[nb - 1 - count];
        if (!(la == lb))
            break;
        ++count;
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
    if (n != oldLines.length()) {
        m_counts.assign(std::size_t(m), 1);
        rebuildTree();
        return;
    }
    const int common = std::min(n, m);
    const int prefix = commonPrefix(oldLines, newLines, common);
    const int suffix = commonSuffix(oldLines, newLines, common - prefix);
    std::vector<int> counts(std::size_t(m), 1);
    std::copy_n(m_counts.begin(), prefix, counts.begin());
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
        m_tree[std::size_t(k)] += count;
        const int parent = k + lowbit(k);
        if (parent <= n)
            m_tree[std::size_t(parent)] += m_tree[std::size_t(k)];
    }
}
