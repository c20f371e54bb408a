/*
 * Gives the analytics tests an HTTP client whose answers they release by hand, a small HTTP server
 * on the loopback interface, and a recorder for Qt log output. The client parks suspended
 * coroutines until the gate is opened. The server is driven by the Qt event loop of the test's own
 * thread, so bodies arrive only while that loop runs, for instance inside the waiting helper. The
 * recorder replaces the process-wide message handler and puts the former one back when it is
 * destroyed.
 */
#include "analytics_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace mirt::testing {

QCoro::Task<platform::HttpResponse> GatedHttpClient::send(platform::HttpRequest request)
{
    // Counted before the suspension, so the total includes requests that are still parked.
    ++m_requests;
    co_await Park{this};
    platform::HttpResponse response;
    // Read only after the gate opens, so a status set while the request was parked still applies
    // to it.
    response.status = status;
    response.finalUrl = request.url;
    co_return response;
}

void GatedHttpClient::open()
{
    std::vector<std::coroutine_handle<>> released;
    // The list is emptied before anything resumes: a resumed caller may send again at once, and
    // that push into m_parked would otherwise invalidate the running loop.
    released.swap(m_parked);
    for (const std::coroutine_handle<> handle : released) {
        handle.resume();
    }
}

platform::HttpResponse GatedHttpClient::sendBlocking(platform::HttpRequest)
{
    return {};
}

QCoro::Task<platform::HttpResponse> GatedHttpClient::download(platform::HttpRequest, QString,
                                                              platform::HttpProgress,
                                                              platform::CancelToken)
{
    co_return platform::HttpResponse{};
}

platform::HttpResponse GatedHttpClient::downloadBlocking(platform::HttpRequest, QString,
                                                         platform::HttpProgress,
                                                         platform::CancelToken)
{
    return {};
}

LoopbackCollector::LoopbackCollector(int status) : m_status(status)
{
    // No port is given, so the system picks a free one, which endpoint() reads back.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // One buffer per connection, shared with the read handler, because a request may be
            // spread over several readyRead signals.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // One request per read cycle: headers, then Content-Length bytes of body.
                while (true) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) {
                        return;
                    }
                    // Stays 0 when the header is absent, which makes a request without a body
                    // complete at its blank line.
                    qsizetype length = 0;
                    for (const QByteArray& line : buffer->left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:")) {
                            // The prefix is 15 characters long; "Content-Length: 12\r" leaves "
                            // 12\r", and trimming gives 12.
                            length = line.mid(15).trimmed().toLongLong();
                        }
                    }
                    // With the blank line at offset 100 and a length of 20, 124 bytes are needed;
                    // until then the data stays buffered for the next signal.
                    if (buffer->size() < end + 4 + length) {
                        return;
                    }
                    m_bodies.append(buffer->mid(end + 4, length));
                    // Only the finished request is cut off, so one that followed it in the same
                    // read is handled by the next pass.
                    buffer->remove(0, end + 4 + length);
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) +
                                  " Answer\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 2\r\n\r\n{}");
                }
            });
        }
    });
}

QString LoopbackCollector::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

QStringList LoopbackCollector::names() const
{
    QStringList names;
    for (const QByteArray& body : m_bodies) {
        const QJsonObject payload =
            QJsonDocument::fromJson(body).object().value(QStringLiteral("payload")).toObject();
        names.append(payload.contains(QStringLiteral("name"))
                         ? payload.value(QStringLiteral("name")).toString()
                         : payload.value(QStringLiteral("url")).toString());
    }
    return names;
}

bool LoopbackCollector::waitForBodies(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_bodies.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return m_bodies.size() >= count;
}

namespace {
// Qt takes a plain function pointer as message handler, so the lambda below cannot capture and
// finds its list through this variable. It holds one target: the latest LogCapture gets the lines.
QStringList* captureTarget = nullptr;
} // namespace

LogCapture::LogCapture()
{
    captureTarget = &m_lines;
    m_previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (captureTarget != nullptr) {
                captureTarget->append(text);
            }
        });
}

LogCapture::~LogCapture()
{
    // The former handler returns before the target is cleared; both happen before m_lines is
    // destroyed.
    qInstallMessageHandler(m_previous);
    captureTarget = nullptr;
}

} // namespace mirt::testing
