/*
 * Merges successive reads of a log file into one list of raw lines and answers each with the edit
 * the editor's text needs. nextRequest() builds a request from the state the last applyRead()
 * left, and applyRead() accepts a result only when it starts at offset 0 or at that same last-line
 * offset. levelTail() then brings the running level and the visible counts up to date, so that the
 * next tail merge can start from them.
 */
#include "publish/logs/publish_log_document.h"

namespace mirt::publish {

// The enabled levels stay, so the next file is filtered in the same way.
void PublishLogDocument::reset()
{
    m_rawLines.clear();
    m_lastSize.reset();
    m_lastModified.reset();
    m_lastLineOffset = 0;
    m_levelBeforeLast.reset();
    m_visibleBeforeLast = 0;
    m_lastVisible = false;
}

PublishLogReadRequest PublishLogDocument::nextRequest(const QString& path,
                                                      bool skipWhenUnchanged) const
{
    PublishLogReadRequest request;
    request.path = path;
    request.fromOffset = m_rawLines.isEmpty() ? 0 : m_lastLineOffset;
    request.knownSize = m_lastSize;
    request.knownModified = m_lastModified;
    request.skipWhenUnchanged = skipWhenUnchanged;
    return request;
}

PublishLogEdit PublishLogDocument::applyRead(const PublishLogReadResult& result)
{
    const int known = readLineCount();
    const bool whole = result.fromOffset == 0;
    if (!whole && (known == 0 || result.fromOffset != m_lastLineOffset))
        return {};
    // Line numbers of the file: the read starts at 0 or at the last known line.
    const int first = whole ? 0 : known - 1;
    const int total = first + int(result.lines.size());
    // A smaller file was truncated or replaced, whatever its line count.
    const bool shrunk = m_lastSize && result.size < *m_lastSize;
    // Stored after the comparison above, which needs the previous size.
    m_lastSize = result.size;
    m_lastModified = result.modified;

    if (total < known || (known > 0 && shrunk)) {
        // Shrunk or replaced: shown anew.
        m_rawLines = result.lines;
        m_lastLineOffset = result.lastLineOffset;
        rescan();
        return {PublishLogEdit::Kind::whole, 0, visibleLines()};
    }
    if (known == 0) {
        m_rawLines = result.lines;
        m_lastLineOffset = result.lastLineOffset;
        rescan();
        if (total == 0)
            return {};
        return {PublishLogEdit::Kind::whole, 0, visibleLines()};
    }
    // With five known lines a tail read has first = 4, so index 0 is the old last line; three
    // lines read make total 7, and indexes 1 and 2 are appended below.
    const QString& completedLast = result.lines.at(known - 1 - first);
    if (total == known && completedLast == m_rawLines.last()) {
        m_lastLineOffset = result.lastLineOffset;
        return {};
    }
    // The last known line (perhaps completed now) and everything after it.
    const int editorFrom = m_visibleBeforeLast;
    m_rawLines.last() = completedLast;
    for (int i = known - first; i < result.lines.size(); ++i)
        m_rawLines.append(result.lines.at(i));
    m_lastLineOffset = result.lastLineOffset;
    // Taken before levelTail() overwrites it, as is m_visibleBeforeLast above.
    const bool wasVisible = m_lastVisible;
    QStringList tail = levelTail(known - 1);
    // An empty tail still matters when the old last line was on screen: its completed text may
    // carry a disabled level, and the edit then removes it.
    if (tail.isEmpty() && !wasVisible)
        return {};
    return {PublishLogEdit::Kind::tail, editorFrom, std::move(tail)};
}

PublishLogEdit PublishLogDocument::setEnabledLevels(const PublishLogLevelSet& levels)
{
    m_enabled = levels.isEmpty() ? PublishLogLevels::all() : PublishLogLevels::ordered(levels);
    rescan();
    return {PublishLogEdit::Kind::whole, 0, visibleLines()};
}

QStringList PublishLogDocument::visibleLines() const
{
    return PublishLogLevels::filterLines(m_rawLines, m_enabled);
}

void PublishLogDocument::rescan()
{
    m_levelBeforeLast.reset();
    m_visibleBeforeLast = 0;
    m_lastVisible = false;
    (void)levelTail(0);
}

QStringList PublishLogDocument::levelTail(int from)
{
    QStringList shown;
    // The running state stands just before raw line `from`, which is the last line or the end.
    std::optional<PublishLogLevel> carried = from == 0 ? std::nullopt : m_levelBeforeLast;
    int visibleBefore = from == 0 ? 0 : m_visibleBeforeLast;
    const bool all = PublishLogLevels::isAll(m_enabled);
    const int count = int(m_rawLines.size());
    for (int i = from; i < count; ++i) {
        const QString& line = m_rawLines.at(i);
        // A line without a level of its own takes the one carried down from the lines above it.
        if (const auto own = PublishLogLevels::parseLine(line))
            carried = own;
        const bool visible = all || PublishLogLevels::shows(carried, m_enabled);
        if (visible)
            shown.append(line);
        // The last line stays out of visibleBefore and m_levelBeforeLast, since the next read may
        // replace it and level it again.
        if (i == count - 1) {
            m_lastVisible = visible;
        } else {
            if (i == count - 2)
                m_levelBeforeLast = carried;
            if (visible)
                ++visibleBefore;
        }
    }
    if (count <= 1)
        m_levelBeforeLast.reset();
    if (count == 0)
        m_lastVisible = false;
    m_visibleBeforeLast = visibleBefore;
    return shown;
}

} // namespace mirt::publish
