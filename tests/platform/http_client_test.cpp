/*
 * Runs the HTTP client against servers on the loopback interface in the same process, so that
 * redirects, size caps, time limits and broken transfers happen on real sockets. initTestCase()
 * starts the servers, and the ports they get flow through plain() and tls() into the requests.
 * await() turns a coroutine's answer into a plain value by spinning the event loop, which is also
 * what lets the servers answer. Routes that must leave an exchange open park their responder in
 * m_held. The address policy and the fake client are checked without a server.
 */
#include "platform/fake_http_client.h"
#include "platform/http_address_policy.h"
#include "platform/network_http_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QProcess>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>
#include <memory>
#include <vector>

using namespace mirt::platform;
using namespace std::chrono_literals;
using StatusCode = QHttpServerResponder::StatusCode;

// The data tables store HttpError in a column, which needs it known to Qt's meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(mirt::platform::HttpError)

namespace {

// "/stall" announces this many bytes but sends only kStallSent, so 9000 of 10000 stay missing and
// received < total holds for as long as the exchange is open.
constexpr qint64 kStallLength = 10000;
// The truncating server sends this many bytes too, under a Content-Length written out in its
// header text, so the value must stay below that 10000.
constexpr qint64 kStallSent = 1000;

// Starts a small coroutine that stores the task's answer, then turns the event loop until the
// answer is there or 20 s have passed. The loop must turn on this thread because the servers live
// on it as well.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The coroutine reaches task and result through the closure, also after it has been suspended.
    // The closure therefore needs a name that lives until the wait is over; calling a temporary
    // lambda would leave the coroutine with dangling references.
    auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto running = runner();
    const bool done = QTest::qWaitFor([&] { return result.has_value(); }, 20000);
    // Ends the process instead of returning: there is no answer to hand back, and the coroutine
    // still refers to locals of this function.
    if (!done) {
        qFatal("the request never finished");
    }
    return *result;
}

// The location is passed on as given, so a route can send a relative path, which keeps scheme,
// host and port, or a full address.
QHttpServerResponse redirectTo(const QByteArray& location)
{
    QHttpServerResponse response(StatusCode::Found);
    response.addHeader("Location", location);
    return response;
}

} // namespace

// A loopback server: plain on one port, TLS (with a certificate made for this run) on another,
// and a raw socket that cuts a body short of its Content-Length.
class HttpClientTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // m_port is not known yet at this point. Routes that build a full address read the member
        // when a request comes in, so the order does no harm.
        addRoutes(m_server);
        // No port is named, so the system picks a free one; 0 means that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);

        QVERIFY(m_truncating.listen(QHostAddress::LocalHost));
        // Answers whatever arrives without parsing it. disconnectFromHost() first lets pending
        // writes go out, so the client gets all 1000 bytes and then a close, with 9000 of the
        // announced bytes missing.
        connect(&m_truncating, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_truncating.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n");
                socket->write(QByteArray(kStallSent, 'x'));
                socket->disconnectFromHost();
            });
        });

        // One byte every 100 ms: of the response headers for "/headers", else of a long body
        // after complete headers. Each byte restarts a silence limit, none ends the exchange.
        QVERIFY(m_dripping.listen(QHostAddress::LocalHost));
        connect(&m_dripping, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_dripping.nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The start of the request line decides the mode; reading everything also empties
                // the buffer.
                const bool headersOnly = socket->readAll().startsWith("GET /headers");
                // readyRead can fire more than once for a connection. The timer is a child of the
                // socket, so finding one means the drip has begun and must not be started twice.
                if (socket->findChild<QTimer*>()) {
                    return;
                }
                QByteArray pending = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
                // For a body the headers go out at once and pending becomes empty, so each tick
                // sends a body byte. For "/headers" the 43 bytes of the response head stay
                // pending; at 100 ms each they would take about 4.3 s, far beyond the 800 ms total
                // limit the case sets.
                if (!headersOnly) {
                    socket->write(pending);
                    pending.clear();
                }
                // Parented to the socket, so the timer goes with it and no tick can write to a
                // deleted socket.
                auto* drip = new QTimer(socket);
                // Each tick shortens the lambda's own copy of pending, hence mutable.
                connect(drip, &QTimer::timeout, socket, [socket, pending]() mutable {
                    if (pending.isEmpty()) {
                        socket->write("d");
                    } else {
                        socket->write(pending.left(1));
                        pending.remove(0, 1);
                    }
                });
                drip->start(100);
            });
        });

        // Without openssl, m_tlsPort stays 0 and the TLS cases skip themselves. Setup that does
        // not need a certificate has to come before this return.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            return;
        }
        QVERIFY(m_certDir.isValid());
        QProcess openssl;
        openssl.setWorkingDirectory(m_certDir.path());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                       "-out", "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile certFile(m_certDir.filePath("cert.pem"));
        QFile keyFile(m_certDir.filePath("key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        m_certificate = QSslCertificate(certFile.readAll());
        QVERIFY(!m_certificate.isNull());
        m_tlsServer.sslSetup(m_certificate, QSslKey(keyFile.readAll(), QSsl::Rsa));
        addRoutes(m_tlsServer);
        m_tlsPort = m_tlsServer.listen(QHostAddress::LocalHost);
        QVERIFY(m_tlsPort != 0);
    }

    // An answered 404 or 503 is not an error for send(): the error stays None and the status tells
    // the caller. A status of 0 in a row means that the case does not compare it.
    void exchanges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBody");
        QTest::addColumn<HttpError>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const qint64 cap = HttpRequest::kDefaultMaxBodyBytes;
        QTest::newRow("200 answered")
            << "/status/200" << cap << HttpError::None << 200 << QByteArray("status 200");
        QTest::newRow("404 answered")
            << "/status/404" << cap << HttpError::None << 404 << QByteArray("status 404");
        QTest::newRow("503 answered")
            << "/status/503" << cap << HttpError::None << 503 << QByteArray("status 503");
        // "/redirect/5" leads through 4, 3, 2 and 1 to 0, which is five hops. The next row needs
        // one more and must fail.
        QTest::newRow("5 redirects followed")
            << "/redirect/5" << cap << HttpError::None << 200 << QByteArray("arrived");
        QTest::newRow("6 redirects fail")
            << "/redirect/6" << cap << HttpError::TooManyRedirects << 0 << QByteArray();
        // The route announces 1048576 bytes against a cap of 65536, so Content-Length alone is
        // enough to refuse the body.
        QTest::newRow("announced body over the cap")
            << "/large" << qint64(64 * 1024) << HttpError::TooLarge << 200 << QByteArray();
        QTest::newRow("body within the cap") << "/large" << qint64(1024 * 1024) << HttpError::None
                                             << 200 << QByteArray(1024 * 1024, 'L');
        // The header and body limits are both 500 ms in this case, so only the kind of error and
        // the status 200 show which of the two ran out.
        QTest::newRow("stall after headers hits the body limit")
            << "/stall" << cap << HttpError::BodyTimeout << 200 << QByteArray();
        // The route sends nothing at all, so the exchange never gets as far as a status.
        QTest::newRow("no headers hits the header limit")
            << "/silent" << cap << HttpError::HeaderTimeout << 0 << QByteArray();
    }

    void exchanges()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxBody);
        QFETCH(HttpError, error);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        NetworkHttpClient client;
        HttpRequest request = plain(path);
        request.maxBodyBytes = maxBody;
        request.headerTimeout = 500ms;
        request.bodyTimeout = 500ms;
        const HttpResponse response = await(client.send(request));
        QCOMPARE(response.error, error);
        if (status != 0) {
            QCOMPARE(response.status, status);
        }
        QCOMPARE(response.body, body);
        // finalUrl must hold the address of the last hop, not the one that was asked for.
        if (path == "/redirect/5") {
            QCOMPARE(response.finalUrl.path(), QStringLiteral("/redirect/0"));
        }
        if (error == HttpError::TooLarge) {
            QVERIFY(response.bodyBytes < maxBody); // dropped on the announcement, not read
        }
    }

    void bodyGrowingPastTheCapIsCutOff()
    {
        NetworkHttpClient client;
        HttpRequest request = plain("/endless");
        // "/endless" sends 64 chunks of 16384 bytes, 1 MiB in all, without a Content-Length. The
        // cap can only be noticed by counting what arrives, and the count may reach at most 69632
        // here.
        request.maxBodyBytes = 4096;
        request.bodyTimeout = 2s;
        const HttpResponse response = await(client.send(request));
        QCOMPARE(response.error, HttpError::TooLarge);
        QVERIFY(response.body.isEmpty());
        QVERIFY(response.bodyBytes <= 4096 + 65536); // stopped at the first chunk past the cap
    }

    // HEAD goes to a route that returns a text, so the empty body shows that only the headers
    // counted.
    void headAndPost()
    {
        NetworkHttpClient client;
        HttpRequest head = plain("/status/200");
        head.method = HttpMethod::Head;
        const HttpResponse headResponse = await(client.send(head));
        QCOMPARE(headResponse.error, HttpError::None);
        QCOMPARE(headResponse.status, 200);
        QVERIFY(headResponse.body.isEmpty());

        HttpRequest post = plain("/echo");
        post.method = HttpMethod::Post;
        post.body = R"({"a":1})";
        post.withHeader("Content-Type", "application/json");
        const HttpResponse postResponse = await(client.send(post));
        QCOMPARE(postResponse.status, 200);
        QCOMPARE(postResponse.body, QByteArray(R"(POST {"a":1})"));
    }

    void credentialsNeverFollowARedirectToAnotherSite()
    {
        NetworkHttpClient client;
        // The redirect is relative and stays on the same host and port, so a request with
        // credentials may follow it.
        HttpRequest sameSite = plain("/redirect/1");
        sameSite.withHeader("Authorization", "Bearer t0ken");
        QCOMPARE(await(client.send(sameSite)).status, 200);

        HttpRequest otherSite = plain("/to-localhost");
        otherSite.withHeader("Authorization", "Bearer t0ken");
        const HttpResponse refused = await(client.send(otherSite));
        QCOMPARE(refused.error, HttpError::RefusedRedirect);
        QTest::qWait(300); // a hop already started would reach the server meanwhile
        // Has to be checked before the next request, which does reach the route that writes this
        // member.
        QCOMPARE(m_lastAuthorizationAtLocalhost, QByteArray());

        // The same hop without credentials goes through, so the refusal above hangs on the
        // Authorization header and not on the host.
        const HttpResponse followed = await(client.send(plain("/to-localhost")));
        QCOMPARE(followed.status, 200);
    }

    void entityTagRevalidation()
    {
        NetworkHttpClient client;
        const HttpResponse first = await(client.send(plain("/etag")));
        QCOMPARE(first.status, 200);
        // The server sends "ETag" and the lookups use two spellings: header names match regardless
        // of case.
        QCOMPARE(first.header("etag"), QByteArray("\"v1\""));

        HttpRequest again = plain("/etag");
        again.withHeader("If-None-Match", first.header("ETag"));
        const HttpResponse revalidated = await(client.send(again));
        QCOMPARE(revalidated.error, HttpError::None);
        // 304 counts as an answer, not an error: the caller is told that its copy is still current
        // and gets no body.
        QCOMPARE(revalidated.status, 304);
        QVERIFY(revalidated.body.isEmpty());
    }

    void blockingFormRunsOnAWorkerThread()
    {
        NetworkHttpClient client;
        QFuture<HttpResponse> future = QtConcurrent::run(
            [&client, request = plain("/redirect/2")] { return client.sendBlocking(request); });
        // Waits by turning the loop. Calling future.result() straight away would block this
        // thread, on which the server has to answer the worker's request.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        QCOMPARE(future.result().status, 200);
        QCOMPARE(future.result().body, QByteArray("arrived"));
    }

    // The target column depends on the "to" address and the flag alone; the redirect column also
    // takes into account where the hop starts.
    void addressesAndRedirectsFollowThePolicy_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowPlainHttp");
        QTest::addColumn<bool>("target");
        QTest::addColumn<bool>("redirect");

        QTest::newRow("https anywhere") << "https://a.example/"
                                        << "https://b.example/x" << false << true << true;
        QTest::newRow("plain http refused") << "https://a.example/"
                                            << "http://b.example/" << false << false << false;
        QTest::newRow("plain http allowed by the caller")
            << "http://a.example/"
            << "http://b.example/" << true << true << true;
        // allowPlainHttp makes the address itself acceptable but does not cover a step down from
        // https, so the two results differ.
        QTest::newRow("https to http refused even when allowed")
            << "https://a.example/"
            << "http://b.example/" << true << true << false;
        QTest::newRow("loopback plain http") << "http://127.0.0.1/"
                                             << "http://localhost:8/" << false << true << true;
        // Loopback may be reached over plain http without the flag, yet a redirect from https to
        // it is still a step down.
        QTest::newRow("https to loopback http refused")
            << "https://a.example/"
            << "http://127.0.0.1/" << false << true << false;
        QTest::newRow("ipv6 loopback") << "http://[::1]/"
                                       << "http://[::1]:9/" << false << true << true;
        // The flag is on here and in the next row to show that it opens http only, not other
        // schemes.
        QTest::newRow("other schemes refused") << "https://a.example/"
                                               << "ftp://a.example/f" << true << false << false;
        QTest::newRow("file refused") << "https://a.example/"
                                      << "file:///etc/passwd" << true << false << false;
    }

    void addressesAndRedirectsFollowThePolicy()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowPlainHttp);
        QFETCH(bool, target);
        QFETCH(bool, redirect);
        QCOMPARE(HttpAddressPolicy::allowsTarget(QUrl(to), allowPlainHttp), target);
        QCOMPARE(HttpAddressPolicy::allowsRedirect(QUrl(from), QUrl(to), allowPlainHttp), redirect);
    }

    // A plain http address outside loopback, with the request's defaults left alone. The refusal
    // comes back as an error with status 0, since there was no response to take a status from.
    void refusedAddressSendsNothing()
    {
        NetworkHttpClient client;
        HttpRequest request;
        request.url = QUrl("http://collector.example/api/send");
        const HttpResponse response = await(client.send(request));
        QCOMPARE(response.error, HttpError::RefusedAddress);
        QCOMPARE(response.status, 0);
    }

    void httpsToHttpRedirectIsRefused()
    {
        if (m_tlsPort == 0) {
            QSKIP("openssl is not installed; no loopback certificate");
        }
        // This client is given the certificate made at start-up. The direct request comes first to
        // prove that the TLS connection works, so the refusal that follows can only be due to the
        // redirect.
        NetworkHttpClient client({m_certificate});
        const HttpResponse direct = await(client.send(tls("/status/200")));
        QCOMPARE(direct.error, HttpError::None);
        QCOMPARE(direct.status, 200);

        const HttpResponse downgraded = await(client.send(tls("/to-plain")));
        QCOMPARE(downgraded.error, HttpError::RefusedRedirect);
        QVERIFY(downgraded.body.isEmpty());
    }

    void untrustedCertificateIsNeverIgnored()
    {
        if (m_tlsPort == 0) {
            QSKIP("openssl is not installed; no loopback certificate");
        }
        // Same server and path as the direct request that succeeds with the certificate. Without
        // it the self-signed certificate must fail the connection before any status is read.
        NetworkHttpClient client; // the system authorities only
        const HttpResponse response = await(client.send(tls("/status/200")));
        QCOMPARE(response.error, HttpError::Tls);
        QCOMPARE(response.status, 0);
    }

    void downloadRenamesOnlyWhenComplete()
    {
        QTemporaryDir dir;
        // "nested" does not exist yet, so the download has to create the directory. The data goes
        // to partPath(target) first, and that file must be gone afterwards.
        const QString target = dir.filePath("nested/package.bin");
        NetworkHttpClient client;
        QList<qint64> seen;
        const HttpResponse response =
            await(client.download(plain("/large"), target, [&seen](qint64 received, qint64 total) {
                QCOMPARE(total, qint64(1024 * 1024));
                seen.append(received);
            }));
        QCOMPARE(response.error, HttpError::None);
        QVERIFY(response.body.isEmpty());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(1024 * 1024, 'L'));
        QVERIFY(!QFile::exists(HttpClient::partPath(target)));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), qint64(1024 * 1024));
    }

    void failedDownloadLeavesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<HttpError>("error");
        QTest::newRow("cancelled half-way") << "cancel" << HttpError::Cancelled;
        QTest::newRow("cut short of its Content-Length") << "truncated" << HttpError::Incomplete;
        // send() treats a 404 as an answer, but for a download it is an error; otherwise the error
        // page would end up as the target file.
        QTest::newRow("error status") << "404" << HttpError::UnexpectedStatus;
    }

    void failedDownloadLeavesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(HttpError, error);
        QTemporaryDir dir;
        const QString target = dir.filePath("package.bin");
        NetworkHttpClient client;
        CancelToken cancel;
        HttpProgress progress;
        HttpRequest request;
        if (kind == "cancel") {
            // The route sends 1000 of 10000 bytes and then goes silent, so progress is sure to see
            // a half-done transfer. The 10 s body limit keeps BodyTimeout from getting in before
            // the cancellation.
            request = plain("/stall");
            request.bodyTimeout = 10s;
            // The token is captured by value, and cancelling this copy has to stop the download
            // that was given another one: copies share one state.
            progress = [cancel](qint64 received, qint64 total) {
                if (received > 0 && received < total) {
                    cancel.cancel();
                }
            };
        } else if (kind == "truncated") {
            // This server has its own port, so plain() cannot build the address.
            request.url =
                QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_truncating.serverPort()));
        } else {
            request = plain("/status/404");
        }
        const HttpResponse response =
            await(client.download(request, target, std::move(progress), cancel));
        QCOMPARE(response.error, error);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(HttpClient::partPath(target)));
    }

    void blockingDownloadCancelledFromAnotherThread()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("package.bin");
        NetworkHttpClient client;
        CancelToken cancel;
        HttpRequest request = plain("/stall");
        request.bodyTimeout = 10s;
        // The worker uses the locals by reference, so they must stay alive until the future has
        // finished.
        QFuture<HttpResponse> future =
            QtConcurrent::run([&] { return client.downloadBlocking(request, target, {}, cancel); });
        // Waits for the part file so that the cancellation meets a download under way and not one
        // that has yet to start. The wait also turns the loop that the server needs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(HttpClient::partPath(target)), 10000);
        QTest::qWait(100);
        cancel.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        QCOMPARE(future.result().error, HttpError::Cancelled);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(HttpClient::partPath(target)));
    }

    void slowPeerIsStoppedAtTheTotalLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("download");
        QTest::newRow("body dripping, kept in memory") << "/body" << false;
        QTest::newRow("body dripping, into a file") << "/body" << true;
        // There is no file variant of this row: "/body" already covers both kinds of transfer.
        QTest::newRow("headers dripping") << "/headers" << false;
    }

    void slowPeerIsStoppedAtTheTotalLimit()
    {
        QFETCH(QString, path);
        QFETCH(bool, download);
        HttpRequest request;
        request.url =
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_dripping.serverPort()).arg(path));
        // A byte comes every 100 ms, so neither 10 s limit can run out. Only the total limit of
        // 800 ms can end the exchange, and the bound of 3000 ms below shows that it was not one of
        // the others.
        request.headerTimeout = 10s;
        request.bodyTimeout = 10s;
        request.totalTimeout = 800ms;
        QTemporaryDir dir;
        const QString target = dir.filePath("package.bin");
        NetworkHttpClient client;
        QElapsedTimer elapsed;
        elapsed.start();
        const HttpResponse response =
            download ? await(client.download(request, target)) : await(client.send(request));
        QCOMPARE(response.error, HttpError::DeadlineExceeded);
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(response.body.isEmpty());
        // In the "/headers" row the response head is still incomplete at the limit, so no body
        // byte can have been counted.
        if (path == "/body") {
            QVERIFY(response.bodyBytes > 0); // bytes kept coming until the limit
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(HttpClient::partPath(target)));
    }

    // The fake must follow the download rules of the real client: a status of 500 gives
    // UnexpectedStatus and no file, 200 writes the file.
    void fakeAnswersAndRecords()
    {
        FakeHttpClient fake;
        fake.setHandler([](const HttpRequest& request) {
            HttpResponse response;
            response.status = request.url.path() == "/ok" ? 200 : 500;
            response.body = "body";
            return response;
        });
        QCOMPARE(await(fake.send(plain("/ok"))).status, 200);
        QTemporaryDir dir;
        const QString target = dir.filePath("f");
        QCOMPARE(fake.downloadBlocking(plain("/bad"), target, {}, {}).error,
                 HttpError::UnexpectedStatus);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(fake.downloadBlocking(plain("/ok"), target, {}, {}).error, HttpError::None);
        QVERIFY(QFile::exists(target));
        // One send() and two downloads make three; the failed download is recorded as well.
        QCOMPARE(fake.requests().size(), 3);
    }

    // Lets go of the parked responders while the servers they came from still exist.
    void cleanupTestCase() { m_held.clear(); }

private:
    // Both servers get the same routes. "/to-localhost" and "/to-plain" use m_port and so lead to
    // the plain server, even when asked over TLS.
    void addRoutes(QHttpServer& server)
    {
        server.route("/status/<arg>", [](int code) {
            return QHttpServerResponse(QByteArray("status ") + QByteArray::number(code),
                                       static_cast<StatusCode>(code));
        });
        // Counts down through relative redirects: "/redirect/2" leads to 1, then to 0, which
        // answers "arrived".
        server.route("/redirect/<arg>", [](int left) {
            if (left <= 0) {
                return QHttpServerResponse(QByteArray("arrived"));
            }
            return redirectTo("/redirect/" + QByteArray::number(left - 1));
        });
        // The tag is compared with its quotes, since they are part of the header's value.
        server.route("/etag", [](const QHttpServerRequest& request) {
            if (request.value("If-None-Match") == "\"v1\"") {
                return QHttpServerResponse(StatusCode::NotModified);
            }
            QHttpServerResponse response(QByteArray("catalogue"));
            response.addHeader("ETag", "\"v1\"");
            return response;
        });
        server.route("/to-localhost", [this] {
            return redirectTo(QByteArray("http://localhost:") + QByteArray::number(m_port) +
                              "/localhost-seen");
        });
        server.route("/localhost-seen", [this](const QHttpServerRequest& request) {
            m_lastAuthorizationAtLocalhost = request.value("Authorization");
            return QHttpServerResponse(QByteArray("seen"));
        });
        server.route("/large", [] { return QHttpServerResponse(QByteArray(1024 * 1024, 'L')); });
        // Puts a fixed prefix before the received body, so a match shows that the body arrived
        // whole.
        server.route("/echo", [](const QHttpServerRequest& request) {
            return QHttpServerResponse(QByteArray("POST ") + request.body());
        });
        server.route("/to-plain", [this] {
            return redirectTo(QByteArray("http://127.0.0.1:") + QByteArray::number(m_port) +
                              "/status/200");
        });
        // Headers and part of the body, then silence; the responder is kept so the
        // connection stays open.
        server.route("/stall", [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
            responder.writeStatusLine(StatusCode::Ok);
            // Announces the full length although only part of it follows; this is what lets a
            // client see that the body is unfinished.
            responder.writeHeaders({{"Content-Length", QByteArray::number(kStallLength)}});
            responder.writeBody(QByteArray(kStallSent, 's'));
            m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        });
        server.route(
            "/silent", [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
                // Nothing is written, not even a status line, so only the client's header limit
                // can end the wait.
                m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
            });
        // A body that keeps coming with no length announced.
        server.route(
            "/endless", [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
                responder.writeStatusLine(StatusCode::Ok);
                responder.writeHeaders({{"Content-Type", "application/octet-stream"}});
                for (int i = 0; i < 64; ++i) {
                    responder.writeBody(QByteArray(16 * 1024, 'e'));
                }
                // Parked instead of finished, so the client is never told that the body has ended.
                m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
            });
    }

    // Uses m_port, so it works only after initTestCase(). The path must begin with a slash because
    // it follows the port directly.
    HttpRequest plain(const QString& path) const
    {
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
        return request;
    }

    HttpRequest tls(const QString& path) const
    {
        HttpRequest request;
        request.url = QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_tlsPort).arg(path));
        return request;
    }

    QHttpServer m_server;
    QHttpServer m_tlsServer;
    QTcpServer m_truncating;
    QTcpServer m_dripping;
    QTemporaryDir m_certDir;
    QSslCertificate m_certificate;
    // Filled by the route handlers and emptied once at the end. A responder that was destroyed
    // early would not keep its exchange open, which the time limit and cancellation cases need.
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
    QByteArray m_lastAuthorizationAtLocalhost;
    quint16 m_port = 0;
    // Stays 0 if there is no openssl; the TLS cases test for this before they build a request.
    quint16 m_tlsPort = 0;
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "http_client_test.moc"
