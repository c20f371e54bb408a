/*
 * Turns the raw figures of a deploy run into short localized texts for sizes, durations, start
 * times, upload and export progress, and retries. The functions keep no state: the caller passes
 * in the figures, the current time and, where wording differs, the language. Only the cancel text
 * takes the active language by itself. Templates are localized first and filled in afterwards, so
 * each translation can place its figures freely.
 */
#include "publish/deploy/deploy_progress_format.h"

#include <QDateTime>

namespace mirt::publish {

using platform::localized;

namespace {

constexpr int64_t kDeployKilobyte = 1024;
constexpr int64_t kDeployMegabyte = 1024 * 1024;
constexpr int64_t kDeployMinuteMs = 60'000;
constexpr int64_t kDeployHourMs = 3'600'000;
constexpr int64_t kDeployDayMs = 86'400'000;

} // namespace

QString deployCancelledText()
{
    return platform::localized("Deploy cancelled", "部署已取消");
}

QString formatDeployBytes(int64_t bytes)
{
    // Units are binary with one decimal: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1572864
    // gives "1.5 MB".
    if (bytes < kDeployKilobyte) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    if (bytes >= kDeployMegabyte) {
        return QStringLiteral("%1 MB").arg(double(bytes) / double(kDeployMegabyte), 0, 'f', 1);
    }
    return QStringLiteral("%1 KB").arg(double(bytes) / double(kDeployKilobyte), 0, 'f', 1);
}

QString formatDeployDurationHuman(std::optional<platform::LocalizationKind> language, int64_t ms)
{
    // Also catches zero and negative durations, so the divisions below work on at least one
    // second.
    if (ms < 1000) {
        return localized(language, QStringLiteral("Duration: less than 1 second"),
                         QStringLiteral("耗时：不足 1 秒"));
    }
    // Fractions are cut off, not rounded: 59999 ms is "59 sec".
    const int64_t seconds = ms / 1000;
    if (seconds < 60) {
        return localized(language, QStringLiteral("Duration: %1 sec"),
                         QStringLiteral("耗时：%1 秒"))
            .arg(seconds);
    }
    const int64_t minutes = ms / kDeployMinuteMs;
    if (minutes < 60) {
        // A zero remainder is left out: 125000 ms gives "2 min 5 sec", but 120000 ms gives just "2
        // min".
        const int64_t rest = seconds % 60;
        if (rest != 0) {
            return localized(language, QStringLiteral("Duration: %1 min %2 sec"),
                             QStringLiteral("耗时：%1 分 %2 秒"))
                .arg(minutes)
                .arg(rest);
        }
        return localized(language, QStringLiteral("Duration: %1 min"),
                         QStringLiteral("耗时：%1 分钟"))
            .arg(minutes);
    }
    // From one hour on the seconds are dropped: 3725000 ms gives "1 hr 2 min". Hours are the
    // largest unit, so 90000000 ms is "25 hr".
    const int64_t hours = ms / kDeployHourMs;
    const int64_t restMinutes = minutes % 60;
    if (restMinutes != 0) {
        return localized(language, QStringLiteral("Duration: %1 hr %2 min"),
                         QStringLiteral("耗时：%1 小时 %2 分"))
            .arg(hours)
            .arg(restMinutes);
    }
    return localized(language, QStringLiteral("Duration: %1 hr"), QStringLiteral("耗时：%1 小时"))
        .arg(hours);
}

QString formatDeployRelativeTime(std::optional<platform::LocalizationKind> language,
                                 int64_t nowMs, int64_t startedAtMs)
{
    const int64_t elapsed = nowMs - startedAtMs;
    // A start time later than nowMs gives a negative difference, which lands here too.
    if (elapsed < kDeployMinuteMs) {
        return localized(language, QStringLiteral("Just now"), QStringLiteral("刚刚"));
    }
    if (elapsed < kDeployHourMs) {
        return localized(language, QStringLiteral("%1 min ago"), QStringLiteral("%1 分钟前"))
            .arg(elapsed / kDeployMinuteMs);
    }
    if (elapsed < kDeployDayMs) {
        return localized(language, QStringLiteral("%1 hr ago"), QStringLiteral("%1 小时前"))
            .arg(elapsed / kDeployHourMs);
    }
    // From a full day on the text is the start itself in the machine's time zone, without a year.
    // Only hour and minute are padded, as in "3/7 09:05".
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::LocalTime);
    return QStringLiteral("%1/%2 %3:%4")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString formatDeployUploadFigures(std::optional<platform::LocalizationKind> language,
                                  int64_t bytesSent, int64_t totalBytes, int64_t percent)
{
    // Each figure picks its own unit, as in "512 B / 1.5 KB (33%)". The percentage is the caller's
    // and is not worked out from the two sizes.
    const QString figures = formatDeployBytes(bytesSent) + QStringLiteral(" / ") +
                            formatDeployBytes(totalBytes);
    // The second percent sign has no digit after it, so arg() leaves it in the text.
    return figures + localized(language, QStringLiteral(" (%1%)"), QStringLiteral("（%1%）"))
                         .arg(percent);
}

QString formatDeployExportCounts(std::optional<platform::LocalizationKind> language,
                                 int64_t downloaded, int64_t pending, int64_t discovered)
{
    // The three counts are shown as given; they are not checked against each other.
    return localized(language, QStringLiteral("Downloaded %1 · Pending %2 · Discovered %3"),
                     QStringLiteral("已下载 %1 · 待处理 %2 · 已发现 %3"))
        .arg(downloaded)
        .arg(pending)
        .arg(discovered);
}

QString formatDeployRetryNotice(std::optional<platform::LocalizationKind> language,
                                const QString& platformName, const DeployRetryNotice& notice)
{
    using core_bridge::DeployRetryReason;
    // An empty name is replaced by a general word, so the sentence still has a subject.
    const QString platform =
        platformName.isEmpty() ? localized(language, QStringLiteral("the platform"), QStringLiteral("平台"))
                               : platformName;
    QString text;
    switch (notice.reason) {
    case DeployRetryReason::noAnswer:
    case DeployRetryReason::answered:
        text = localized(language, QStringLiteral("No answer from %1, trying again (%2/%3)…"),
                         QStringLiteral("%1 没有响应，正在重试（%2/%3）…"));
        break;
    case DeployRetryReason::unreachable:
        text = localized(language, QStringLiteral("Could not reach %1, trying again (%2/%3)…"),
                         QStringLiteral("无法连接 %1，正在重试（%2/%3）…"));
        break;
    case DeployRetryReason::failed:
        // The detail is marker %4 although it stands before the attempt counts, so the same three
        // arg() calls fit both templates.
        text = notice.detail.isEmpty()
                   ? localized(language,
                               QStringLiteral("%1 answered with an error, trying again (%2/%3)…"),
                               QStringLiteral("%1 返回错误，正在重试（%2/%3）…"))
                   : localized(language,
                               QStringLiteral("%1 answered with an error (%4), trying again "
                                              "(%2/%3)…"),
                               QStringLiteral("%1 返回错误（%4），正在重试（%2/%3）…"));
        break;
    }
    // Each arg() fills the lowest marker left: name, attempt, then total.
    text = text.arg(platform).arg(notice.attempt).arg(notice.attempts);
    // Only the template with a detail still has a marker here. Filling it last keeps percent signs
    // inside the detail from being taken as markers. "Netlify", attempt 2 of 5 and detail "503"
    // give "Netlify answered with an error (503), trying again (2/5)…".
    return text.contains(QStringLiteral("%4")) ? text.arg(notice.detail) : text;
}

} // namespace mirt::publish
