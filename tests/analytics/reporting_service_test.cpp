/*
 * Runs the whole reporting service against fake storage, clock and network, and once against a
 * real loopback server. The fixture owns the state that outlasts a service: preferences, secure
 * store, consent, queue directory and HTTP client. A test therefore simulates an application
 * restart by destroying one service and starting another. Assertions look at the requests that
 * reached the client, at what was stored, and at which service is the global instance.
 */
#include "analytics/analytics_consent.h"
#include "analytics/pending_init_library_failure.h"
#include "analytics/persisted_queue.h"
#include "analytics/reporting_analytics_service.h"
#include "analytics_test_support.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "platform/network_http_client.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirt::analytics;
using namespace mirt::platform;
using mirt::testing::LoopbackCollector;
using mirt::testing::runTask;
using namespace std::chrono_literals;

namespace {

QJsonObject payloadOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("payload")).toObject();
}

class ReportingServiceTest : public ::testing::Test {
protected:
    ReportingServiceTest()
    {
        // Pending library failures are process-wide state, so they are cleared before and after
        // each test; a leftover would add an event to another test's start.
        PendingInitLibraryFailure::resetForTesting();
        m_http->setHandler([this](const HttpRequest&) {
            HttpResponse response;
            // The status is read at each request, so a test switches between failure and success
            // by assigning m_status, even while a service is running.
            response.status = m_status;
            return response;
        });
    }
    ~ReportingServiceTest() override { PendingInitLibraryFailure::resetForTesting(); }

    // The environment points into the fixture's members, so a service built from it must be
    // destroyed before the fixture is.
    AnalyticsEnvironment environment(QString endpoint = QStringLiteral("https://collector.test"))
    {
        AnalyticsEnvironment env;
        env.preferences = &m_preferences;
        env.secureStore = &m_secureStore;
        env.clock = &m_clock;
        env.consent = &m_consent;
        // Each service gets the same fake client, so the request list carries on across a restart
        // until a test clears it.
        env.makeHttpClient = [this] { return m_http; };
        env.queueDirectory = m_dir.path();
        env.endpoint = std::move(endpoint);
        env.websiteId = QStringLiteral("site-1");
        env.hostName = QStringLiteral("mirt.test");
        env.appVersion = QStringLiteral("1.2.3");
        env.deviceInfo = [] { return DeviceInfoData{"en_US", "800x600"}; };
        return env;
    }

    // On return the start-up events have already been sent, which is why most tests clear the
    // requests before their own checks.
    std::unique_ptr<ReportingAnalyticsService> startedService()
    {
        m_consent.grant();
        auto service = std::make_unique<ReportingAnalyticsService>(environment());
        // A non-fatal check, because the fatal gtest macros need a function returning void.
        EXPECT_TRUE(runTask(service->start()));
        return service;
    }

    [[nodiscard]] QStringList sentNames() const
    {
        QStringList names;
        for (const HttpRequest& request : m_http->requests()) {
            // Page views have no name and would show up as empty strings here.
            names.append(payloadOf(request.body).value(QStringLiteral("name")).toString());
        }
        return names;
    }

    [[nodiscard]] bool queueFileExists() const
    {
        return QFile::exists(QDir(m_dir.path()).filePath(PersistedQueue::kFileName));
    }

    QTemporaryDir m_dir;
    InMemoryPreferencesStore m_preferences;
    InMemorySecureStore m_secureStore;
    FakeClock m_clock{1'700'000'000'000};
    AnalyticsConsent m_consent;
    std::shared_ptr<FakeHttpClient> m_http = std::make_shared<FakeHttpClient>();
    int m_status = 200;
};

TEST_F(ReportingServiceTest, NothingLeavesBeforeConsentThenEverythingArrivesInOrder)
{
    // A real server and client are used so that "nothing leaves" is observed at the socket and not
    // just at a fake.
    LoopbackCollector collector;
    AnalyticsEnvironment env = environment(collector.endpoint());
    env.makeHttpClient = [] { return std::make_shared<NetworkHttpClient>(); };
    ReportingAnalyticsService service(std::move(env));
    service.trackEvent(QStringLiteral("early"));
    // The coroutine runs at once up to its wait for consent; the task is kept and finished after
    // the grant below.
    QCoro::Task<bool> start = service.start();
    service.trackPageView(QStringLiteral("/"), QStringLiteral("home"));
    service.trackFailure(QStringLiteral("note_load_fail"), {}, nullptr, QStringLiteral("x"));
    // Goes through the global instance on purpose: the call must land in this same service even
    // before it is running.
    AnalyticsService::instance().trackFailureThrottled(
        {{QStringLiteral("reason"), QStringLiteral("null_ptr")}});

    // Runs the event loop for the full 300 ms, giving a premature request time to arrive.
    EXPECT_FALSE(collector.waitForBodies(1, 300));
    // The four are "early", the page view, the load failure and the throttled failure. They are
    // held in memory only, as the file and preference checks below confirm.
    EXPECT_EQ(service.waitingCount(), 4);
    EXPECT_FALSE(queueFileExists());
    EXPECT_EQ(m_preferences.size(), 0);
    EXPECT_EQ(m_secureStore.size(), 0);

    m_consent.grant();
    EXPECT_TRUE(runTask(std::move(start)));
    // Six bodies are the four waiting ones plus "first_open" and "app_launch", which go ahead of
    // them although "early" was tracked first.
    ASSERT_TRUE(collector.waitForBodies(6));
    EXPECT_EQ(collector.names(), (QStringList{"first_open", "app_launch", "early", "/",
                                              "note_load_fail", "md_highlight_fail"}));
    EXPECT_EQ(service.state(), ReportingAnalyticsService::State::running);
}

TEST_F(ReportingServiceTest, ADeclinedConsentSendsAndStoresNothing)
{
    ReportingAnalyticsService service(environment());
    service.trackEvent(QStringLiteral("early"));
    QCoro::Task<bool> start = service.start();
    m_consent.decline();
    EXPECT_FALSE(runTask(std::move(start)));
    // Calls after the refusal must be accepted and dropped, including flush and dispose, so
    // callers need no check of their own.
    service.trackEvent(QStringLiteral("late"));
    service.trackFailureThrottled({{QStringLiteral("reason"), QStringLiteral("ffi")}});
    service.flush();
    service.dispose();
    EXPECT_EQ(service.state(), ReportingAnalyticsService::State::silent);
    // A declined service also steps down as the global instance.
    EXPECT_NE(&AnalyticsService::instance(), &service);
    EXPECT_TRUE(m_http->requests().isEmpty());
    EXPECT_FALSE(queueFileExists());
    EXPECT_EQ(m_preferences.size(), 0);
}

TEST_F(ReportingServiceTest, WithoutACollectorNothingWaitsAndNothingIsSent)
{
    m_consent.grant();
    // A blank endpoint counts as none, the same as an empty one.
    for (const QString& endpoint : {QString(), QStringLiteral("  ")}) {
        ReportingAnalyticsService service(environment(endpoint));
        EXPECT_EQ(service.state(), ReportingAnalyticsService::State::silent);
        service.trackEvent(QStringLiteral("e"));
        // The service is silent from construction, so events are dropped at once and cannot pile
        // up waiting for a start that will not succeed.
        EXPECT_EQ(service.waitingCount(), 0);
        EXPECT_FALSE(runTask(service.start()));
        service.trackAppLaunch();
        service.dispose();
    }
    EXPECT_TRUE(m_http->requests().isEmpty());
    EXPECT_FALSE(queueFileExists());
}

TEST_F(ReportingServiceTest, TheCoreFailureIsReportedBeforeAppLaunchOnce)
{
    // The failure is seeded before the service exists, as happens when the library fails to load
    // early in start-up. Its text has a folder in it, so the stored message must come out as
    // "cannot load lib.so: gone".
    PendingInitLibraryFailure::seed(
        std::make_exception_ptr(std::runtime_error("cannot load /home/ann/lib.so: gone")), {});
    auto service = startedService();
    // The failure sits between the first-open and launch events, so the indexes 1 and 2 below
    // depend on this order.
    EXPECT_EQ(sentNames(), (QStringList{"first_open", "init_library_fail", "app_launch"}));
    const QJsonObject failure = payloadOf(m_http->requests()[1].body);
    EXPECT_EQ(failure.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"error_kind", "std::runtime_error"},
                           {"message", "cannot load lib.so: gone"}}));
    const QJsonObject launch = payloadOf(m_http->requests()[2].body);
    EXPECT_EQ(launch.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"platform", "linux"}, {"app_version", "1.2.3"}}));
    EXPECT_EQ(&AnalyticsService::instance(), service.get());

    // A service that goes leaves the silent one in its place.
    service.reset();
    EXPECT_EQ(dynamic_cast<ReportingAnalyticsService*>(&AnalyticsService::instance()), nullptr);
    m_http->clearRequests();
    auto again = startedService();
    // The second start sees the same preferences, so it is no longer a first opening, and the
    // library failure is not reported a second time.
    EXPECT_EQ(sentNames(), QStringList{"app_launch"});
}

TEST_F(ReportingServiceTest, FailureDataCarriesOnlyWhatWasGiven)
{
    auto service = startedService();
    m_http->clearRequests();
    // With an empty message the exception's own text "x" is not used in its place; only the kind
    // is sent.
    service->trackFailure(QStringLiteral("a_fail"), {},
                          std::make_exception_ptr(std::logic_error("x")), QString());
    service->trackFailure(QStringLiteral("b_fail"), {}, nullptr, QString());
    service->trackFailure(QStringLiteral("c_fail"),
                          {{QStringLiteral("stage"), QStringLiteral("convert")}}, nullptr,
                          QStringLiteral("noteId: 9 broke"));
    ASSERT_EQ(m_http->requests().size(), 3);
    EXPECT_EQ(payloadOf(m_http->requests()[0].body).value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"error_kind", "std::logic_error"}}));
    // With neither properties, exception nor message the "data" key is left out altogether, not
    // sent as an empty object.
    EXPECT_FALSE(payloadOf(m_http->requests()[1].body).contains(QStringLiteral("data")));
    // The given message passes through the sanitizer, so "noteId: 9" leaves as
    // "noteId=<redacted>".
    EXPECT_EQ(payloadOf(m_http->requests()[2].body).value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"stage", "convert"}, {"message", "noteId=<redacted> broke"}}));
}

TEST_F(ReportingServiceTest, PropertiesCarryFileNamesNotFolders)
{
    auto service = startedService();
    m_http->clearRequests();
    // Path stripping reaches into list values, element by element, and leaves the number 2
    // untouched.
    service->trackEvent(QStringLiteral("export_fail"),
                        {{QStringLiteral("file"), QStringLiteral("/opt/ann/out/x.zip")},
                         {QStringLiteral("tried"),
                          QStringList{QStringLiteral("C:\\Users\\ann\\a.md"),
                                      QStringLiteral("file:///srv/b.md")}},
                         {QStringLiteral("count"), 2}});
    // The throttled route must clean both its properties and its message in the same way.
    service->trackFailureThrottled({{QStringLiteral("where"), QStringLiteral("/srv/ann/c.md")}},
                                   QStringLiteral("at /srv/ann/c.md: bad"));
    ASSERT_EQ(m_http->requests().size(), 2);
    EXPECT_EQ(payloadOf(m_http->requests()[0].body).value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"file", "x.zip"}, {"tried", QJsonArray{"a.md", "b.md"}}, {"count", 2}}));
    EXPECT_EQ(payloadOf(m_http->requests()[1].body).value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"where", "c.md"}, {"message", "at c.md: bad"}}));
}

TEST_F(ReportingServiceTest, TheHighlightFailureIsThrottledByDeliveryAcrossARestart)
{
    const QString key = QStringLiteral("analytics_last_md_highlight_fail_at");
    const QVariantMap data{{QStringLiteral("reason"), QStringLiteral("ffi")}};
    auto service = startedService();
    m_http->clearRequests();

    // Queued, not delivered: not marked, so the next one goes too.
    m_status = 503;
    service->trackFailureThrottled(data, QStringLiteral("/home/ann/a.md: bad"));
    // One attempt was made and refused, and the event stays queued; no time is stored because only
    // delivery starts the throttle.
    EXPECT_EQ(m_http->requests().size(), 1);
    EXPECT_FALSE(m_preferences.contains(key));
    const QJsonObject payload = payloadOf(m_http->requests()[0].body);
    EXPECT_EQ(payload.value(QStringLiteral("name")).toString(),
              QStringLiteral("md_highlight_fail"));
    EXPECT_EQ(payload.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{"reason", "ffi"}, {"message", "a.md: bad"}}));

    m_status = 200;
    m_http->clearRequests();
    // Still allowed, as the refused attempt left no mark. This one is delivered and stores the
    // current clock time.
    service->trackFailureThrottled(data);
    EXPECT_EQ(m_preferences.getInt(key), m_clock.currentMSecsSinceEpoch());
    // The earlier queued event is sent along with this one, so the count is taken as a baseline
    // instead of being fixed at 1.
    const int afterDelivery = int(m_http->requests().size()); // the queued one follows it
    service->trackFailureThrottled(data);
    EXPECT_EQ(m_http->requests().size(), afterDelivery);

    // A new process: the stored time still holds it back for the rest of the hour.
    service.reset();
    auto restarted = std::make_unique<ReportingAnalyticsService>(environment());
    EXPECT_TRUE(runTask(restarted->start()));
    // Removes the start-up events, so that the empty list below speaks only for the throttled
    // call.
    m_http->clearRequests();
    m_clock.advance(59min);
    restarted->trackFailureThrottled(data);
    EXPECT_TRUE(m_http->requests().isEmpty());
    // The clock stood still during the restart, so this completes exactly 60 minutes since the
    // stored time and the event may go again.
    m_clock.advance(1min);
    restarted->trackFailureThrottled(data);
    EXPECT_EQ(sentNames(), QStringList{"md_highlight_fail"});
}

TEST_F(ReportingServiceTest, BrokenPreferencesNeverRaise)
{
    auto service = startedService();
    m_http->clearRequests();
    m_preferences.setFailing(true);
    EXPECT_NO_THROW(
        service->trackFailureThrottled({{QStringLiteral("reason"), QStringLiteral("ffi")}}));
    // When the last sending time cannot be read, the throttled event is dropped rather than sent
    // unchecked.
    EXPECT_TRUE(m_http->requests().isEmpty());
    // Ordinary events do not depend on the preferences, so they still go out while the store is
    // failing.
    service->trackEvent(QStringLiteral("still_sent"));
    EXPECT_EQ(sentNames(), QStringList{"still_sent"});

    // A start that cannot keep a user id ends silent.
    ReportingAnalyticsService failing(environment());
    EXPECT_FALSE(runTask(failing.start()));
    EXPECT_EQ(failing.state(), ReportingAnalyticsService::State::silent);
    // Tracking on a service whose start failed must stay harmless to the caller.
    EXPECT_NO_THROW(failing.trackEvent(QStringLiteral("e")));
}

TEST_F(ReportingServiceTest, DisposeSendsWhatWaitsAndThenNothing)
{
    auto service = startedService();
    // The refused attempt leaves the event in the queue. Clearing the requests below removes that
    // attempt, so the "offline" seen after dispose() is the second sending.
    m_status = 500;
    service->trackEvent(QStringLiteral("offline"));
    m_status = 200;
    m_http->clearRequests();
    service->dispose();
    EXPECT_EQ(sentNames(), QStringList{"offline"});
    service->trackEvent(QStringLiteral("after"));
    service->flush();
    // The list is unchanged: after dispose() neither a new event nor a flush reaches the client.
    EXPECT_EQ(sentNames(), QStringList{"offline"});
}

} // namespace
