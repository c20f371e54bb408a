// The deploy pages' texts and views: sizes, durations, relative times, upload figures, the
// view of every session phase and history status, and the step indicator's states.

#include "publish/deploy/deploy_progress_format.h"
#include "publish/deploy/deploy_progress_view.h"

#include <QDateTime>
#include <QTest>

using namespace mirt::publish;
using mirt::core_bridge::DeployLogEntry;
using mirt::platform::LocalizationKind;
using Language = std::optional<LocalizationKind>;
using Steps = std::array<DeployStepState, 4>;

// Test columns carry their values by metatype, so the custom types used in the tables below are
// declared first. The `Language` and `Steps` aliases matter here: the comma in
// `std::array<DeployStepState, 4>` would make the preprocessor see two macro arguments.
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(DeploySiteSession)
Q_DECLARE_METATYPE(DeployProgressView)
Q_DECLARE_METATYPE(DeployLogEntry)
Q_DECLARE_METATYPE(Steps)

namespace {

// The first flag means active, the second completed. `kBoth` is what a finished session shows on
// its steps: completed, yet still drawn as active.
constexpr DeployStepState kActive{true, false};
constexpr DeployStepState kDone{false, true};
constexpr DeployStepState kPending{false, false};
constexpr DeployStepState kBoth{true, true};

const Language kEn = LocalizationKind::En;
const Language kZh = LocalizationKind::ZhCn;

// Builds a past run as the history would list it. The platform and site are fixed because
// `entryViews` expects the same header, "Vercel · blog", for its whole table. An address left out
// is assigned as an empty string, so those rows also check that an empty address counts as no
// address.
DeployLogEntry historyEntry(const char* status, const char* url = "", const char* error = "",
                            int64_t distBytes = 0)
{
    DeployLogEntry entry;
    entry.platform = QStringLiteral("vercel");
    entry.remoteSiteName = QStringLiteral("blog");
    entry.status = QString::fromLatin1(status);
    entry.deployUrl = QString::fromLatin1(url);
    entry.errorMessage = QString::fromLatin1(error);
    entry.distBytes = distBytes;
    entry.durationMs = 4200;
    return entry;
}

// Builds a session in the middle of a run. The blanks around "docs" are deliberate: `liveHeaders`
// expects them trimmed away. `reExport` and `engaged` are the two flags that decide whether the
// export step counts as skipped, and with both left false it does.
DeploySiteSession runningAt(DeployRunPhase step, bool reExport = false, bool engaged = false)
{
    DeploySiteSession session;
    session.phase = DeploySessionPhase::running;
    session.runPhase = step;
    session.reExport = reExport;
    session.exportEngaged = engaged;
    session.platform = QStringLiteral("netlify");
    session.remoteSiteName = QStringLiteral(" docs ");
    return session;
}

} // namespace

// Qt Test pairs the slots by name: `bytes_data` fills a table, then `bytes` runs once per row and
// fetches the columns by their names. A column's name and type must therefore match in `addColumn`
// and `QFETCH`. The checks call the formatters and view factories directly, with no window and no
// running deploy.
class DeployProgressFormatTest : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of the two unit borders, 1024 and 1048576 bytes. Below the first
    // border the count is printed whole, from there on with one decimal.
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        // 1048575 / 1024 is 1023.999, which rounds to "1024.0 KB". The unit is chosen from the raw
        // byte count before rounding, so the text does not jump to "1.0 MB" one byte early.
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatDeployBytes(bytes), text);
    }

    // Durations are cut to whole seconds, and parts that are zero are left out: 60000 ms gives "1
    // min", not "1 min 0 sec".
    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        // 500 ms cuts down to zero seconds, which gets a wording of its own instead of "0 sec".
        QTest::newRow("half a second") << qint64(500) << "Duration: less than 1 second"
                                       << "耗时：不足 1 秒";
        // 59999 ms is 59.999 seconds. Rounding would give 60 and spill into the next unit, cutting
        // keeps 59.
        QTest::newRow("just below a minute") << qint64(59999) << "Duration: 59 sec" << "耗时：59 秒";
        QTest::newRow("a minute") << qint64(60000) << "Duration: 1 min" << "耗时：1 分钟";
        // The Chinese minute word depends on what follows: a lone minute is "1 分钟", but with
        // seconds after it the short form "1 分" is used. The hour row below follows the same
        // pattern.
        QTest::newRow("a minute and a second") << qint64(61000) << "Duration: 1 min 1 sec"
                                               << "耗时：1 分 1 秒";
        QTest::newRow("an hour") << qint64(3600000) << "Duration: 1 hr" << "耗时：1 小时";
        QTest::newRow("an hour and a minute") << qint64(3660000) << "Duration: 1 hr 1 min"
                                              << "耗时：1 小时 1 分";
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(formatDeployDurationHuman(kEn, ms), english);
        // With no language chosen the text falls back to English.
        QCOMPARE(formatDeployDurationHuman(std::nullopt, ms), english);
        QCOMPARE(formatDeployDurationHuman(kZh, ms), chinese);
    }

    void relativeTimes_data()
    {
        // The start is built in local time because the last row prints a local date and time. A
        // fixed UTC instant would make "3/7 09:05" depend on the time zone of the machine running
        // the test.
        const qint64 started =
            QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime).toMSecsSinceEpoch();
        QTest::addColumn<qint64>("started");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("59 seconds ago") << started << started + 59'000 << "Just now" << "刚刚";
        // A start one hour ahead of now, as after a clock change, gives a negative age. It reads
        // as "Just now" rather than as a negative number of minutes.
        QTest::newRow("in the future") << started << started - 3'600'000 << "Just now" << "刚刚";
        QTest::newRow("5 minutes ago") << started << started + 300'000 << "5 min ago"
                                       << "5 分钟前";
        // 61 minutes is cut to one whole hour, and the odd minute is dropped.
        QTest::newRow("61 minutes ago") << started << started + 61 * 60'000 << "1 hr ago"
                                        << "1 小时前";
        // At 48 hours the text changes from an age to the start's own date. Month and day carry no
        // leading zero while the hour does, and both languages share the form.
        QTest::newRow("two days ago: the local date")
            << started << started + 2 * 86'400'000 << "3/7 09:05" << "3/7 09:05";
    }
    void relativeTimes()
    {
        QFETCH(qint64, started);
        QFETCH(qint64, now);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // The formatter takes now before the start, the reverse of the column order. Swapped
        // arguments would turn past times into future ones, and those read as "Just now".
        QCOMPARE(formatDeployRelativeTime(kEn, now, started), english);
        QCOMPARE(formatDeployRelativeTime(kZh, now, started), chinese);
    }

    void uploadAndExportFigures()
    {
        // 512 * 1024 bytes is 512.0 KB and 2 * 1048576 is 2.0 MB, so the two figures pick their
        // units separately. The percentage is passed in beside them. The Chinese text differs in
        // its full-width brackets with no space before them.
        QCOMPARE(formatDeployUploadFigures(kEn, 512 * 1024, 2 * 1048576, 25),
                 QStringLiteral("512.0 KB / 2.0 MB (25%)"));
        QCOMPARE(formatDeployUploadFigures(kZh, 512 * 1024, 2 * 1048576, 25),
                 QStringLiteral("512.0 KB / 2.0 MB（25%）"));
        // Three different numbers are used so that swapped counts would show up in the text.
        QCOMPARE(formatDeployExportCounts(kEn, 3, 2, 5),
                 QStringLiteral("Downloaded 3 · Pending 2 · Discovered 5"));
        QCOMPARE(formatDeployExportCounts(kZh, 3, 2, 5),
                 QStringLiteral("已下载 3 · 待处理 2 · 已发现 5"));
    }

    // The four step states stand in the order export, prepare, upload, deploy. The kind travels as
    // an `int`, which needs no metatype declaration and prints as a number when a comparison
    // fails.
    void sessionViews_data()
    {
        QTest::addColumn<DeploySiteSession>("session");
        QTest::addColumn<int>("kind");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("exportSkipped");

        // An idle session gives the same steps as the next row, but its export is not reported as
        // skipped. The last column is what tells the two apart.
        QTest::newRow("idle reads as preparing") << DeploySiteSession::idle()
                                                 << int(DeployProgressKind::running)
                                                 << Steps{kDone, kActive, kPending, kPending}
                                                 << false;
        QTest::newRow("export skipped: Export completed, Prepare active")
            << runningAt(DeployRunPhase::preparing) << int(DeployProgressKind::running)
            << Steps{kDone, kActive, kPending, kPending} << true;
        QTest::newRow("re-export: Export active")
            << runningAt(DeployRunPhase::exporting, true) << int(DeployProgressKind::running)
            << Steps{kActive, kPending, kPending, kPending} << false;
        // `reExport` is false here, yet an export already engaged is enough to keep the step
        // active and not skipped.
        QTest::newRow("export engaged by the core: not skipped")
            << runningAt(DeployRunPhase::exporting, false, true)
            << int(DeployProgressKind::running) << Steps{kActive, kPending, kPending, kPending}
            << false;
        // `reExport` stays set after the export has finished, so the completed export step is
        // still not called skipped.
        QTest::newRow("deploying: the three before completed")
            << runningAt(DeployRunPhase::deploying, true) << int(DeployProgressKind::running)
            << Steps{kDone, kDone, kDone, kActive} << false;
        // A finished session has neither export flag set, as in the skipped row above, but reports
        // no skipped export: the run must still be going for that.
        DeploySiteSession done;
        done.phase = DeploySessionPhase::done;
        done.deployUrl = QStringLiteral("https://docs.example");
        QTest::newRow("done: all four") << done << int(DeployProgressKind::done)
                                        << Steps{kBoth, kBoth, kBoth, kBoth} << false;
        // The run phase is still `uploading` when the session turns to `error`. The expected steps
        // are all pending, which shows that the session phase wins over the run phase left behind.
        DeploySiteSession error = runningAt(DeployRunPhase::uploading);
        error.phase = DeploySessionPhase::error;
        error.errorMessage = QStringLiteral("quota");
        QTest::newRow("error: none") << error << int(DeployProgressKind::error)
                                     << Steps{kPending, kPending, kPending, kPending} << false;
    }
    void sessionViews()
    {
        QFETCH(DeploySiteSession, session);
        QFETCH(int, kind);
        QFETCH(Steps, steps);
        QFETCH(bool, exportSkipped);
        const DeployProgressView view = DeployProgressView::fromSession(session, kEn);
        QCOMPARE(int(view.kind), kind);
        QCOMPARE(view.stepStates(), steps);
        QCOMPARE(view.exportSkipped, exportSkipped);
        QCOMPARE(view.showAddressActions, session.phase == DeploySessionPhase::done);
        // Reads as an implication: if the session failed, the view must hold no step. For the
        // other phases the check passes without saying anything about the step.
        QVERIFY(session.phase != DeploySessionPhase::error || !view.step);
        QCOMPARE(view.errorMessage, session.errorMessage);
    }

    // The table crosses the three retry reasons with both languages. The attempt figures are set
    // in `retryNotices`, so the texts here must keep its 2 and 4.
    void retryNotices_data()
    {
        using mirt::core_bridge::DeployRetryReason;
        QTest::addColumn<Language>("language");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("no answer") << kEn << int(DeployRetryReason::noAnswer) << QString()
                                   << QStringLiteral("No answer from Netlify, trying again (2/4)…");
        QTest::newRow("no answer, Chinese")
            << kZh << int(DeployRetryReason::noAnswer) << QString()
            << QStringLiteral("Netlify 没有响应，正在重试（2/4）…");
        QTest::newRow("unreachable") << kEn << int(DeployRetryReason::unreachable) << QString()
                                     << QStringLiteral("Could not reach Netlify, trying again (2/4)…");
        QTest::newRow("unreachable, Chinese")
            << kZh << int(DeployRetryReason::unreachable) << QString()
            << QStringLiteral("无法连接 Netlify，正在重试（2/4）…");
        // Of the three reasons this is the one that works the detail into the sentence, in
        // brackets. The other rows pass an empty detail.
        QTest::newRow("an error answer")
            << kEn << int(DeployRetryReason::failed) << QStringLiteral("HTTP 503")
            << QStringLiteral("Netlify answered with an error (HTTP 503), trying again (2/4)…");
        QTest::newRow("an error answer, Chinese")
            << kZh << int(DeployRetryReason::failed) << QStringLiteral("HTTP 503")
            << QStringLiteral("Netlify 返回错误（HTTP 503），正在重试（2/4）…");
    }
    // Takes one session through three states: running without a notice, running with one, and
    // failed with the notice still in place.
    void retryNotices()
    {
        QFETCH(Language, language);
        QFETCH(int, reason);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        DeploySiteSession session = runningAt(DeployRunPhase::uploading);
        // Without a notice the text is unset, not empty, so a caller can tell from the optional
        // alone whether there is a line to show.
        QCOMPARE(DeployProgressView::fromSession(session, language).retryText, std::nullopt);
        // The reason came through the table as an `int` and is turned back into the enum. 2 and 4
        // end up as "(2/4)", and "Netlify" comes from the platform set by `runningAt`.
        session.retry = DeployRetryNotice{mirt::core_bridge::DeployRetryReason(reason), 2, 4, detail};
        QCOMPARE(DeployProgressView::fromSession(session, language).retryText, text);
        // A run that ended says nothing about retries.
        session.phase = DeploySessionPhase::error;
        // `session.retry` still holds the notice here, so it is the phase that hides it.
        QCOMPARE(DeployProgressView::fromSession(session, language).retryText, std::nullopt);
    }

    // Strips one session down step by step to walk the header's fallbacks: platform and site, then
    // platform alone, then a general title in the chosen language.
    void liveHeaders()
    {
        DeploySiteSession session = runningAt(DeployRunPhase::preparing);
        QCOMPARE(DeployProgressView::fromSession(session, kEn).header,
                 QStringLiteral("Netlify · docs"));
        // A site name of blanks trims to nothing, and the " · " separator must go with it.
        session.remoteSiteName = QStringLiteral("  ");
        QCOMPARE(DeployProgressView::fromSession(session, kEn).header, QStringLiteral("Netlify"));
        session.platform.reset();
        QCOMPARE(DeployProgressView::fromSession(session, kEn).header,
                 QStringLiteral("Deploy progress"));
        QCOMPARE(DeployProgressView::fromSession(session, kZh).header, QStringLiteral("部署进度"));
    }

    void entryViews_data()
    {
        QTest::addColumn<DeployLogEntry>("entry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<DeployRunPhase>>("step");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<bool>("addressActions");
        // A typed empty optional, because a value streamed into a row must have exactly the
        // column's type. A bare `std::nullopt` would not match, and the same goes for the
        // `qint64(0)` casts.
        const auto none = std::optional<DeployRunPhase>();
        // The size of 2048 bytes does not turn into a percentage here: a finished entry keeps 0.
        QTest::newRow("success with an address")
            << historyEntry("success", "https://blog.example", "", 2048)
            << int(DeployProgressKind::done) << none << qint64(0) << true;
        QTest::newRow("success without an address: no actions")
            << historyEntry("success") << int(DeployProgressKind::done) << none << qint64(0)
            << false;
        QTest::newRow("interrupted") << historyEntry("interrupted")
                                     << int(DeployProgressKind::interrupted) << none << qint64(0)
                                     << false;
        QTest::newRow("cancelled by the user") << historyEntry("cancelled")
                                               << int(DeployProgressKind::cancelled) << none
                                               << qint64(0) << false;
        QTest::newRow("failed") << historyEntry("failed", "", "quota")
                                << int(DeployProgressKind::error) << none << qint64(0) << false;
        // An entry records no upload progress, just the total size. With 4096 bytes known, the
        // uploading view reports 100, and the next row shows 0 when there is no size.
        QTest::newRow("uploading with a size: 100 %")
            << historyEntry("uploading", "", "", 4096) << int(DeployProgressKind::running)
            << std::optional(DeployRunPhase::uploading) << qint64(100) << false;
        QTest::newRow("uploading without a size: 0 %")
            << historyEntry("uploading") << int(DeployProgressKind::running)
            << std::optional(DeployRunPhase::uploading) << qint64(0) << false;
        // Same size as the uploading row, but the percentage stays 0, so it belongs to the upload
        // step alone.
        QTest::newRow("deploying") << historyEntry("deploying", "", "", 4096)
                                   << int(DeployProgressKind::running)
                                   << std::optional(DeployRunPhase::deploying) << qint64(0)
                                   << false;
        // A status this code does not know is shown as a run in its preparing step, not as an
        // error, so an entry written by another version still gets a view.
        QTest::newRow("an unknown status reads as preparing")
            << historyEntry("queued-by-a-newer-core") << int(DeployProgressKind::running)
            << std::optional(DeployRunPhase::preparing) << qint64(0) << false;
    }
    void entryViews()
    {
        QFETCH(DeployLogEntry, entry);
        QFETCH(int, kind);
        QFETCH(std::optional<DeployRunPhase>, step);
        QFETCH(qint64, percent);
        QFETCH(bool, addressActions);
        const DeployProgressView view = DeployProgressView::fromEntry(entry, kEn);
        QCOMPARE(view.header, QStringLiteral("Vercel · blog"));
        QCOMPARE(int(view.kind), kind);
        QCOMPARE(view.step, step);
        QCOMPARE(view.percent, percent);
        QCOMPARE(view.showAddressActions, addressActions);
        // The address is present in the view exactly when its actions are offered, which also
        // covers the success row whose address is empty.
        QCOMPARE(view.deployUrl.has_value(), addressActions);
        // A past run never offers its export log: the entry does not carry it.
        QVERIFY(!view.exportLogPath);
        // The total is compared for running entries alone: 4096 for the rows with a size, 0 for
        // the others.
        if (view.kind == DeployProgressKind::running) {
            QCOMPARE(view.totalBytes, entry.distBytes);
        }
    }
};

// Starts the tests with a core application and no GUI, which is enough because no widget is
// created. The `.moc` include below is needed since the `Q_OBJECT` class is defined in this source
// file.
QTEST_GUILESS_MAIN(DeployProgressFormatTest)
#include "deploy_progress_format_test.moc"
