/*
 * Exercises the JSON fetch against a canned server on the loopback interface, covering a good
 * answer, error statuses, malformed bodies, the size and time limits, unsupported addresses and a
 * refused connection. The server lives on the test's own thread, so it accepts and answers only
 * while runTask spins the event loop for the fetch. Failures are turned into text by failureOf,
 * and the tests compare that text.
 */
#include "shell/remote_json_fetch.h"
#include "task_runner.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace mirt::shell;
using mirt::testing::runTask;
using namespace std::chrono_literals;

namespace {

// A one-answer HTTP server on the loopback interface: every request gets `response` as it
// stands, or no answer at all when it is empty.
class CannedHttpServer {
public:
    explicit CannedHttpServer(QByteArray response) : m_response(std::move(response))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered until the blank
                    // line that ends the HTTP headers. With an empty response the socket stays
                    // open and silent, which the time limit test relies on.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n") || m_response.isEmpty()) {
                        return;
                    }
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QString url(const QString& path = QStringLiteral("/themes.json")) const
    {
        // listen() was given no port, so the system picked a free one and the address has to be
        // built from serverPort().
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    [[nodiscard]] const QByteArray& request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

QByteArray httpResponse(int status, const QByteArray& body, const QByteArray& reason = "Reason")
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Gives the error's text, or "no failure" when the fetch succeeds. Only RemoteJsonFetchError is
// caught; another exception type passes through runTask and fails the test.
std::string failureOf(const QString& url, RemoteJsonFetch::Limits limits = {})
{
    try {
        (void)runTask(RemoteJsonFetch::fetchObject(url, limits));
    } catch (const RemoteJsonFetchError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(RemoteJsonFetchTest, AnObjectIsAnswered)
{
    CannedHttpServer server(httpResponse(200, R"({"themes":[{"id":"plain"}],"count":1})"));
    const QJsonObject object = runTask(RemoteJsonFetch::fetchObject(server.url()));
    EXPECT_EQ(object.value("count").toInt(), 1);
    EXPECT_TRUE(server.request().startsWith("GET /themes.json HTTP/1.1"));
}

struct FailingAnswer {
    const char* name;
    QByteArray response;
    std::string failure;
};

// GoogleTest prints parameters through this overload, so a failing case shows its name instead of
// the raw response.
void PrintTo(const FailingAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class RemoteJsonFetchFailureTest : public ::testing::TestWithParam<FailingAnswer> {};

TEST_P(RemoteJsonFetchFailureTest, FailsWithItsReason)
{
    CannedHttpServer server(GetParam().response);
    const std::string failure = failureOf(server.url());
    // Only the start of the message is compared, so a reason may be followed by further detail.
    EXPECT_EQ(failure.substr(0, GetParam().failure.size()), GetParam().failure) << failure;
}

// The 404 case carries a valid JSON object, so the status has to be judged before the body. The
// malformed UTF-8 case is well-formed JSON apart from its two bad bytes, which sets it apart from
// the truncated one.
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteJsonFetchFailureTest,
    ::testing::Values(
        FailingAnswer{"not_modified", httpResponse(304, ""), "HTTP 304"},
        FailingAnswer{"not_found", httpResponse(404, R"({"error":"gone"})"), "HTTP 404"},
        FailingAnswer{"server_error", httpResponse(500, ""), "HTTP 500"},
        FailingAnswer{"array", httpResponse(200, "[1,2,3]"), "expected JSON object"},
        FailingAnswer{"malformed_json", httpResponse(200, "{\"a\":"), "malformed JSON"},
        FailingAnswer{"malformed_utf8", httpResponse(200, "{\"a\":\"\xff\xfe\"}"),
                      "malformed UTF-8"}),
    [](const ::testing::TestParamInfo<FailingAnswer>& info) { return info.param.name; });

TEST(RemoteJsonFetchTest, ABodyOverTheSizeCapIsRefused)
{
    // The body is 8 + 4096 + 2 = 4106 bytes, well over the cap of 1024 set below.
    const QByteArray body = "{\"pad\":\"" + QByteArray(4096, 'x') + "\"}";
    CannedHttpServer server(httpResponse(200, body));
    RemoteJsonFetch::Limits limits;
    limits.maxBytes = 1024;
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(failureOf(server.url(), limits).rfind("response larger than 1024 bytes", 0), 0u);
}

TEST(RemoteJsonFetchTest, ASilentServerRunsIntoTheTimeLimit)
{
    CannedHttpServer server{QByteArray()};
    RemoteJsonFetch::Limits limits;
    limits.timeout = 200ms;
    EXPECT_EQ(failureOf(server.url(), limits), "timed out after 200 ms");
}

TEST(RemoteJsonFetchTest, OnlyWebAddressesAreFetched)
{
    EXPECT_EQ(failureOf(QStringLiteral("file:///etc/hostname")), "unsupported address");
    EXPECT_EQ(failureOf(QStringLiteral("not an address")), "unsupported address");
}

TEST(RemoteJsonFetchTest, ARefusedConnectionFails)
{
    quint16 port = 0;
    {
        // The probe obtains a free port and gives it up at the end of the block, so the fetch is
        // aimed at a port the test no longer listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    EXPECT_NE(failureOf(QStringLiteral("http://127.0.0.1:%1/x.json").arg(port)), "no failure");
}

} // namespace
