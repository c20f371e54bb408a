/*
 * Gives a test its own pair of folders, an environment that points the store at them, and direct
 * access to the files underneath. A test usually writes a list file first, builds a repository
 * from environment(), runs operations and then reads the file back to compare. Time stands still
 * unless the test moves it, so the times in new entries are known in advance. The environment
 * refers back to the fixture's clock, so the fixture must outlive everything built from it.
 */
#pragma once
// Temporary folders and a fixed clock for the recent-notes store.

#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_notes_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace mirt::testing {

class RecentNotesFolders {
public:
    static constexpr qint64 kNow = 5'000'000;

    RecentNotesFolders()
    {
        EXPECT_TRUE(m_root.isValid());
        // Only the two roots are made. The cache folder inside is left out, so the store must cope
        // with its absence on a first write.
        QDir(m_root.path()).mkpath(QStringLiteral("support"));
        QDir(m_root.path()).mkpath(QStringLiteral("documents"));
    }

    [[nodiscard]] notes::RecentNotesEnvironment environment()
    {
        notes::RecentNotesEnvironment environment;
        environment.appSupportDirectory = [path = m_root.filePath("support")] { return path; };
        environment.documentsRoot = [path = m_root.filePath("documents")] { return path; };
        // The clock is captured by address, so a later setNow reaches environments already handed
        // out. The paths above are copied.
        environment.nowMs = [now = &m_now] { return now->load(); };
        return environment;
    }

    [[nodiscard]] QString listFile() const
    {
        return m_root.filePath(QStringLiteral("support/cache/recent_opened_notes.json"));
    }
    [[nodiscard]] QString legacyFile() const
    {
        return m_root.filePath(QStringLiteral("documents/cache/recent_opened_notes.json"));
    }

    static void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT leaves only this function. The calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // None when the file does not exist.
    [[nodiscard]] static std::optional<QByteArray> read(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }

    void setNow(qint64 now) { m_now = now; }

private:
    QTemporaryDir m_root;
    // Atomic, so the clock can be read on one thread while a test sets it on another.
    std::atomic<qint64> m_now{kNow};
};

// `count` entries "e0" (newest, time count) … "e<count-1>" (oldest, time 1).
inline notes::RecentOpenedNoteList generatedNotes(int count)
{
    notes::RecentOpenedNoteList notes;
    for (int i = 0; i < count; ++i) {
        notes.append({QStringLiteral("e%1").arg(i), QStringLiteral("title %1").arg(i), count - i,
                      std::nullopt});
    }
    return notes;
}

inline QStringList idsOf(const notes::RecentOpenedNoteList& notes)
{
    QStringList ids;
    for (const notes::RecentOpenedNote& note : notes) {
        ids << note.noteId;
    }
    return ids;
}

} // namespace mirt::testing
