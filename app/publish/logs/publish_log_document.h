#pragma once

#include "publish/logs/publish_log_file_reader.h"
#include "publish/logs/publish_log_level.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

namespace mirt::publish {

// How the editor's text must change after a read: not at all, whole (all visible lines), or at
// its end (the editor's lines from `fromLine` on become `lines`).
struct PublishLogEdit {
    enum class Kind { none, whole, tail };
    Kind kind = Kind::none;
    int fromLine = 0;
    QStringList lines;
};

// The lines of one log file as last read, the level filter over them and what the editor shows.
// A growing file is followed from the start of its last known line: that line may have been
// incomplete at the previous read, every line before it is final and never looked at again, so
// new lines are leveled and filtered without rescanning the file.
class PublishLogDocument final {
public:
    // Forgets the file: the next read shows it from its first line.
    void reset();

    // Takes a read's lines: a whole read replaces, a read from the last known line merges.
    // A read that does not start at a known line start (a reset came between) changes nothing.
    [[nodiscard]] PublishLogEdit applyRead(const PublishLogReadResult& result);
    // Changes the enabled levels; the whole visible text is rebuilt.
    [[nodiscard]] PublishLogEdit setEnabledLevels(const PublishLogLevelSet& levels);

    [[nodiscard]] const QStringList& rawLines() const { return m_rawLines; }
    [[nodiscard]] int readLineCount() const { return int(m_rawLines.size()); }
    [[nodiscard]] std::optional<qint64> lastSize() const { return m_lastSize; }
    [[nodiscard]] std::optional<QDateTime> lastModified() const { return m_lastModified; }
    [[nodiscard]] qint64 lastLineOffset() const { return m_lastLineOffset; }
    [[nodiscard]] const PublishLogLevelSet& enabledLevels() const { return m_enabled; }
    // Every visible line, in order.
    [[nodiscard]] QStringList visibleLines() const;
    [[nodiscard]] int visibleCount() const { return m_visibleBeforeLast + (m_lastVisible ? 1 : 0); }

    // The next read of `path` continuing this content.
    [[nodiscard]] PublishLogReadRequest nextRequest(const QString& path, bool skipWhenUnchanged) const;

private:
    // Levels and visibility from scratch.
    void rescan();
    // Lines from raw index `from` on are new or changed; answers the visible ones among them
    // and updates the running level and counts.
    QStringList levelTail(int from);

    QStringList m_rawLines;
    PublishLogLevelSet m_enabled = PublishLogLevels::all();
    std::optional<qint64> m_lastSize;
    std::optional<QDateTime> m_lastModified;
    qint64 m_lastLineOffset = 0;
    // The effective level of the line before the last one, the visible lines before the last
    // one, and whether the last one is visible: all a tail merge needs to go on.
    std::optional<PublishLogLevel> m_levelBeforeLast;
    int m_visibleBeforeLast = 0;
    bool m_lastVisible = false;
};

} // namespace mirt::publish
