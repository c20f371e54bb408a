/*
 * Stores a run of lines behind a shared pointer and copies it only when a write could be seen
 * elsewhere. Copying a segment or calling shared freezes the storage, and each write first passes
 * through prepareWrite, which refuses a dirty segment and replaces frozen storage by a private
 * copy. The writes then adjust the cached line count together with the lines. The length limit is
 * not checked here, so the list that owns the segments has to keep it.
 */
#include "editor_engine/model/code_line_segment.h"

#include "editor_engine/model/code_lines_error.h"

#include <QStringList>
#include <algorithm>

namespace mirt::engine {

namespace {

int sumLineCounts(std::vector<CodeLine>::const_iterator first,
                  std::vector<CodeLine>::const_iterator last)
{
    int count = 0;
    for (; first != last; ++first)
        count += first->lineCount();
    return count;
}

} // namespace

CodeLineSegment::CodeLineSegment() : m_data(std::make_shared<Storage>()) {}

CodeLineSegment::CodeLineSegment(std::shared_ptr<Storage> data, bool dirty)
    : m_data(std::move(data)), m_dirty(dirty)
{}

CodeLineSegment CodeLineSegment::of(std::vector<CodeLine> lines, bool dirty)
{
    auto data = std::make_shared<Storage>();
    data->lineCount = sumLineCounts(lines.begin(), lines.end());
    data->lines = std::move(lines);
    return CodeLineSegment(std::move(data), dirty);
}

// A moved-from segment has no storage, so it may only be assigned to or destroyed, not copied or
// read.
CodeLineSegment::CodeLineSegment(const CodeLineSegment& other)
    : m_data(other.m_data), m_dirty(other.m_dirty)
{
    freeze();
}

CodeLineSegment& CodeLineSegment::operator=(const CodeLineSegment& other)
{
    // Self-assignment is skipped because it would freeze storage that nobody else holds and force
    // a needless copy at the next write.
    if (this != &other) {
        m_data = other.m_data;
        m_dirty = other.m_dirty;
        freeze();
    }
    return *this;
}

void CodeLineSegment::freeze() const
{
    // Possible in a const method because the flag lies in the pointed-to storage. The release
    // store pairs with the acquire load in prepareWrite.
    m_data->frozen.store(true, std::memory_order_release);
}

const CodeLine& CodeLineSegment::at(int index) const
{
    if (index < 0 || index >= length()) {
        throw CodeLinesRangeError("index " + std::to_string(index) + " not in range 0.." +
                                  std::to_string(length() - 1));
    }
    return m_data->lines[std::size_t(index)];
}

void CodeLineSegment::prepareWrite()
{
    if (m_dirty)
        throw CodeLinesSharedWriteError();
    // The copy starts unfrozen, so later writes go in place until this segment is copied or shared
    // again. The old storage stays frozen even if only one holder is left.
    if (m_data->frozen.load(std::memory_order_acquire)) {
        auto copy = std::make_shared<Storage>();
        copy->lines = m_data->lines;
        copy->lineCount = m_data->lineCount;
        m_data = std::move(copy);
    }
}

void CodeLineSegment::set(int index, CodeLine line)
{
    if (index < 0 || index >= length()) {
        throw CodeLinesRangeError("index " + std::to_string(index) + " not in range 0.." +
                                  std::to_string(length() - 1));
    }
    prepareWrite();
    CodeLine& slot = m_data->lines[std::size_t(index)];
    // The difference is taken before the slot is overwritten: replacing a line that counts 5 by
    // one that counts 1 lowers the total by 4.
    m_data->lineCount += line.lineCount() - slot.lineCount();
    slot = std::move(line);
}

void CodeLineSegment::append(CodeLine line)
{
    prepareWrite();
    m_data->lineCount += line.lineCount();
    m_data->lines.push_back(std::move(line));
}

// The range must not point into this segment's own storage, which the insertion may reallocate.
void CodeLineSegment::append(std::vector<CodeLine>::const_iterator first,
                             std::vector<CodeLine>::const_iterator last)
{
    prepareWrite();
    m_data->lineCount += sumLineCounts(first, last);
    m_data->lines.insert(m_data->lines.end(), first, last);
}

void CodeLineSegment::setLength(int length)
{
    prepareWrite();
    length = std::max(length, 0);
    m_data->lines.resize(std::size_t(length));
    // Recounted in full, since the lines cut off may each have counted for more than one.
    m_data->lineCount = sumLineCounts(m_data->lines.begin(), m_data->lines.end());
}

CodeLineSegment CodeLineSegment::clone(int start, int end) const
{
    const int size = length();
    const int stop = end < 0 ? size : std::min(end, size);
    // Bounds are clamped instead of raising an error: clone(300) on 10 lines gives stop 10 and
    // start 10, hence an empty segment.
    start = std::clamp(start, 0, stop);
    const auto first = m_data->lines.begin() + start;
    const auto last = m_data->lines.begin() + stop;
    auto data = std::make_shared<Storage>();
    data->lines.assign(first, last);
    data->lineCount = (start == 0 && stop == size) ? m_data->lineCount : sumLineCounts(first, last);
    return CodeLineSegment(std::move(data), false);
}

CodeLineSegment CodeLineSegment::shared() const
{
    // The private constructor does not freeze, so this must happen here. Otherwise this segment
    // could still write in place and change the lines under the dirty one.
    freeze();
    return CodeLineSegment(m_data, true);
}

bool CodeLineSegment::operator==(const CodeLineSegment& other) const
{
    if (m_dirty != other.m_dirty || lineCount() != other.lineCount())
        return false;
    if (m_data == other.m_data)
        return true;
    return m_data->lines == other.m_data->lines;
}

QString CodeLineSegment::toString() const
{
    QStringList parts;
    for (const CodeLine& line : m_data->lines)
        parts.append(line.toString());
    return QStringLiteral("[ %1 ]").arg(parts.join(u','));
}

} // namespace mirt::engine
