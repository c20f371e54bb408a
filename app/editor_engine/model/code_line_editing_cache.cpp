/*
 * Keeps a deque of whole editing values and a position in it, fed by a listener on the controller.
 * Each change either overwrites the newest record or goes to appendRecord, which drops the records
 * ahead of the position, measures what the current one holds alone and trims the oldest. Undo and
 * redo shift the position first and then assign the stored value to the controller. The running
 * byte total equals the sum of the records' own bytes, so code that adds, drops or remeasures a
 * record must adjust it too.
 */
#include "editor_engine/model/code_line_editing_cache.h"

#include "editor_engine/model/code_line_editing_controller.h"

#include <algorithm>
#include <vector>

namespace mirt::engine {

namespace {

// A rough per-allocation overhead: the string header and the allocator's own bookkeeping.
constexpr qint64 kAllocationBytes = 32;

// Counts folded lines recursively. A plain line "abcd" costs sizeof(CodeLine) + 32 + 4 * 2 bytes;
// an empty one costs only the object.
qint64 lineBytes(const CodeLine& line)
{
    qint64 bytes = qint64(sizeof(CodeLine));
    if (!line.text().isEmpty())
        bytes += kAllocationBytes + qint64(line.text().size()) * qint64(sizeof(QChar));
    for (const CodeLine& chunk : line.chunks())
        bytes += lineBytes(chunk);
    return bytes;
}

// Sorted because contains() searches by halving; an unsorted list would make it miss entries.
std::vector<const void*> sortedStorages(const CodeLines& lines)
{
    std::vector<const void*> ids;
    ids.reserve(lines.segments().size());
    for (const CodeLineSegment& segment : lines.segments())
        ids.push_back(segment.storageId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool contains(const std::vector<const void*>& sorted, const void* id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

} // namespace

// The listener captures this, so it has to be off the controller before the cache goes away; the
// destructor sees to that through dispose().
CodeLineEditingCache::CodeLineEditingCache(CodeLineEditingController& controller)
    : m_controller(controller), m_listener(makeListener([this] { onValueChanged(); }))
{
    m_controller.addListener(m_listener);
    m_records.push_back({m_controller.value(), 0});
}

CodeLineEditingCache::~CodeLineEditingCache()
{
    dispose();
}

void CodeLineEditingCache::dispose()
{
    // Makes a second call harmless: after an explicit dispose() the destructor no longer touches
    // the controller.
    if (!m_listener)
        return;
    m_controller.removeListener(m_listener);
    m_listener.reset();
}

void CodeLineEditingCache::setLimits(int maxRecords, qint64 maxBytes)
{
    // Two records are the least that allow one undo step; a byte limit of 0 still leaves those
    // two.
    m_maxRecords = std::max(maxRecords, 2);
    m_maxBytes = std::max<qint64>(maxBytes, 0);
}

qint64 CodeLineEditingCache::bytesNotSharedWith(const CodeLines& lines, const CodeLines& next)
{
    // Whole segments that `next` shares cost nothing; only the others are looked into.
    const std::vector<const void*> nextStorages = sortedStorages(next);
    std::vector<const CodeLineSegment*> own;
    for (const CodeLineSegment& segment : lines.segments()) {
        if (!contains(nextStorages, segment.storageId()))
            own.push_back(&segment);
    }
    if (own.empty())
        return 0;
    // A line of such a segment may still share its text with a line of `next` (a segment that
    // an edit copied keeps the texts of the lines it did not change).
    const std::vector<const void*> lineStorages = sortedStorages(lines);
    std::vector<const QChar*> nextTexts;
    // Only segments that the two values do not share are walked line by line, which keeps the
    // lookup small after a local edit.
    for (const CodeLineSegment& segment : next.segments()) {
        if (contains(lineStorages, segment.storageId()))
            continue;
        for (const CodeLine& line : segment) {
            if (!line.text().isEmpty())
                nextTexts.push_back(line.text().constData());
        }
    }
    std::sort(nextTexts.begin(), nextTexts.end());
    qint64 bytes = 0;
    for (const CodeLineSegment* segment : own) {
        bytes += kAllocationBytes;
        for (const CodeLine& line : *segment) {
            // A shared text costs nothing extra, so just the line object counts. Address
            // comparison suffices because copied strings keep the same buffer.
            const bool textShared =
                !line.text().isEmpty() &&
                std::binary_search(nextTexts.begin(), nextTexts.end(), line.text().constData());
            bytes += textShared ? qint64(sizeof(CodeLine)) : lineBytes(line);
        }
    }
    return bytes;
}

void CodeLineEditingCache::onValueChanged()
{
    const CodeLineEditingValue& value = m_controller.value();
    // Ends the notification that undo() and redo() cause, since m_current already points at the
    // assigned value. It also keeps a notification without a change out of the history.
    if (m_records[m_current].value == value)
        return;
    const bool newest = m_current + 1 == m_records.size();
    // A lone record is not overwritten, so the state before the first edit stays reachable.
    // Starting from "", typing "a" gives the records "" and "a"; an unmarked change to "ab" turns
    // the second into "ab", and one undo returns to "".
    if (newest && m_records.size() > 1) {
        if (!m_markNewRecord) {
            // The record's share of memory is brought up to date when the next one opens.
            m_records[m_current].value = value;
            return;
        }
        m_markNewRecord = false;
    }
    appendRecord(value);
}

void CodeLineEditingCache::setOwnBytes(std::size_t index, qint64 bytes)
{
    // Adds only the difference: a record going from 100 to 160 bytes raises the total by 60.
    m_retainedBytes += bytes - m_records[index].ownBytes;
    m_records[index].ownBytes = bytes;
}

void CodeLineEditingCache::appendRecord(const CodeLineEditingValue& value)
{
    if (m_current + 1 == m_records.size()) {
        // The current record may have taken in changes since its predecessor measured it.
        if (m_current > 0) {
            setOwnBytes(m_current - 1,
                        bytesNotSharedWith(m_records[m_current - 1].value.codeLines,
                                           m_records[m_current].value.codeLines));
        }
    } else {
        // Records newer than the current one can no longer be reached.
        for (std::size_t i = m_current + 1; i < m_records.size(); ++i)
            m_retainedBytes -= m_records[i].ownBytes;
        m_records.erase(m_records.begin() + std::ptrdiff_t(m_current) + 1, m_records.end());
    }
    // The current record is about to gain a successor, so it is now measured against that value.
    // The new record starts at 0 because nothing follows it yet.
    setOwnBytes(m_current, bytesNotSharedWith(m_records[m_current].value.codeLines,
                                              value.codeLines));
    m_records.push_back({value, 0});
    while (m_records.size() > 2 && (m_records.size() > std::size_t(m_maxRecords) ||
                                    m_retainedBytes > m_maxBytes)) {
        // The bytes are subtracted before the record is removed. With a limit of 3, a fourth
        // record pushes out the first and m_current becomes 2.
        m_retainedBytes -= m_records.front().ownBytes;
        m_records.pop_front();
    }
    m_current = m_records.size() - 1;
}

void CodeLineEditingCache::undo()
{
    if (!canUndo())
        return;
    // The position moves before the value is set, so onValueChanged() finds the two equal; the
    // other way round, the undo would be recorded as a new change.
    --m_current;
    m_controller.setValue(m_records[m_current].value);
}

void CodeLineEditingCache::redo()
{
    if (!canRedo())
        return;
    ++m_current;
    m_controller.setValue(m_records[m_current].value);
}

void CodeLineEditingCache::clearHistory()
{
    m_records.clear();
    m_records.push_back({m_controller.value(), 0});
    m_current = 0;
    // The single remaining record is the newest, which by rule owns 0 bytes.
    m_retainedBytes = 0;
    m_markNewRecord = false;
}

} // namespace mirt::engine
