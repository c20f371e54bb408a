/*
 * Exercises the SQLite-backed event queue against a real file in a temporary directory: order and
 * ids across reopening, the row limit, expiry by age, tolerant reading and recovery after a failed
 * opening. Time comes from a fake clock, so ages are exact. Each test makes its queue as a local
 * object, which is destroyed before the fixture removes the directory.
 */
#include "analytics/persisted_queue.h"
#include "platform/fake_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace mirt::analytics;
using mirt::platform::FakeClock;
using namespace std::chrono_literals;

namespace {

class PersistedQueueTest : public ::testing::Test {
protected:
    [[nodiscard]] QString path() const { return m_dir.filePath(PersistedQueue::kFileName); }

    QTemporaryDir m_dir;
    FakeClock m_clock{1'700'000'000'000};
};

TEST_F(PersistedQueueTest, KeepsRowsInOrderAcrossARestart)
{
    {
        PersistedQueue queue(path(), m_clock);
        queue.insert(QStringLiteral("a"));
        m_clock.advance(1s);
        queue.insert(QStringLiteral("b"));
        queue.close();
        // A closed queue must refuse further use rather than quietly open the file again.
        EXPECT_THROW((void)queue.length(), PersistedQueueError);
    }
    PersistedQueue reopened(path(), m_clock);
    const QList<QueuedEvent> rows = reopened.getAll();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].payload, QStringLiteral("a"));
    EXPECT_EQ(rows[1].payload, QStringLiteral("b"));
    // Ids grow with insertion and survive the restart, which is what keeps the sending order and
    // lets remove() hit one row.
    EXPECT_LT(*rows[0].id, *rows[1].id);
    EXPECT_EQ(rows[1].createdAtMs - rows[0].createdAtMs, 1000);
    reopened.remove(*rows[0].id);
    EXPECT_EQ(reopened.length(), 1);
}

TEST_F(PersistedQueueTest, FiveHundredAndOneRowsDropTheLowestId)
{
    PersistedQueue queue(path(), m_clock);
    // The loop runs from 0 to 500, which makes 501 inserts; the limit of 500 pushes out payload
    // "0".
    for (int i = 0; i <= 500; ++i) {
        queue.insert(QString::number(i));
    }
    const QList<QueuedEvent> rows = queue.getAll();
    ASSERT_EQ(rows.size(), 500);
    EXPECT_EQ(rows.front().payload, QStringLiteral("1"));
    EXPECT_EQ(rows.back().payload, QStringLiteral("500"));
}

TEST_F(PersistedQueueTest, ExpiresRowsOlderThanTheMaximumAge)
{
    PersistedQueue queue(path(), m_clock);
    queue.insert(QStringLiteral("old"));
    m_clock.advance(2h);
    queue.insert(QStringLiteral("new"));
    m_clock.advance(47h);
    // At this point "old" is 2 + 47 = 49 hours old and "new" 47, so only the first is past 48
    // hours.
    EXPECT_EQ(queue.deleteExpired(48h), 1);
    const QList<QueuedEvent> rows = queue.getAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].payload, QStringLiteral("new"));
}

TEST_F(PersistedQueueTest, ReadsOddRowsLeniently)
{
    {
        PersistedQueue queue(path(), m_clock);
        // Using the queue once creates the file and the table that the raw INSERT below needs.
        EXPECT_EQ(queue.length(), 0);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
    // Writes rows the queue itself would not produce: times stored as text, one numeric and one
    // not.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO queued_events(payload, created_at) VALUES('{}', '12'),"
                           "('[1]', 'soon')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    PersistedQueue queue(path(), m_clock);
    const QList<QueuedEvent> rows = queue.getAll();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].createdAtMs, 12);
    EXPECT_TRUE(rows[0].decoded().has_value());
    // An unreadable time falls back to the current clock, so the row counts as fresh instead of
    // expiring at once.
    EXPECT_EQ(rows[1].createdAtMs, m_clock.currentMSecsSinceEpoch());
    EXPECT_FALSE(rows[1].decoded().has_value()); // an array is not an envelope
}

TEST_F(PersistedQueueTest, AFailedOpeningIsTriedAgain)
{
    // A plain file occupies the name of the folder the queue needs, so opening the database below
    // it must fail.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PersistedQueue queue(m_dir.filePath(QStringLiteral("blocked/umami_queue.db")), m_clock);
    EXPECT_THROW(queue.insert(QStringLiteral("x")), PersistedQueueError);
    ASSERT_TRUE(blocker.remove());
    // The same object opens on the next call, once the obstacle is gone. The length of 1 shows
    // that the failed insert was not kept.
    queue.insert(QStringLiteral("x"));
    EXPECT_EQ(queue.length(), 1);
}

} // namespace
