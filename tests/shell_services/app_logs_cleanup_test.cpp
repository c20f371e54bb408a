/*
 * Runs the log clean-up on real files in a temporary folder and checks which ones it removes and
 * what counts it returns. The direct tests give files an age relative to one stored moment and
 * pass that same moment to the clean-up, so the age limit can be tested exactly. The scheduled
 * variant takes no such moment and answers through callbacks, so its test needs a running event
 * loop.
 */
#include "shell/app_logs_cleanup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace mirt::shell;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class AppLogsCleanupTest : public ::testing::Test {
protected:
    // Read once per test: with a fresh reading for each use, a file meant to be exactly at the
    // limit would already be past it when the clean-up ran.
    AppLogsCleanupTest() : m_now(fs::file_time_type::clock::now()) {}

    // Only names the folder and does not create it, which the test without a logs folder relies
    // on.
    fs::path logs() const { return fs::path(appLogsDirectory(m_dir.path()).toStdString()); }

    // A file in "logs" (or below it) last modified `age` before the run.
    fs::path logFile(const std::string& relative, fs::file_time_type::duration age)
    {
        const fs::path file = logs() / relative;
        fs::create_directories(file.parent_path());
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.close();
        // Set after the file is closed, so that creating the file cannot overwrite the chosen
        // time.
        fs::last_write_time(file, m_now - age);
        return file;
    }

    AppLogsCleanupResult clean() { return cleanupStaleAppLogs(m_dir.path(), m_now); }

    QTemporaryDir m_dir;
    fs::file_time_type m_now;
};

TEST_F(AppLogsCleanupTest, NoLogsFolderGivesNothing)
{
    // A missing folder counts as nothing to do, and the clean-up must not create it.
    EXPECT_EQ(clean(), (AppLogsCleanupResult{0, 0}));
    EXPECT_FALSE(fs::exists(logs()));
}

TEST_F(AppLogsCleanupTest, OnlyFilesOlderThanThirtyDaysGo)
{
    const auto young = logFile("today.log", 1h);
    // The limit is exclusive: a file aged exactly kAppLogsMaxAge stays, and one second more makes
    // it go. With the tenfold-old file that gives two removals.
    const auto atCutoff = logFile("exactly-30-days.log", kAppLogsMaxAge);
    const auto old = logFile("just-older.log", kAppLogsMaxAge + 1s);
    const auto ancient = logFile("ancient.log", kAppLogsMaxAge * 10);

    EXPECT_EQ(clean(), (AppLogsCleanupResult{2, 0}));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(atCutoff));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(ancient));
}

TEST_F(AppLogsCleanupTest, SubFoldersAndLinksAreLeftAlone)
{
    // Old enough to go, but one level down: the clean-up does not descend into sub-folders.
    const auto nested = logFile("archive/old.log", kAppLogsMaxAge * 2);
    const auto target = logFile("target.log", 1h);
    fs::create_symlink(target, logs() / "link.log");
    // The link itself is old; it is not a regular file and is passed over.
    const fs::path outside = fs::path(m_dir.path().toStdString()) / "outside.log";
    QFile(QString::fromStdString(outside.string())).open(QIODevice::WriteOnly);
    // The target is given twice the maximum age, so a check that followed the link would see an
    // old regular file and remove the link.
    fs::last_write_time(outside, m_now - kAppLogsMaxAge * 2);
    fs::create_symlink(outside, logs() / "old-link.log");

    EXPECT_EQ(clean(), (AppLogsCleanupResult{0, 0}));
    EXPECT_TRUE(fs::exists(nested));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(logs() / "old-link.log"));
}

TEST_F(AppLogsCleanupTest, ScheduledCleanupAnswersOnTheCallingThread)
{
    // No run time is passed to the scheduled call, so the ages keep well clear of the limit on
    // both sides.
    logFile("old.log", kAppLogsMaxAge * 2);
    logFile("new.log", 1h);

    QEventLoop loop;
    std::optional<AppLogsCleanupResult> answer;
    QThread* answeredOn = nullptr;
    scheduleStaleAppLogsCleanup(
        m_dir.path(),
        [&](AppLogsCleanupResult result) {
            answer = result;
            answeredOn = QThread::currentThread();
            loop.quit();
        },
        [&](std::exception_ptr, QString) { loop.quit(); });
    // Ends the loop after five seconds if neither callback arrives. The answer is then still
    // empty, as it is after an error, and the ASSERT below stops the test before it is
    // dereferenced.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (AppLogsCleanupResult{1, 0}));
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
}

} // namespace
