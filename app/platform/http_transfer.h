#pragma once

#include "platform/cancel_token.h"
#include "platform/http_client.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QSslConfiguration;

namespace mirt::platform {

// One exchange on a QNetworkAccessManager of the calling thread: checks every address and
// redirect, enforces the header, body and total limits and the size cap, and writes the body into a
// sink instead of memory when one is given. Emits finished() once, never from start().
class HttpTransfer final : public QObject {
    Q_OBJECT
public:
    HttpTransfer(QNetworkAccessManager& manager, HttpRequest request,
                 const QSslConfiguration* sslConfiguration, QIODevice* sink = nullptr,
                 HttpProgress progress = {}, CancelToken cancel = {});
    ~HttpTransfer() override;

    void start();
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] const HttpResponse& response() const { return m_response; }

signals:
    void finished();

private:
    void onMetaDataChanged();
    void onRedirected(const QUrl& target);
    void onReadyRead();
    void onReplyFinished();
    void onTimeout();
    void onDeadline();
    void checkCancel();
    void fail(HttpError error, const QString& message);
    void complete();
    [[nodiscard]] bool isRedirectStatus(int status) const;
    [[nodiscard]] bool carriesCredentials() const;

    QNetworkAccessManager& m_manager;
    HttpRequest m_request;
    const QSslConfiguration* m_sslConfiguration;
    QIODevice* m_sink;
    HttpProgress m_progress;
    CancelToken m_cancel;

    QPointer<QNetworkReply> m_reply;
    QTimer m_limitTimer;
    QTimer m_deadlineTimer;
    QTimer m_cancelPoll;
    QUrl m_currentUrl;
    HttpResponse m_response;
    QByteArray m_body;
    qint64 m_received = 0;
    qint64 m_expectedLength = -1;
    int m_redirects = 0;
    bool m_headersReceived = false;
    bool m_finished = false;
};

} // namespace mirt::platform
