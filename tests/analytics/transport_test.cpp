/*
 * Exercises the Umami analytics pipeline against fake HTTP clients, a fake clock and a queue
 * database in a temporary folder. The collector builds a JSON envelope and the transport posts it;
 * an undelivered event becomes a row in the persisted queue, which a later delivery or a flush
 * posts again. The fixture wires these objects together and can rebuild them over the same
 * database, which is how a restart is played. Since a delivery also empties the queue, the order
 * in which a test switches the fake answer decides the request counts it expects.
 */
#include "analytics/analytics_http_client.h"
#include "analytics/persisted_queue.h"
#include "analytics/tracking_collector.h"
#include "analytics/umami_analytics.h"
#include "analytics_test_support.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::analytics;
using namespace mirt::platform;
using mirt::testing::GatedHttpClient;
using mirt::testing::LogCapture;
using mirt::testing::runTask;
using namespace std::chrono_literals;

namespace {

UmamiConfig testConfig()
{
    UmamiConfig config;
    config.websiteId = QStringLiteral("site-1");
    config.endpoint = QStringLiteral("https://collector.test/");
    config.hostName = QStringLiteral("mirt.test");
    config.userId = QStringLiteral("user-1");
    return config;
}

// Gives an empty string when the body is not JSON or has no name, because Qt's JSON lookups fall
// through to empty values. A page view therefore yields an empty name too.
QString nameOf(const HttpRequest& request)
{
    const QJsonObject payload =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("payload")).toObject();
    return payload.value(QStringLiteral("name")).toString();
}

// The constructor body runs after the member initialisers, so the folder, clock and fake client
// already exist when connect() uses them. Members are destroyed in reverse order, which puts the
// folder last.
class TransportTest : public ::testing::Test {
protected:
    TransportTest() { connect(m_http); }

    // Replaces transport, queue and collector but leaves m_http alone: a test that passes some
    // other client gets no effect from answer(). The database path stays the same, so rows written
    // before the call are found by the new queue.
    void connect(std::shared_ptr<HttpClient> client)
    {
        m_transport = std::make_shared<AnalyticsHttpClient>(std::move(client), 5s,
                                                            QStringLiteral("test-agent"));
        m_queue =
            std::make_shared<PersistedQueue>(m_dir.filePath(PersistedQueue::kFileName), m_clock);
        m_collector = std::make_shared<TrackingCollector>(
            testConfig(), m_transport, m_queue, DeviceInfoData{"en_US", "1920x1080"}, m_clock);
    }

    // Sets the reply for all requests from here on, until the next call. The handler captures by
    // value because it runs long after these parameters are gone. An empty token adds no cache
    // header at all.
    void answer(int status, QByteArray body = "{}", QByteArray cacheToken = {})
    {
        m_http->setHandler([=](const HttpRequest&) {
            HttpResponse response;
            response.status = status;
            response.body = body;
            if (!cacheToken.isEmpty()) {
                response.headers.append({"X-Umami-Cache", cacheToken});
            }
            return response;
        });
    }

    QTemporaryDir m_dir;
    FakeClock m_clock{1'700'000'000'000};
    std::shared_ptr<FakeHttpClient> m_http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<AnalyticsHttpClient> m_transport;
    std::shared_ptr<PersistedQueue> m_queue;
    std::shared_ptr<TrackingCollector> m_collector;
};

// The comparison is on the dumped text, so member order counts as well as content. The empty data
// map in the first case must leave out "data" rather than write an empty object.
TEST_F(TransportTest, GoldenEnvelopes)
{
    EXPECT_EQ(
        m_collector->eventEnvelope(QStringLiteral("preview_open"), {}, {}).dump(),
        R"({"type":"event","payload":{"website":"site-1","url":"/event","hostname":"mirt.test",)"
        R"("language":"en_US","screen":"1920x1080","name":"preview_open","id":"user-1"}})");
    // The data goes in as source, count and is expected as count, source: its members come out
    // sorted by key, unlike the envelope's own.
    EXPECT_EQ(
        m_collector
            ->eventEnvelope(
                QStringLiteral("note_open"), {},
                {{QStringLiteral("source"), QStringLiteral("list")}, {QStringLiteral("count"), 2}})
            .dump(),
        R"({"type":"event","payload":{"website":"site-1","url":"/event","hostname":"mirt.test",)"
        R"("language":"en_US","screen":"1920x1080","name":"note_open",)"
        R"("data":{"count":2,"source":"list"},"id":"user-1"}})");
    // A page view carries its path as url and has no name; an empty title leaves the title member
    // out.
    EXPECT_EQ(
        m_collector->pageViewEnvelope(QStringLiteral("/note"), {}).dump(),
        R"({"type":"event","payload":{"website":"site-1","url":"/note","hostname":"mirt.test",)"
        R"("language":"en_US","screen":"1920x1080","id":"user-1"}})");
    // at() throws on a missing key, so a dropped title fails here instead of comparing as null.
    EXPECT_EQ(m_collector->pageViewEnvelope(QStringLiteral("/"), QStringLiteral("home"))
                  .at("payload")
                  .at("title"),
              "home");
}

TEST_F(TransportTest, OnlyA200Delivers)
{
    // The 200 case has to come first. A delivery sends the queued rows as well, so a 200 after the
    // failures would empty the queue and break the running count.
    const std::pair<int, bool> cases[] = {{200, true}, {201, false}, {204, false}, {500, false}};
    int queued = 0;
    for (const auto& [status, delivered] : cases) {
        answer(status);
        EXPECT_EQ(runTask(m_collector->trackEvent(QStringLiteral("e"))), delivered) << status;
        // Counts the rows that should have piled up: 0 after 200, then 1, 2 and 3 after 201, 204
        // and 500.
        queued += delivered ? 0 : 1;
        EXPECT_EQ(m_queue->length(), queued) << status;
    }
    const HttpRequest& request = m_http->requests().front();
    EXPECT_EQ(request.method, HttpMethod::Post);
    EXPECT_EQ(request.url.toString(), QStringLiteral("https://collector.test/api/send"));
    // The 5 s given to the transport in connect() must reach the request itself.
    EXPECT_EQ(request.headerTimeout, 5s);
    const std::pair<QByteArray, QByteArray> expectedHeaders[] = {
        {"content-type", "application/json"},
        {"accept", "application/json"},
        {"user-agent", "test-agent"}};
    for (const auto& header : expectedHeaders) {
        EXPECT_TRUE(request.headers.contains(header)) << header.first.constData();
    }
}

TEST_F(TransportTest, TheCacheTokenRidesOnTheNextRequest)
{
    answer(200, "{}", "tok-1");
    EXPECT_TRUE(runTask(m_collector->trackEvent(QStringLiteral("a"))));
    // This second answer carries no token, so a token on the second request can only have been
    // kept from the first response.
    answer(200);
    EXPECT_TRUE(runTask(m_collector->trackEvent(QStringLiteral("b"))));
    ASSERT_EQ(m_http->requests().size(), 2);
    EXPECT_FALSE(m_http->requests()[0].headers.contains({"x-umami-cache", "tok-1"}));
    EXPECT_TRUE(m_http->requests()[1].headers.contains({"x-umami-cache", "tok-1"}));
}

TEST_F(TransportTest, FailuresAreLoggedWithALimitedBody)
{
    LogCapture log;
    // A body of 300 characters is longer than the log keeps: the expected line below has 200 of
    // them and an ellipsis.
    answer(500, QByteArray(300, 'x'));
    EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("e"))));
    // A network failure sets an error in place of a status, and takes a different log message from
    // a bad status.
    m_http->setHandler([](const HttpRequest&) {
        HttpResponse response;
        response.error = HttpError::Network;
        response.errorMessage = QStringLiteral("Connection refused");
        return response;
    });
    EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("e"))));
    const QString expected =
        QStringLiteral("[Umami] [WARNING] POST https://collector.test/api/send -> 500: ") +
        QString(200, QLatin1Char('x')) + QStringLiteral("…");
    EXPECT_TRUE(log.lines().contains(expected)) << log.joined().toStdString();
    // The text is matched only up to "after", which leaves whatever follows it in the message
    // open.
    EXPECT_TRUE(log.joined().contains(
        QStringLiteral("Network error on https://collector.test/api/send after")));
    EXPECT_TRUE(log.joined().contains(QStringLiteral("Connection refused")));
    // Both kinds of failure keep their event.
    EXPECT_EQ(m_queue->length(), 2);
}

TEST_F(TransportTest, QueuedEventsGoAfterTheNextDeliveryAlsoAfterARestart)
{
    answer(503);
    EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("one"))));
    EXPECT_FALSE(runTask(m_collector->trackPageView(QStringLiteral("/"), QStringLiteral("home"))));
    // Taken now because m_http is replaced below, and the first client's requests go with it.
    const QByteArray firstBody = m_http->requests()[0].body;
    // Still down: a flush leaves both where they are.
    runTask(m_collector->flush());
    EXPECT_EQ(m_queue->length(), 2);

    // A new process on the same database, with the collector back.
    m_queue->close();
    // A fresh client starts with no requests, so the indexes below count from the restart. It must
    // be in place before answer(), which sets the handler on the current m_http.
    m_http = std::make_shared<FakeHttpClient>();
    connect(m_http);
    answer(200);
    // Three posts come from this one call: app_launch itself, then the two rows left from before
    // the restart, oldest first.
    EXPECT_TRUE(runTask(m_collector->trackEvent(QStringLiteral("app_launch"))));
    EXPECT_EQ(m_queue->length(), 0);
    ASSERT_EQ(m_http->requests().size(), 3);
    EXPECT_EQ(nameOf(m_http->requests()[0]), QStringLiteral("app_launch"));
    // Re-sent exactly as first sent.
    EXPECT_EQ(m_http->requests()[1].body, firstBody);
}

TEST_F(TransportTest, ARowOlderThanTwoDaysIsDroppedUnposted)
{
    answer(500);
    EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("stale"))));
    // 49 hours is one past the two-day limit of 48.
    m_clock.advance(49h);
    // Forgets the failed first attempt, so that the list can show whether the flush posted
    // anything. The empty queue alone would not tell, as a delivered row is removed too.
    m_http->clearRequests();
    answer(200);
    runTask(m_collector->flush());
    EXPECT_TRUE(m_http->requests().isEmpty());
    EXPECT_EQ(m_queue->length(), 0);
}

TEST_F(TransportTest, AnUndecodableRowIsDeletedAndTheRestSent)
{
    // Inserted first and so the oldest row: if it stayed at the head, it could hold up the valid
    // one behind it.
    m_queue->insert(QStringLiteral("not json"));
    m_queue->insert(
        QString::fromStdString(m_collector->eventEnvelope(QStringLiteral("kept"), {}, {}).dump()));
    answer(200);
    runTask(m_collector->flush());
    ASSERT_EQ(m_http->requests().size(), 1);
    EXPECT_EQ(nameOf(m_http->requests()[0]), QStringLiteral("kept"));
    EXPECT_EQ(m_queue->length(), 0);
}

TEST_F(TransportTest, ASecondFlushDuringOneReturnsAtOnce)
{
    auto gated = std::make_shared<GatedHttpClient>();
    // Rebuilds the queue as well, so the rows have to be inserted after this call.
    connect(gated);
    for (const char* name : {"a", "b", "c"}) {
        m_queue->insert(QString::fromStdString(
            m_collector->eventEnvelope(QString::fromLatin1(name), {}, {}).dump()));
    }
    // A QCoro task starts running when called, so the flush has already posted its probe and is
    // suspended at the gate when this line returns.
    QCoro::Task<void> first = m_collector->flush();
    EXPECT_TRUE(m_collector->isFlushing());
    EXPECT_EQ(gated->waiting(), 1); // the oldest row probes alone
    // Completes although the first flush is still held at the gate. A second pass over the rows
    // would have raised the request count above 1.
    runTask(m_collector->flush());
    EXPECT_EQ(gated->requestCount(), 1);
    gated->open();
    EXPECT_EQ(gated->waiting(), 2); // then the rest, concurrently
    gated->open();
    // Lets the first flush run to its end before the final counts are read.
    runTask(std::move(first));
    EXPECT_FALSE(m_collector->isFlushing());
    EXPECT_EQ(gated->requestCount(), 3);
    EXPECT_EQ(m_queue->length(), 0);
}

TEST_F(TransportTest, AnUnreachableCollectorIsProbedOnceAndBackedOff)
{
    answer(503);
    for (int i = 0; i < 3; ++i) {
        // These failed sends do not start the back-off: the first flush below, with no time
        // passed, still probes.
        EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("offline"))));
    }
    m_http->clearRequests();
    // 30 s, then 60 s between requested flushes while the probe fails.
    const std::pair<std::chrono::seconds, int> steps[] = {{0s, 1}, {0s, 0},  {29s, 0},
                                                          {1s, 1}, {30s, 0}, {30s, 1}};
    // The flushes fall at 0, 0, 29, 30, 60 and 90 s. The probe at 0 fails and blocks until 30; the
    // one at 30 fails and blocks until 90. Each probe is one request, though three rows wait.
    for (const auto& [wait, requests] : steps) {
        m_clock.advance(wait);
        m_http->clearRequests();
        runTask(m_collector->flush());
        EXPECT_EQ(m_http->requests().size(), requests) << wait.count();
    }
    EXPECT_EQ(m_queue->length(), 3);
    // A delivery shows the collector is back: the queue goes at once, back-off or not.
    answer(200);
    m_http->clearRequests();
    EXPECT_TRUE(runTask(m_collector->trackEvent(QStringLiteral("online"))));
    // The new event plus the three queued rows. The failed probe at 90 s has no say in it.
    EXPECT_EQ(m_http->requests().size(), 4);
    EXPECT_EQ(m_queue->length(), 0);
    // Zero stands for no back-off pending.
    EXPECT_EQ(m_collector->retryAt(), 0);
}

TEST_F(TransportTest, DisposeFlushesOnceThenClosesTheQueue)
{
    answer(500);
    EXPECT_FALSE(runTask(m_collector->trackEvent(QStringLiteral("late"))));
    answer(200);
    runTask(m_collector->dispose());
    // The failed send and its retry by dispose().
    EXPECT_EQ(m_http->requests().size(), 2);
    EXPECT_THROW((void)m_queue->length(), PersistedQueueError);
    m_transport->dispose();
    // After its own dispose() the transport reports failure without posting, so the count stays at
    // 2.
    EXPECT_FALSE(runTask(m_transport->send(QUrl(QStringLiteral("https://collector.test/api/send")),
                                           nlohmann::ordered_json::object())));
    EXPECT_EQ(m_http->requests().size(), 2);
}

// The name doubles as the suffix of the generated test name.
struct FirstLaunchCase {
    const char* name;
    bool keyring;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FirstLaunchCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const FirstLaunchCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds a parameter to the fixture, so TEST_P can use the same clock, folder and answer().
class FirstLaunchTest : public TransportTest,
                        public ::testing::WithParamInterface<FirstLaunchCase> {};

TEST_P(FirstLaunchTest, FirstOpenIsSentOnTheFirstLaunchOnly)
{
    // Both stores live outside the launch loop: they are what one launch leaves to the next. They
    // must also outlive the services, which hold plain pointers to them.
    InMemorySecureStore secureStore;
    InMemoryPreferencesStore preferences;
    if (!GetParam().keyring) {
        secureStore.setUnavailable(QStringLiteral("no service"));
    }
    answer(200);
    UmamiAnalytics::Services services;
    services.queuePath = m_dir.filePath(PersistedQueue::kFileName);
    services.clock = &m_clock;
    services.secureStore = &secureStore;
    services.preferences = &preferences;
    for (int launch = 0; launch < 2; ++launch) {
        auto client = runTask(UmamiAnalytics::create(testConfig(), m_transport, services));
        // Each client is disposed before the next one opens the same queue file.
        runTask(client->dispose());
    }
    // Two launches, one request: the second must recognise that the first has been there, even
    // with no keyring.
    ASSERT_EQ(m_http->requests().size(), 1);
    const QJsonObject payload = QJsonDocument::fromJson(m_http->requests()[0].body)
                                    .object()
                                    .value(QStringLiteral("payload"))
                                    .toObject();
    EXPECT_EQ(payload.value(QStringLiteral("name")).toString(), QStringLiteral("first_open"));
    EXPECT_EQ(payload.value(QStringLiteral("url")).toString(), QStringLiteral("/app/launch"));
    // Without a keyring the secure store stays empty, so the record of the first launch has to
    // survive elsewhere.
    EXPECT_EQ(secureStore.size(), GetParam().keyring ? 1 : 0);
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Keyrings, FirstLaunchTest,
                         ::testing::Values(FirstLaunchCase{"WithKeyring", true},
                                           FirstLaunchCase{"WithoutKeyring", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
