/*
 * Fetches and parses the release manifest, with a once-a-day shortcut for cold starts. fetch first
 * tries the kept release, then builds the address, sends the request and parses the body. The day
 * is stored only after a successful parse, so a failed attempt never holds back the next cold
 * start.
 */
#include "update/latest_meta_fetcher.h"

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/logging.h"
#include "platform/preferences_store.h"
#include "update/update_reminder_prefs.h"

MIRT_LOGGING_CATEGORY(lcMetaFetch, "mirt.update.fetch")

namespace mirt::update {

LatestMetaFetcher::LatestMetaFetcher(platform::HttpClient& http, const platform::Clock& clock,
                                     OtaArtifactResolver::Processor processor)
    : m_http(http), m_clock(clock), m_processor(processor)
{
}

QString LatestMetaFetcher::manifestAddress(const QString& baseUrl)
{
    // Trimmed first, since a trailing space would hide the slashes from the loop: "host/base// "
    // becomes "host/base", and a lone "/" ends up empty and yields no address.
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.isEmpty()) {
        return {};
    }
    return base + QStringLiteral("/app-pkgs/") + QLatin1String(kPlatformName) +
           QStringLiteral("/latest.json");
}

// The address and the kept release are taken by value because the coroutine outlives the call that
// starts it; the preferences are a reference and must stay alive until it finishes.
QCoro::Task<std::optional<LatestRelease>>
LatestMetaFetcher::fetch(QString baseUrl, platform::PreferencesStore& preferences,
                         std::optional<LatestRelease> kept, AppUpdateTrigger trigger)
{
    // Read before the request, so a fetch that runs past midnight records the day it began and the
    // next cold start asks again.
    const QString today = UpdateReminderPrefs::calendarDay(m_clock);
    // The stored day alone is not enough: without a kept release there is nothing to return, so
    // the server is asked even on the same day.
    if (trigger == AppUpdateTrigger::coldStart && kept &&
        preferences.getString(QLatin1String(kLastCheckDayKey)) == today) {
        co_return kept;
    }
    const QString address = manifestAddress(baseUrl);
    if (address.isEmpty()) {
        qCWarning(lcMetaFetch) << "No update address configured, cannot fetch latest.json";
        co_return std::nullopt;
    }
    platform::HttpRequest request;
    request.url = QUrl(address);
    request.headerTimeout = std::chrono::seconds(20);
    request.bodyTimeout = std::chrono::seconds(30);
    request.totalTimeout = kTotalTimeout;
    request.maxBodyBytes = kMaxManifestBytes;
    const platform::HttpResponse response = co_await m_http.send(std::move(request));
    // Anything outside 200 to 299 is a failure, and the kept release is not used as a fallback.
    if (!response.ok() || response.status < 200 || response.status >= 300) {
        qCWarning(lcMetaFetch) << "拉取 latest.json 失败:" << address << response.error
                               << response.status << response.errorMessage;
        co_return std::nullopt;
    }
    if (response.body.isEmpty()) {
        qCWarning(lcMetaFetch) << "latest.json 响应体为空:" << address;
        co_return std::nullopt;
    }
    std::optional<LatestRelease> release;
    try {
        const auto document = nlohmann::json::parse(response.body.constData(),
                                                    response.body.constData() +
                                                        response.body.size());
        release = LatestRelease::fromJson(document, m_processor);
    } catch (const std::exception& error) {
        qCWarning(lcMetaFetch) << "latest.json cannot be parsed:" << address << error.what();
        co_return std::nullopt;
    }
    // A manual check leaves the day alone, so it does not spare the next cold start its own
    // request.
    if (trigger == AppUpdateTrigger::coldStart) {
        try {
            preferences.setString(QLatin1String(kLastCheckDayKey), today);
        } catch (const std::exception& error) {
            // The release is still good when the day cannot be stored, so the failure is only
            // logged.
            qCWarning(lcMetaFetch) << "Recording the check date failed:" << error.what();
        }
    }
    co_return release;
}

} // namespace mirt::update
