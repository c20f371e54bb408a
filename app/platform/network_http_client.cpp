/*
 * Sends HTTP requests and downloads files, each as a coroutine and as a blocking call. An
 * HttpTransfer does the network work; the coroutines await its finished signal, while the blocking
 * calls run a local event loop. Downloads write into a part file that replaces the target only
 * after a complete 2xx answer. Errors are returned in the HttpResponse rather than thrown.
 */
#include "platform/network_http_client.h"

#include "platform/http_transfer.h"
#include "platform/logging.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <system_error>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcHttpClient, "mirt.platform.http_client")

namespace {

void prepareManager(QNetworkAccessManager& manager)
{
    // Replies are left for their user to delete. Redirects are followed, except from https to
    // http.
    manager.setAutoDeleteReplies(false);
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpResponse runBlocking(HttpTransfer& transfer)
{
    QEventLoop loop;
    QObject::connect(&transfer, &HttpTransfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    // A transfer that ends inside start() has already emitted finished; quit() has no effect on a
    // loop that is not running, so exec() would then never return.
    if (!transfer.isFinished()) {
        loop.exec();
    }
    return transfer.response();
}

// The part file beside the target: opened empty before the transfer, then either renamed over
// the target or removed.
class PartFile final {
public:
    explicit PartFile(const QString& targetPath)
        : m_targetPath(targetPath), m_file(HttpClient::partPath(targetPath))
    {}
    // Covers the ways out that never reach finish(), such as a coroutine destroyed in
    // mid-transfer. After a successful rename the part path no longer exists, so nothing is
    // deleted.
    ~PartFile() { discard(); }

    [[nodiscard]] bool open(HttpResponse& failure)
    {
        // The result is not checked because a directory that cannot be made shows up as a failure
        // of open().
        QDir().mkpath(QFileInfo(m_targetPath).absolutePath());
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failure.error = HttpError::File;
            failure.errorMessage =
                QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
        return true;
    }
    [[nodiscard]] QFile* device() { return &m_file; }

    // Keeps the file only for a complete 2xx answer.
    void finish(HttpResponse& response)
    {
        // A transfer can succeed and still carry, for example, a 404 page; it becomes an error
        // here so that the page never replaces the target.
        if (response.ok() && (response.status < 200 || response.status > 299)) {
            response.error = HttpError::UnexpectedStatus;
            response.errorMessage = QStringLiteral("Unexpected status %1").arg(response.status);
        }
        response.body.clear();
        if (!response.ok()) {
            discard();
            return;
        }
        // Buffered data may fail only now, for instance on a full disk, so this comes before the
        // rename and a cut-off file does not replace a good one.
        if (!m_file.flush()) {
            response.error = HttpError::File;
            response.errorMessage = m_file.errorString();
            discard();
            return;
        }
        m_file.close();
        // With an error_code the rename reports failure without throwing. QFile::rename would
        // refuse an existing target.
        std::error_code error;
        // rename(2) replaces an existing target in one step.
        std::filesystem::rename(QFile::encodeName(m_file.fileName()).toStdString(),
                                QFile::encodeName(m_targetPath).toStdString(), error);
        if (error) {
            response.error = HttpError::File;
            response.errorMessage = QStringLiteral("Cannot rename the download to %1: %2")
                                        .arg(m_targetPath, QString::fromStdString(error.message()));
            discard();
        }
    }

private:
    void discard()
    {
        if (m_file.isOpen()) {
            m_file.close();
        }
        if (m_file.exists() && !m_file.remove()) {
            qCWarning(lcHttpClient)
                << "Deleting the temporary download file failed:" << m_file.fileName();
        }
    }

    QString m_targetPath;
    QFile m_file;
};

} // namespace

NetworkHttpClient::NetworkHttpClient(QList<QSslCertificate> extraCaCertificates)
{
    prepareManager(m_manager);
    // Without extra certificates the optional stays empty, and transfers are given a null
    // configuration.
    if (!extraCaCertificates.isEmpty()) {
        // Starts from the default configuration, so the extra authorities add to the usual ones
        // instead of replacing them.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(extraCaCertificates);
        m_sslConfiguration = configuration;
    }
}

NetworkHttpClient::~NetworkHttpClient() = default;

const QSslConfiguration* NetworkHttpClient::sslConfiguration() const
{
    // Points into this client, so it must not be used after the client is gone.
    return m_sslConfiguration ? &*m_sslConfiguration : nullptr;
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    auto transfer =
        std::make_unique<HttpTransfer>(m_manager, std::move(request), sslConfiguration());
    transfer->start();
    // As in runBlocking, waiting for a signal that has already fired would never end.
    if (!transfer->isFinished()) {
        co_await qCoro(transfer.get(), &HttpTransfer::finished);
    }
    co_return transfer->response();
}

HttpResponse NetworkHttpClient::sendBlocking(HttpRequest request)
{
    // A network manager belongs to the thread that created it; a local one lets this run on a
    // thread other than the client's.
    QNetworkAccessManager manager;
    prepareManager(manager);
    HttpTransfer transfer(manager, std::move(request), sslConfiguration());
    return runBlocking(transfer);
}

QCoro::Task<HttpResponse> NetworkHttpClient::download(HttpRequest request, QString targetPath,
                                                      HttpProgress progress, CancelToken cancel)
{
    // Declared before the transfer and so destroyed after it, because the transfer holds a pointer
    // to this file.
    auto part = std::make_unique<PartFile>(targetPath);
    HttpResponse response;
    // Copied before the request is moved away, so a failure to open the file also reports the URL.
    response.finalUrl = request.url;
    if (!part->open(response)) {
        co_return response;
    }
    auto transfer =
        std::make_unique<HttpTransfer>(m_manager, std::move(request), sslConfiguration(),
                                       part->device(), std::move(progress), std::move(cancel));
    transfer->start();
    if (!transfer->isFinished()) {
        co_await qCoro(transfer.get(), &HttpTransfer::finished);
    }
    response = transfer->response();
    // Must follow the copy of the transfer's response, since it may turn that response into an
    // error.
    part->finish(response);
    co_return response;
}

HttpResponse NetworkHttpClient::downloadBlocking(HttpRequest request, QString targetPath,
                                                 HttpProgress progress, CancelToken cancel)
{
    // Keeps the same order as download(): the part file outlives the manager and the transfer that
    // writes to it.
    PartFile part(targetPath);
    HttpResponse response;
    response.finalUrl = request.url;
    if (!part.open(response)) {
        return response;
    }
    QNetworkAccessManager manager;
    prepareManager(manager);
    HttpTransfer transfer(manager, std::move(request), sslConfiguration(), part.device(),
                          std::move(progress), std::move(cancel));
    response = runBlocking(transfer);
    part.finish(response);
    return response;
}

} // namespace mirt::platform
