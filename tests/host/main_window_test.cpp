/*
 * Tests the host window from outside: the loading overlay, keyboard focus, size limits, plug-ins,
 * the stored frame and the menu bar. Messages go through the engine view's application messenger,
 * the way the application itself would send them, and answers or effects are awaited because they
 * arrive in later turns of the event loop. Each test builds its own window, while auto-start, the
 * environment and the installed theme are shared by the whole process.
 */
#include "main_window.h"

#include "platform/config_paths.h"
#include "platform/method_channel.h"
#include "platform/plugin_registry.h"
#include "shell/my_app.h"
#include "ui_kit/app_style.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The host window: overlay until "ready", fixed limits, plug-ins in order.
class MainWindowTest final : public QObject {
    Q_OBJECT
private slots:
    // The setting is static and runs before the first test, so it is in force when the first
    // window is built.
    void initTestCase() { mirt::shell::AppEngineView::setAutoStart(false); }

    // The overlay's geometry is compared with the view's rect(), which starts at 0,0: it must sit
    // at the view's origin and have its full size.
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
            // This window takes the activation and loses it again by being destroyed at the end of
            // the block, which leaves the application with no active window.
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);
        // The event is sent by hand in place of a real remake. Delivery is immediate, but
        // activation is up to the window system, so the check after it polls.
        QEvent remade(QEvent::WinIdChange);
        QApplication::sendEvent(&window, &remade);
        QTRY_VERIFY(window.isActiveWindow());
    }

    void secondReadyAndOtherMethodsAreHarmless()
    {
        MainWindow window;
        window.show();
        sendOnLoadingComplete(window, QStringLiteral("somethingElse"));
        // Gives a removal queued by mistake the time to run before the overlay is checked.
        QTest::qWait(20);
        QVERIFY(window.loadingView());

        sendOnLoadingComplete(window, QStringLiteral("ready"), QVariantMap{{"x", 1}});
        // Comes before the removal asked for by the first "ready" has run, so two requests are
        // open at once. The one further down arrives when the overlay is already gone.
        sendOnLoadingComplete(window, QStringLiteral("ready"));
        QTRY_VERIFY(!window.loadingView());
        sendOnLoadingComplete(window, QStringLiteral("ready"));
        QTest::qWait(20);
        QVERIFY(window.isVisible());
    }

    // Whoever sends "ready" must not wait for a reply: the callback has to stay uncalled, even
    // after the event loop has had 30 ms to deliver one.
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
        // The keys are expected in a fixed order, so a plug-in that is added, or moved to either
        // end, needs the values below changed with it.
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
        // The answer comes later, and the empty map stands for "not yet answered".
        QTRY_VERIFY(!info.isEmpty());
        QCOMPARE(info.value("version").toString(), QStringLiteral(MIRT_VERSION));
        QCOMPARE(info.value("buildNumber").toString(), QStringLiteral(MIRT_BUILD_NUMBER));
    }

    void frameIsFittedIntoTheScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1440, 900);
        QTest::newRow("inside stays") << QRect(100, 50, 1200, 800) << QRect(100, 50, 1200, 800);
        // 1000 + 1200 is 2200, past 1440, so x becomes 1440 - 1200 = 240; in the same way y
        // becomes 900 - 800 = 100. The size is kept.
        QTest::newRow("past the right and bottom") << QRect(1000, 600, 1200, 800) << QRect(240, 100, 1200, 800);
        QTest::newRow("left of and above") << QRect(-900, -300, 1200, 800) << QRect(0, 0, 1200, 800);
        QTest::newRow("on a screen no longer there") << QRect(3000, 2000, 800, 600) << QRect(640, 300, 800, 600);
        // Both sides exceed the screen, so the frame shrinks to the screen itself and its position
        // no longer counts.
        QTest::newRow("larger than the screen") << QRect(-10, 20, 2560, 1400) << screen;
        // The axes are handled apart: 1600 is cut to 1440 and x goes to 0, while 100 + 700 still
        // fits into 900, so y and the height stay.
        QTest::newRow("wider only") << QRect(400, 100, 1600, 700) << QRect(0, 100, 1440, 700);
    }

    void frameIsFittedIntoTheScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, fitted);
        QCOMPARE(MainWindow::fitFrameToScreen(frame, QRect(0, 0, 1440, 900)), fitted);
        // A screen that does not start at the origin (a second display).
        QCOMPARE(MainWindow::fitFrameToScreen(frame.translated(1440, 0), QRect(1440, 0, 1440, 900)),
                 fitted.translated(1440, 0));
    }

    void aStoredFrameOffTheScreenOpensOnIt()
    {
        QTemporaryDir config;
        const QByteArray previous = qgetenv("MIRT_CONFIG_DIR");
        // Has to be set before the preferences path is asked for and the window is built, so that
        // both use the temporary folder.
        qputenv("MIRT_CONFIG_DIR", config.path().toUtf8());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        {
            // Kept from a larger display that sat to the lower right of this one.
            QWidget elsewhere;
            // Lies wholly outside the available area and is larger than it in both directions, so
            // the window has to be moved and shrunk.
            elsewhere.setGeometry(available.right() + 500, available.bottom() + 300, available.width() + 600,
                                  available.height() + 400);
            // Leaving the block destroys the settings object, which writes the file out before the
            // window reads it.
            QSettings settings(mirt::platform::ConfigPaths::preferencesFile(), QSettings::IniFormat);
            settings.setValue(MainWindow::kFrameAutosaveName + QStringLiteral("/frame"), elsewhere.saveGeometry());
        }
        MainWindow window;
        // The variable can be put back at once, because the stored frame is read while the window
        // is constructed.
        qputenv("MIRT_CONFIG_DIR", previous);
        QVERIFY2(available.contains(window.geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
    }

    // The window is shown before the application installs its first theme, as at a start; the
    // menu bar keeps one font and height through that and every switch of look after it.
    void menuBarKeepsItsFontAndHeightThroughThemeSwitches()
    {
        using mirt::ui_kit::AppBrightness;
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenuBar* bar = window.menuBar();
        // Puts font size, bar height and the top of the content into one text, so a single
        // comparison covers all three and a failure shows them together. Pending events are
        // handled first, so that layout caused by the theme is included.
        const auto look = [&] {
            QApplication::processEvents();
            return QStringLiteral("%1 px, %2 high, content at %3")
                .arg(QFontInfo(bar->font()).pixelSize())
                .arg(bar->height())
                .arg(window.centralWidget()->y());
        };
        mirt::ui_kit::AppStyle::apply(mirt::shell::MyApp::buildTheme(AppBrightness::light, std::nullopt, 1.0));
        // Measured after the first theme, which makes that the reference for the switches that
        // follow.
        const QString first = look();
        // Goes from light to dark, back and again to dark, so a change that adds up with each
        // switch would show as well.
        for (const AppBrightness brightness : {AppBrightness::dark, AppBrightness::light, AppBrightness::dark}) {
            mirt::ui_kit::AppStyle::apply(mirt::shell::MyApp::buildTheme(brightness, std::nullopt, 1.0));
            QCOMPARE(look(), first);
        }
    }

private:
    // Sends one message over a channel that lives for this statement only, with no callback for an
    // answer.
    static void sendOnLoadingComplete(MainWindow& window, const QString& method,
                                      const QVariant& arguments = {})
    {
        mirt::platform::MethodChannel(QStringLiteral("loading_complete"),
                                      window.engineView()->appMessenger())
            .invokeMethod(method, arguments);
    }
};

// These tests show widgets, so they need the full application object that this macro creates.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
