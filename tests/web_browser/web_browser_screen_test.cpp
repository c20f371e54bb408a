#include "qtest_registry.h"

#include "platform/fake_address_opener.h"
#include "preview/web_browser_screen.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/web/web_view_chrome_title_area.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

using mirt::preview::WebBrowserScreen;

namespace {

// Serves "/<title>" as a page with that title ("/untitled" without one) on loopback.
class TitledPageServer final : public QTcpServer {
public:
    TitledPageServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray path = request.split(' ').value(1).mid(1);
                    const QByteArray head =
                        path == "untitled" ? QByteArray() : "<title>" + path + "</title>";
                    const QByteArray body = "<html><head>" + head + "</head><body>" + path +
                                            "</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    [[nodiscard]] QString page(const char* name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(QLatin1String(name));
    }
};

} // namespace

class WebBrowserScreenTest final : public QObject {
    Q_OBJECT

    mirt::platform::FakeAddressOpener m_opener;

private slots:
    void showsTheTitleAndFollowsHistory()
    {
        int closes = 0;
        TitledPageServer server;
        const QString first = server.page("First");
        WebBrowserScreen screen(QStringLiteral("  ") + first + QStringLiteral("  "), m_opener,
                                [&closes] { ++closes; });
        screen.resize(800, 600);
        screen.show();
        QCOMPARE(screen.currentUrl(), first); // trimmed
        QVERIFY(!screen.backButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(screen.pageTitle(), QStringLiteral("First"), 15000);
        QCOMPARE(screen.titleArea()->titleLabel()->text(), QStringLiteral("First"));
        QTRY_COMPARE(screen.progress(), 0.0); // the bar fades out after the load

        const QString second = server.page("Second");
        screen.webView()->load(QUrl(second));
        QTRY_COMPARE_WITH_TIMEOUT(screen.pageTitle(), QStringLiteral("Second"), 15000);
        QTRY_VERIFY(screen.backButton()->isEnabled());
        screen.copyUrl();
        QCOMPARE(QApplication::clipboard()->text(), screen.currentUrl());
        QVERIFY(screen.currentUrl().contains(QLatin1String("Second")));

        screen.backButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen.pageTitle(), QStringLiteral("First"), 15000);
        QTRY_VERIFY(!screen.backButton()->isEnabled());
        QTRY_VERIFY(screen.canGoForward());

        screen.findChild<QToolButton*>(QStringLiteral("WebBrowserClose"))->click();
        QCOMPARE(closes, 1);
    }

    void openInSystemBrowserReportsAFailure()
    {
        WebBrowserScreen screen(QStringLiteral("http://127.0.0.1:9/a"), m_opener, {});
        screen.resize(600, 400);
        screen.show();
        m_opener.setFailing(true);
        screen.openInSystemBrowser();
        auto* bar = mirt::ui_kit::AppSnackBar::current(&screen);
        QVERIFY(bar != nullptr);
        m_opener.setFailing(false);
        screen.openInSystemBrowser();
        QCOMPARE(m_opener.opened().size(), 1);
    }
};

MIRT_REGISTER_QTEST(WebBrowserScreenTest)
#include "web_browser_screen_test.moc"
