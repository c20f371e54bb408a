#include "font_test_support.h"

#include "platform/logging.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMutex>

namespace mirt::testing {

namespace {

QStringList* g_capture = nullptr;
QMutex g_captureMutex;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_captureMutex);
    if (g_capture != nullptr) {
        g_capture->append(message);
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Get:
        return "GET";
    default:
        return "OTHER";
    }
}

} // namespace

LoopbackMirror::LoopbackMirror(Script script) : m_script(std::move(script))
{
    m_server.setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        const QByteArray method = methodName(request.method());
        const QString path = request.url().path();
        m_requests.append(QString::fromLatin1(method) + QLatin1Char(' ') + path);
        const MirrorReply reply = m_script ? m_script(method, path) : MirrorReply{404, {}, {}};
        const bool head = method == "HEAD";
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        responder.writeHeader("Content-Length",
                              QByteArray::number(head ? 0 : reply.body.size()));
        for (const auto& [name, value] : reply.headers) {
            responder.writeHeader(name, value);
        }
        responder.writeBody(head ? QByteArray() : reply.body);
    });
    m_port = m_server.listen(QHostAddress::LocalHost);
}

QString LoopbackMirror::address(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

FontLogCapture::FontLogCapture()
{
    platform::Logging::setEnabled(true);
    QMutexLocker lock(&g_captureMutex);
    g_capture = &m_lines;
    m_previous = qInstallMessageHandler(captureMessage);
}

FontLogCapture::~FontLogCapture()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&g_captureMutex);
    g_capture = nullptr;
}

int FontLogCapture::count(const QString& text) const
{
    return int(std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const QString& line) { return line.contains(text); }));
}

} // namespace mirt::testing
