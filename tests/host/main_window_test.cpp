#include "main_window.h"

#include "platform/method_channel.h"
#include "platform/plugin_registry.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

// The host window: overlay until "ready", fixed limits, plug-ins in order.
class MainWindowTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mirt::shell::AppEngineView::setAutoStart(false); }

    void overlayCoversTheEngineViewUntilReady()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.loadingView());
        QCOMPARE(window.loadingView()->geometry(), window.engineView()->rect());

        sendOnLoadingComplete(window, QStringLiteral("ready"));
        // The removal runs in a later turn, never inside the handler.
        QTRY_VERIFY(!window.loadingView());
    }

    // The first web view in the window remakes its system window, which is not given the
    // keyboard by itself: the window asks for it back.
    void aRemadeSystemWindowTakesTheKeyboardBack()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The keyboard goes elsewhere and nowhere, as when the system window is remade.
        {
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);
        QEvent remade(QEvent::WinIdChange);
        QApplication::sendEvent(&window, &remade);
        QTRY_VERIFY(window.isActiveWindow());
    }

    void secondReadyAndOtherMethodsAreHarmless()
    {
        MainWindow window;
        window.show();
        sendOnLoadingComplete(window, QStringLiteral("somethingElse"));
        QTest::qWait(20);
        QVERIFY(window.loadingView());

        sendOnLoadingComplete(window, QStringLiteral("ready"), QVariantMap{{"x", 1}});
        sendOnLoadingComplete(window, QStringLiteral("ready"));
        QTRY_VERIFY(!window.loadingView());
        sendOnLoadingComplete(window, QStringLiteral("ready"));
        QTest::qWait(20);
        QVERIFY(window.isVisible());
    }

    void readyNeverGetsAnAnswer()
    {
        MainWindow window;
        bool answered = false;
        mirt::platform::MethodChannel channel(QStringLiteral("loading_complete"),
                                              window.engineView()->appMessenger());
        channel.invokeMethod(QStringLiteral("ready"), {},
                             [&](const mirt::platform::MethodResult&) { answered = true; });
        QTest::qWait(30);
        QVERIFY(!answered);
    }

    void windowLimitsAndPlugins()
    {
        MainWindow window;
        QCOMPARE(window.minimumSize(), QSize(400, 500));
        QCOMPARE(window.windowTitle(), QStringLiteral("Mirt Note"));
        const QStringList keys = window.engineView()->pluginRegistry().registeredKeys();
        QCOMPARE(keys.size(), 19);
        QCOMPARE(keys.first(), QStringLiteral("DropTargetPlugin"));
        QCOMPARE(keys.last(), QStringLiteral("WindowManagerPlugin"));
    }

    void packageInfoAnswersVersionAndBuild()
    {
        MainWindow window;
        mirt::platform::MethodChannel channel(QStringLiteral("mirt/package_info"),
                                              window.engineView()->appMessenger());
        QVariantMap info;
        channel.invokeMethod(QStringLiteral("getAll"), {},
                             [&](const mirt::platform::MethodResult& r) { info = r.value.toMap(); });
        QTRY_VERIFY(!info.isEmpty());
        QCOMPARE(info.value("version").toString(), QStringLiteral(MIRT_VERSION));
        QCOMPARE(info.value("buildNumber").toString(), QStringLiteral(MIRT_BUILD_NUMBER));
    }

private:
    static void sendOnLoadingComplete(MainWindow& window, const QString& method,
                                      const QVariant& arguments = {})
    {
        mirt::platform::MethodChannel(QStringLiteral("loading_complete"),
                                      window.engineView()->appMessenger())
            .invokeMethod(method, arguments);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
