/*
 * Follows log lines from a Qt logging call, through masking, to the file of the day under a root
 * folder, and on to the clean-up that removes old files. AppLogFile is driven through static
 * calls, so its clock and installation are shared by the whole process. Each test that installs it
 * must also uninstall it and clear the clock, or the next test would inherit both. The fixture
 * does this around its tests, while the hold test does it by hand because it has to log before
 * installing. The masking rules are also checked directly on strings, without a file.
 */
#include "shell/app_log_file.h"
#include "shell/app_logs_cleanup.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

using namespace mirt::shell;

namespace {

// Outside "mirt.": enabled in every build, as the always-written lines are.
Q_LOGGING_CATEGORY(lcLogFileTest, "test.log_file")

QString readAll(const QString& path)
{
    // A file that cannot be opened reads as an empty string, so a check that some text is absent
    // also passes when the file is missing. Pair such a check with one for text that must be
    // present.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class AppLogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock reads m_now on each call, so a test moves to another day just by assigning the
        // member. It is set before install so that installation already runs on test time.
        AppLogFile::setClockForTesting([this] { return m_now; });
        AppLogFile::install(m_root.path());
    }
    void TearDown() override
    {
        // The clock lambda captures the fixture, so it must be replaced before the fixture is
        // destroyed. Logging is uninstalled first, while the clock and the temporary folder are
        // still there.
        AppLogFile::uninstallForTesting();
        AppLogFile::setClockForTesting({});
    }

    QTemporaryDir m_root;
    // Two seconds before midnight, so that a small step of the clock changes the date.
    QDateTime m_now{QDate(2026, 3, 9), QTime(23, 59, 58)};
};

TEST_F(AppLogFileTest, LinesGoToTheFileOfTheDayInTheFolderTheCleanUpEmpties)
{
    qCWarning(lcLogFileTest) << "first day";
    // From 23:59:58 to 00:00:01 is three seconds, yet the next line must go to another file.
    // Nothing is reinstalled in between, so the day has to be worked out again while logging.
    m_now = QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1));
    qCWarning(lcLogFileTest) << "second day";

    const QString first = AppLogFile::filePath(m_root.path(), QDate(2026, 3, 9));
    const QString second = AppLogFile::filePath(m_root.path(), QDate(2026, 3, 10));
    // Ties the writer to the cleaner: if the two disagreed about the folder, old logs would never
    // be removed.
    EXPECT_EQ(QFileInfo(first).absolutePath(),
              QDir(appLogsDirectory(m_root.path())).absolutePath());
    EXPECT_TRUE(readAll(first).contains(QStringLiteral("WARN test.log_file: first day")));
    EXPECT_FALSE(readAll(first).contains(QStringLiteral("second day")));
    EXPECT_TRUE(readAll(second).contains(QStringLiteral("second day")));
    // Only the owner may read what the application logs.
    EXPECT_EQ(QFile::permissions(first) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A day's file that stopped changing 31 days ago is removed by the clean-up.
    namespace fs = std::filesystem;
    // The clean-up goes by modification time, not by the date in the file name, so real file time
    // is used here instead of m_now. Setting the first file back 24 * 31 = 744 hours makes it
    // stale, while the second, just written, stays.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(first.toStdString(), now - std::chrono::hours(24 * 31));
    EXPECT_EQ(cleanupStaleAppLogs(m_root.path(), now), (AppLogsCleanupResult{1, 0}));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(AppLogFileTest, SecretsNeverReachTheFile)
{
    qCWarning(lcLogFileTest).noquote() << "request with Authorization: Bearer 5f2a9c0d77e1";
    qCWarning(lcLogFileTest).noquote() << R"(config {"token":"abcd1234","name":"kept"})";
    qCWarning(lcLogFileTest).noquote() << "login password=hunter2 api_key: K-998";
    qCWarning(lcLogFileTest).noquote()
        << R"({"accessToken":"at-771","secretKey":"sk-772","SessionToken": "st-773"})";
    qCWarning(lcLogFileTest).noquote() << "X-Refresh-Token: rt-774 userPassword=pw-775";

    const QString text = readAll(AppLogFile::filePath(m_root.path(), m_now.date()));
    // Nine values from the five lines above, covering headers, JSON fields and key=value pairs.
    for (const char* secret : {"5f2a9c0d77e1", "abcd1234", "hunter2", "K-998", "at-771", "sk-772",
                               "st-773", "rt-774", "pw-775"}) {
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << text.toStdString();
    }
    // These two checks show that the lines were written at all, since an empty file would pass the
    // loop above, and that masking replaces the value but leaves the scheme and the neighbouring
    // fields.
    EXPECT_TRUE(text.contains(QStringLiteral("Bearer <redacted>")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"name\":\"kept\"")));
}

// Keys that end in a key and Basic credentials are masked like bearer tokens; words that
// merely contain "key" or "basic", and a key named without a value, are kept.
TEST(AppLogFileRedactTest, MasksKeysAndBasicCredentials)
{
    // Each pair is an input and its expected result; equal halves mean the line must pass through
    // untouched. Masking stops at the end of the value: accessKey=ak-904&x=1 keeps &x=1, and JSON
    // keeps its closing quote. An empty value stays empty, and manage_key_count=3 is kept because
    // the name goes on after "key".
    const std::pair<const char*, const char*> cases[] = {
        {"share manage_key=mk-901 done", "share manage_key=<redacted> done"},
        {R"({"manage_key":"mk-902","id":"n1"})", R"({"manage_key":"<redacted>","id":"n1"})"},
        {"api_key: ak-903", "api_key: <redacted>"},
        {"accessKey=ak-904&x=1", "accessKey=<redacted>&x=1"},
        {"X-Manage-Key: mk-905", "X-Manage-Key: <redacted>"},
        {"MANAGE-KEY = mk-906", "MANAGE-KEY = <redacted>"},
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic <redacted>"},
        {"authorization: basic dXNlcjpwYXNz", "authorization: basic <redacted>"},
        {R"(headers {"Authorization": "Digest d-907"})",
         R"(headers {"Authorization": "Digest <redacted>"})"},
        {"retrying with Basic YWxhZGRpbjpvcGVu now", "retrying with Basic <redacted> now"},
        {"Authorization: Bearer 5f2a9c0d", "Authorization: Bearer <redacted>"},
        {"keyboard=us monkey: banana hotkey=F5", "keyboard=us monkey: banana hotkey=F5"},
        {"the keyboard and the monkey", "the keyboard and the monkey"},
        {"no manage_key given; manage_key=", "no manage_key given; manage_key="},
        {R"({"manage_key":""})", R"({"manage_key":""})"},
        {"a basic setup, Basic", "a basic setup, Basic"},
        {"manage_key_count=3", "manage_key_count=3"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(AppLogFile::redact(QString::fromUtf8(line)).toStdString(), expected) << line;
    }
}

// A plain TEST, because the fixture would install the log before the first line could be written.
TEST(AppLogFileHoldTest, LinesBeforeTheRootIsKnownReachTheFileFirst)
{
    QTemporaryDir root;
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 0));
    AppLogFile::setClockForTesting([now] { return now; });
    // Holding has to start before the first line is logged; install then supplies the folder those
    // lines were waiting for.
    AppLogFile::holdLinesUntilInstalled();
    qCWarning(lcLogFileTest) << "before the root";
    AppLogFile::install(root.path());
    qCWarning(lcLogFileTest) << "after the root";
    // Uninstalled before the file is read and while root still exists, as the temporary folder
    // goes away when the test returns.
    AppLogFile::uninstallForTesting();
    AppLogFile::setClockForTesting({});

    const QString text = readAll(AppLogFile::filePath(root.path(), now.date()));
    const qsizetype before = text.indexOf(QStringLiteral("before the root"));
    // indexOf gives -1 for missing text, and any found position is greater than -1, so without
    // this check the order check below would pass even if the held line were lost.
    EXPECT_GE(before, 0) << text.toStdString();
    EXPECT_GT(text.indexOf(QStringLiteral("after the root")), before);
}

} // namespace
