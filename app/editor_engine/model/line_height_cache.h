#pragma once

#include "editor_engine/model/code_lines.h"

#include <limits>
#include <vector>

namespace mirt::engine {

// How many rows each line of a document takes when wrapped, summed in a Fenwick tree so that
// the code field finds a line's offset, the line at an offset and the document's height in
// logarithmic time without laying out every line. A line that has not been laid out counts
// as one row until the field records its real count.
class LineHeightCache final {
public:
    [[nodiscard]] int length() const { return int(m_counts.size()); }
    // The height of one row when the counts were made; 0 marks the cache invalid.
    [[nodiscard]] double unitHeight() const { return m_unitHeight; }
    // The width the counts were made at (infinite when lines do not wrap); NaN until the first
    // reset, so that it equals no width.
    [[nodiscard]] double wrapWidth() const { return m_wrapWidth; }
    // The document's height in rows.
    [[nodiscard]] int totalUnits() const { return m_totalUnits; }

    // The content height of every line before `line`.
    [[nodiscard]] double offsetOf(int line) const;
    // The line whose rows contain `offset` (measured below the top padding); an offset on the
    // boundary belongs to the lower line, one past the end to the last line.
    [[nodiscard]] int indexAtOffset(double offset) const;
    // The rows of a line; 1 outside the document.
    [[nodiscard]] int countOf(int line) const;

    // Records a line's real number of rows (at least 1); an index outside is ignored.
    void setCount(int line, int rows);
    // Starts again with every line one row high.
    void resetAll(int lineCount, double unitHeight, double wrapWidth);
    // Carries the counts of the lines that an edit left alone (the common prefix and suffix of
    // the two documents) over to the new document; the edited lines count one row.
    void reconcile(const CodeLines& oldLines, const CodeLines& newLines);
    // The next layout resets the cache.
    void invalidate() { m_unitHeight = 0; }

private:
    [[nodiscard]] int prefixUnits(int line) const;
    void add(int line, int difference);
    void rebuildTree();

    double m_unitHeight = 0;
    double m_wrapWidth = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> m_counts;
    // Entry k sums the counts of lines k - lowbit(k) ... k - 1; entry 0 stays 0.
    std::vector<int> m_tree{0};
    int m_totalUnits = 0;
};

} // namespace mirt::engine
