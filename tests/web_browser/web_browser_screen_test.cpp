/*
 * Runs the preview browser screen against a loopback HTTP server, a fake clock and a fake address
 * opener, checking page titles, history, the progress bar, copying the address and handing it to
 * the system browser. Pages load in the real web engine, so their results are polled for with a
 * timeout, while the progress reset moves only when a test advances the fake clock. The load and
 * the reset meet in the clock's timer count: one active timer tells a test that the load has
 * finished.
 */
#include "qtest_registry.h"

#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "preview/web_browser_screen.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/web/web_view_chrome_title_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QWebEngineView>

using mirt::preview::WebBrowserScreen;

namespace {

// Serves "/<title>" as a page with that title ("/untitled" without one) on loopback.
class TitledPageServer final : public QTcpServer {
public:
    // Listening without a port number lets the system pick a free one, which page() then reads
    // through serverPort(). Test runs side by side therefore do not compete for a port.
    TitledPageServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    // For "GET /First HTTP/1.1" the second part is "/First", and mid(1) leaves
                    // "First". value() gives an empty array when there is no second part, so a
                    // malformed request does not index out of range.
                    const QByteArray path = request.split(' ').value(1).mid(1);
                    const QByteArray head =
                        path == "untitled" ? QByteArray() : "<title>" + path + "</title>";
                    const QByteArray body = "<html><head>" + head + "</head><body>" + path +
                                            "</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // The socket closes only after the bytes still waiting to be written have gone
                    // out, so the reply is not cut short.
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

// Saves a picture of `widget` when MIRT_SHOT_DIR names a folder (screens are looked at by eye).
void saveShot(QWidget& widget, const QString& name)
{
    // An unset variable reads as an empty string, so an ordinary run writes no picture.
    const QString folder = qEnvironmentVariable("MIRT_SHOT_DIR");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// QtTest runs the private slots on one object in the order they are declared, so the opener and
// the clock carry their state from one slot to the next.
class WebBrowserScreenTest final : public QObject {
    Q_OBJECT

    mirt::platform::FakeAddressOpener m_opener;
    mirt::platform::FakeClock m_clock;

private slots:
    void showsTheTitleAndFollowsHistory()
    {
        int closes = 0;
        TitledPageServer server;
        const QString first = server.page("First");
        WebBrowserScreen screen(QStringLiteral("  ") + first + QStringLiteral("  "), m_opener,
                                m_clock, [&closes] { ++closes; });
        screen.resize(800, 600);
        screen.show();
        QCOMPARE(screen.currentUrl(), first); // trimmed
        QVERIFY(!screen.backButton()->isEnabled());
        // The title comes from the web engine at some later moment, hence the wait. The label is
        // compared directly afterwards, so it has to be up to date as soon as pageTitle() is.
        QTRY_COMPARE_WITH_TIMEOUT(screen.pageTitle(), QStringLiteral("First"), 15000);
        QCOMPARE(screen.titleArea()->titleLabel()->text(), QStringLiteral("First"));

        // The bar stays full until the reset, then empties.
        QTRY_VERIFY_WITH_TIMEOUT(m_clock.activeTimerCount() == 1, 15000); // the load finished
        QCOMPARE(screen.progress(), 1.0);
        // Stopping one millisecond short and then adding that millisecond pins the delay to
        // exactly kProgressResetMs.
        m_clock.advance(std::chrono::milliseconds(WebBrowserScreen::kProgressResetMs - 1));
        QCOMPARE(screen.progress(), 1.0);
        m_clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(screen.progress(), 0.0);
        // The opacity is polled because it need not reach 0 at the same moment as the progress.
        QTRY_COMPARE(screen.loadingBarOpacity(), 0.0);

        const QString second = server.page("untitled");
        screen.webView()->load(QUrl(second));
        // The progress reaches 1 before the load has finished and the title is read: wait for
        // the reset timer that the finished load starts.
        QTRY_VERIFY_WITH_TIMEOUT(screen.currentUrl() == second && m_clock.activeTimerCount() == 1,
                                 15000);
        QCOMPARE(screen.progress(), 1.0);
        // Without a title the address shows alone, without its scheme.
        QVERIFY(screen.pageTitle().isEmpty());
        QVERIFY(screen.titleArea()->titleLabel() == nullptr);
        QTRY_COMPARE(screen.titleArea()->addressLabel()->text(), second.mid(int(strlen("http://"))));
        QTRY_VERIFY(screen.backButton()->isEnabled());
        screen.copyUrl();
        QCOMPARE(QApplication::clipboard()->text(), second);
        QVERIFY(mirt::ui_kit::AppSnackBar::current(&screen) != nullptr);

        screen.backButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen.pageTitle(), QStringLiteral("First"), 15000);
        QTRY_VERIFY(!screen.backButton()->isEnabled());
        QTRY_VERIFY(screen.canGoForward());
        // Copying again after going back shows that the copied address follows the history and not
        // the last address loaded.
        screen.copyUrl();
        QCOMPARE(QApplication::clipboard()->text(), first);

        screen.openMoreMenu();
        QVERIFY(screen.openMenu() != nullptr);
        // Lets the event loop run for a moment so that the menu can be painted before the picture
        // is taken.
        QTest::qWait(50);
        saveShot(screen, QStringLiteral("web_browser_menu"));
        // The Forward icon of the menu is enabled after going back.
        bool forwardEnabled = false;
        // The flag starts as false, so a menu without a Forward button fails the check just as a
        // disabled button does.
        for (QAbstractButton* button : screen.openMenu()->findChildren<QAbstractButton*>())
            if (button->toolTip() == QLatin1String("Forward") ||
                button->accessibleName() == QLatin1String("Forward"))
                forwardEnabled = button->isEnabled();
        QVERIFY(forwardEnabled);

        // The button is found by its object name, so renaming it in the screen breaks this lookup.
        screen.findChild<QToolButton*>(QStringLiteral("WebBrowserClose"))->click();
        QCOMPARE(closes, 1);
    }

    void onlyWebAddressesReachTheSystemBrowser_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://127.0.0.1:9/a" << true;
        QTest::newRow("local file") << "file:///tmp/x.html" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("preview scheme") << "vesko://web-static/a" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }

    void onlyWebAddressesReachTheSystemBrowser()
    {
        QFETCH(QString, address);
        QFETCH(bool, handedOn);
        // Each row gets its own opener, so the count checked below starts at zero and does not
        // depend on earlier rows.
        mirt::platform::FakeAddressOpener opener;
        // Asked before the view reports anything: the address shown is the one given.
        WebBrowserScreen screen(address, opener, m_clock, {});
        QCOMPARE(screen.currentUrl(), address);
        screen.openInSystemBrowser();
        QCOMPARE(opener.opened().size(), handedOn ? 1 : 0);
        // Nothing shown for an address that is not handed on.
        if (!handedOn)
            QVERIFY(mirt::ui_kit::AppSnackBar::current(&screen) == nullptr);
    }

    // The same address is tried twice, first failing and then working. The final count of 1 shows
    // that the failed attempt is not recorded as opened; it also relies on no earlier slot having
    // opened an address through the shared m_opener.
    void openInSystemBrowserReportsAFailure()
    {
        WebBrowserScreen screen(QStringLiteral("http://127.0.0.1:9/a"), m_opener, m_clock, {});
        screen.resize(600, 400);
        screen.show();
        m_opener.setFailing(true);
        screen.openInSystemBrowser();
        QVERIFY(mirt::ui_kit::AppSnackBar::current(&screen) != nullptr);
        m_opener.setFailing(false);
        screen.openInSystemBrowser();
        QCOMPARE(m_opener.opened().size(), 1);
    }
};

// The moc file included after the registration holds the meta-object code for the Q_OBJECT class
// above. The class is defined in a source file, so it would not link without that include.
MIRT_REGISTER_QTEST(WebBrowserScreenTest)
#include "web_browser_screen_test.moc"
