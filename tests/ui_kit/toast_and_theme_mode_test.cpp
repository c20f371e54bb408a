/*
 * Exercises toasts, the stored theme mode and the recolouring of widgets and icons on a theme
 * switch. The toast cases install a layer on a window, raise messages through showToast and watch
 * the layer's list empty as the event loop runs. The mode cases put a notifier over an in-memory
 * store and let pending events deliver the stored value. The icon case changes the theme applied
 * to the whole application, so it ends by applying the light one again.
 */
#include "platform/in_memory_preferences_store.h"
#include "qtest_registry.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme.h"
#include "ui_kit/theme_mode_notifier.h"
#include "ui_kit/theme_recolour.h"
#include "ui_kit/toast_layer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

using namespace mirt::ui_kit;
using namespace std::chrono_literals;

class ToastAndThemeModeTest : public QObject {
    Q_OBJECT

private slots:
    // Without a time of its own a toast stays as long as its kind asks: a success about three
    // seconds, the others about five.
    void toastsStayForTheirKindsTime()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastLayer* layer = ToastLayer::install(&window);
        QElapsedTimer clock;
        // The clock starts before the first toast is raised, so no toast is ever older than the
        // clock says. A lower bound read from it can then not be blamed on a late start.
        clock.start();
        showToast(&window, QStringLiteral("success"), ToastKind::success);
        showToast(&window, QStringLiteral("info"), ToastKind::info);
        showToast(&window, QStringLiteral("warning"), ToastKind::warning);
        showToast(&window, QStringLiteral("error"), ToastKind::error);
        const QStringList longer{QStringLiteral("info"), QStringLiteral("warning"),
                                 QStringLiteral("error")};
        // Waits for a moment on the shared clock, not for a span, so time spent in earlier checks
        // is not added on. If the moment has passed, the difference is negative and is held at 0.
        const auto waitUntil = [&clock](int ms) {
            QTest::qWait(std::max<int>(0, ms - clock.elapsed()));
        };

        // Only the lower bounds are timed: a busy machine fires timers late, never much early.
        waitUntil(2700);
        // At 2.7 seconds even the success, due at about three, has to be there still.
        QCOMPARE(layer->toastCount(), 4);
        // The success goes first...
        QTRY_COMPARE_WITH_TIMEOUT(layer->messages(), longer, 20000);
        // ...and the others stay well past its time.
        waitUntil(4500);
        // At 4.5 seconds the three others are short of their five; the list also fixes their order
        // as the order they were raised in.
        QCOMPARE(layer->messages(), longer);
        QTRY_COMPARE_WITH_TIMEOUT(layer->toastCount(), 0, 20000);
    }

    void toastsShowOverTheWindowAndExpire()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastLayer* layer = ToastLayer::install(&window);
        showToast(&window, QStringLiteral("Saved"), ToastKind::success);
        // An explicit time overrides the one of the kind: this error goes after 50 ms, not after
        // about five seconds.
        showToast(&window, QStringLiteral("Quick"), ToastKind::error, 50ms);
        QCOMPARE(layer->toastCount(), 2);
        QVERIFY(layer->isVisible());
        // The layer's geometry is in its parent's coordinates, so it can be held against the
        // window's own rect directly.
        QVERIFY(window.rect().contains(layer->geometry()));

        QTRY_COMPARE_WITH_TIMEOUT(layer->messages(), QStringList{QStringLiteral("Saved")}, 1000);
        // Some two seconds in, the success with its default time of about three must remain. It
        // then has up to two more to go, and the emptied layer has to hide itself.
        QTest::qWait(2000);
        QCOMPARE(layer->toastCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(layer->toastCount(), 0, 2000);
        QVERIFY(!layer->isVisible());
    }

    // Start-up can report something before the window is up: the first window shows it.
    void aToastRaisedBeforeAnyWindowShowsInTheFirstOne()
    {
        // This overload names no window, so the message has to be kept until a layer is installed.
        showToast(QStringLiteral("Unsaved edits from the last session were restored"),
                  ToastKind::info);
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastLayer* layer = ToastLayer::install(&window);
        QTRY_COMPARE(layer->messages(),
                     QStringList{QStringLiteral("Unsaved edits from the last session were restored")});
        QWidget second;
        ToastLayer* secondLayer = ToastLayer::install(&second);
        // Gives the second layer a chance to pick up the message before the check that it did not:
        // a kept toast is handed over once.
        QTest::qWait(50);
        QCOMPARE(secondLayer->toastCount(), 0);
    }

    // A narrow window's floating buttons (new note, preview) sit in its bottom-right corner:
    // the toasts stand above them there, and near the bottom edge on wide windows.
    void toastsClearTheFloatingButtonsOfNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("clearance");
        // The two widths lie on either side of 600, the limit this test uses for a narrow window.
        QTest::newRow("500") << 500 << ToastLayer::kNarrowBottomClearance;
        QTest::newRow("800") << 800 << ToastLayer::kBottomMargin;
    }

    void toastsClearTheFloatingButtonsOfNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(int, clearance);
        QWidget window;
        window.resize(width, 800);
        window.show();
        ToastLayer* layer = ToastLayer::install(&window);
        showToast(&window, QStringLiteral("Unsaved edits from the last session were restored"),
                  ToastKind::info);
        // QRect::bottom() is the last row inside the rectangle, one less than the real edge. A
        // layer whose bottom() is 699 in an 800 high window leaves 800 - 700 = 100.
        QCOMPARE(window.height() - (layer->geometry().bottom() + 1), clearance);
        // The preview button: 48 wide, 24 from the corner.
        const QRect previewButton(width - 72, 800 - 72, 48, 48);
        // At width 500 the button covers x 428 to 475 and y 728 to 775. On wide windows there is
        // no such button to clear, so overlap is not checked.
        if (width < 600)
            QVERIFY(!layer->geometry().intersects(previewButton));
    }

    void storedThemeMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<ThemeMode>("expected");
        // A null string stands for no entry at all, which an empty string would not;
        // storedThemeMode tests isNull() for that reason.
        QTest::newRow("nothing stored") << QString() << false << ThemeMode::light;
        QTest::newRow("dark") << "dark" << false << ThemeMode::dark;
        QTest::newRow("system") << "system" << false << ThemeMode::system;
        QTest::newRow("wrong case is invalid") << "Dark" << false << ThemeMode::light;
        // The store does hold dark here, so ending up light shows that a failed read falls back to
        // the default.
        QTest::newRow("unreadable store") << "dark" << true << ThemeMode::light;
    }

    void storedThemeMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, failing);
        QFETCH(ThemeMode, expected);
        mirt::platform::InMemoryPreferencesStore prefs;
        if (!stored.isNull())
            prefs.setString(QString::fromLatin1(ThemeModeNotifier::kPreferenceKey), stored);
        // Failure is switched on only after the value is written, so that the entry exists and
        // just the reading goes wrong.
        prefs.setFailing(failing);
        ThemeModeNotifier notifier(prefs);
        // The constructor does not deliver the stored mode: the state is light until the event
        // loop has run, whatever the store holds.
        QCOMPARE(notifier.state(), ThemeMode::light);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(notifier.state(), expected);
    }

    void settingTheModeStoresIt()
    {
        mirt::platform::InMemoryPreferencesStore prefs;
        prefs.setString(QString::fromLatin1(ThemeModeNotifier::kPreferenceKey),
                        QStringLiteral("system"));
        ThemeModeNotifier notifier(prefs);
        // A choice made before the stored mode was read wins.
        notifier.setTheme(ThemeMode::dark);
        // Lets the pending read of the stored system mode finish, the moment at which it could
        // overwrite the choice.
        QCoreApplication::processEvents();
        QCOMPARE(notifier.state(), ThemeMode::dark);
        QCOMPARE(prefs.getString(QString::fromLatin1(ThemeModeNotifier::kPreferenceKey)),
                 std::optional<QString>(QStringLiteral("dark")));
    }

    void aThemeSwitchCarriesColoursAWidgetSetForItself()
    {
        const AppColorScheme light = AppColorScheme::light();
        const AppColorScheme dark = AppColorScheme::dark();
        QWidget window;
        auto* title = new QLabel(QStringLiteral("Theme"), &window);
        QPalette palette = title->palette();
        // Setting the role on the label's own palette marks its brush as set, so it no longer
        // comes from the parent. Only a recolouring can move it to the dark scheme.
        palette.setColor(QPalette::WindowText, light.onSurface);
        title->setPalette(palette);
        auto* hint = new QLabel(QStringLiteral("Light theme"), &window);
        // One sheet holds a role colour at half opacity and a colour of its own. The first must
        // change with its opacity kept, and the text around it must stay as it is, character for
        // character.
        hint->setStyleSheet(QStringLiteral("color: %1; border: 1px solid rgba(1, 2, 3, 255);")
                                .arg(AppStyle::cssColor(light.onSurfaceVariant, 0.5)));
        auto* plain = new QLabel(QStringLiteral("inherits"), &window);
        auto* own = new QLabel(QStringLiteral("own colour"), &window);
        QPalette ownPalette = own->palette();
        ownPalette.setColor(QPalette::WindowText, QColor(1, 2, 3));
        own->setPalette(ownPalette);

        ThemeRecolour::apply(light, dark, {&window, title, hint, plain, own});

        QCOMPARE(title->palette().color(QPalette::WindowText), dark.onSurface);
        QCOMPARE(hint->styleSheet(),
                 QStringLiteral("color: %1; border: 1px solid rgba(1, 2, 3, 255);")
                     .arg(AppStyle::cssColor(dark.onSurfaceVariant, 0.5)));
        // The label that inherits must not gain a brush from the recolouring, or it would stop
        // following its parent.
        QVERIFY(!plain->palette().isBrushSet(QPalette::Active, QPalette::WindowText));
        QCOMPARE(own->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    }

    void iconsInATextColourFollowTheTheme()
    {
        const AppTheme light = AppTheme::base(AppBrightness::light);
        const AppTheme dark = AppTheme::base(AppBrightness::dark);
        AppStyle::apply(light);
        // Both icons are made once and kept through the switch. The first is given a role colour
        // of the applied scheme and has to follow it; the second has a colour of its own and must
        // stay.
        const QIcon themed = AppIcons::icon(AppIcon::add, light.scheme.onSurface, 20);
        const QIcon fixed = AppIcons::icon(AppIcon::add, QColor(1, 200, 3), 20);
        auto strongest = [](const QIcon& icon) {
            const QImage image = icon.pixmap(20).toImage();
            // The search starts from alpha 0 and replaces only on a greater alpha, so the first of
            // equally opaque pixels wins. Alpha is then set to 255, leaving just the colour to
            // compare.
            QColor best(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            best.setAlpha(255);
            return best;
        };
        // Antialiased strokes: the most opaque pixel carries the colour to a few steps.
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) <
                   24;
        };
        QVERIFY(near(strongest(themed), light.scheme.onSurface));
        // An icon made for 20 pixels answers 20 when asked for 32, so it is not stretched.
        QCOMPARE(themed.actualSize(QSize(32, 32)), QSize(20, 20));

        AppStyle::apply(dark);
        // The same QIcon is asked again, so a pixmap kept from the light theme would fail here.
        QVERIFY(near(strongest(themed), dark.scheme.onSurface));
        QVERIFY(near(strongest(fixed), QColor(1, 200, 3)));
        AppStyle::apply(light);
    }
};

MIRT_REGISTER_QTEST(ToastAndThemeModeTest)
#include "toast_and_theme_mode_test.moc"
