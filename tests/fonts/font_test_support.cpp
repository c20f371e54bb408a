/*
 * Provides the helpers behind the font tests: a scripted HTTP server on the loopback address, a
 * recorder of log lines and a builder of ZIP archives. The recorder works through one pointer
 * shared by the whole process, so two captures must not overlap. The archive builder goes through
 * a temporary file and hands back its bytes.
 */
#include "font_test_support.h"

#include "platform/logging.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMutex>

namespace mirt::testing {

namespace {

// Points into the live FontLogCapture and owns nothing. Access goes through the mutex, since Qt
// calls the message handler on whichever thread logs.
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
    // No routes are registered, so requests land in this handler. They are logged before the
    // script runs, and with no script set the answer is an empty 404.
    m_server.setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        const QByteArray method = methodName(request.method());
        const QString path = request.url().path();
        m_requests.append(QString::fromLatin1(method) + QLatin1Char(' ') + path);
        const MirrorReply reply = m_script ? m_script(method, path) : MirrorReply{404, {}, {}};
        const bool head = method == "HEAD";
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        // The length matches what is sent: a HEAD answer declares 0 and has no body, whatever the
        // script returned.
        responder.writeHeader("Content-Length",
                              QByteArray::number(head ? 0 : reply.body.size()));
        for (const auto& [name, value] : reply.headers) {
            responder.writeHeader(name, value);
        }
        responder.writeBody(head ? QByteArray() : reply.body);
    });
    // No port is given, so the system picks a free one; address needs the number returned here.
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
    // Set before the handler is installed, so the first message already has somewhere to go.
    g_capture = &m_lines;
    m_previous = qInstallMessageHandler(captureMessage);
}

FontLogCapture::~FontLogCapture()
{
    // The old handler comes back first, then the pointer is cleared under the lock. A late
    // captureMessage call has then either finished appending or finds null, before m_lines is
    // destroyed.
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&g_captureMutex);
    g_capture = nullptr;
}

int FontLogCapture::count(const QString& text) const
{
    // Counts lines, not occurrences: a line holding the text twice adds one.
    return int(std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const QString& line) { return line.contains(text); }));
}

} // namespace mirt::testing

#include <QFile>
#include <QTemporaryDir>
#include <zip.h>

namespace mirt::testing {

QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("a.zip")));
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const auto& [name, bytes] : entries) {
        const QByteArray utf8 = name.toUtf8();
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, utf8.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The bytes stay alive in `entries` until zip_close reads them.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(),
                                                 zip_uint64_t(bytes.size()), 0);
        // A repeated name replaces the earlier entry instead of being refused.
        zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // libzip writes the archive on close, so the file can be read only after this. The temporary
    // folder is removed when the function returns.
    zip_close(archive);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace mirt::testing
