#include "platform/in_memory_preferences_store.h"
#include "qtest_registry.h"
#include "ui_kit/theme_mode_notifier.h"
#include "ui_kit/toast_layer.h"

#include <QTest>

using namespace mirt::ui_kit;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ToastKind)

class ToastAndThemeModeTest : public QObject {
    Q_OBJECT

private slots:
    void toastDurationsByKind_data()
    {
        QTest::addColumn<ToastKind>("kind");
        QTest::addColumn<int>("ms");
        QTest::newRow("success") << ToastKind::success << 3000;
        QTest::newRow("info") << ToastKind::info << 5000;
        QTest::newRow("warning") << ToastKind::warning << 5000;
        QTest::newRow("error") << ToastKind::error << 5000;
    }

    void toastDurationsByKind()
    {
        QFETCH(ToastKind, kind);
        QFETCH(int, ms);
        QCOMPARE(defaultToastDuration(kind).count(), ms);
    }

    void toastsShowOverTheWindowAndExpire()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastLayer* layer = ToastLayer::install(&window);
        showToast(&window, QStringLiteral("Saved"), ToastKind::success);
        showToast(&window, QStringLiteral("Quick"), ToastKind::error, 50ms);
        QCOMPARE(layer->toastCount(), 2);
        QVERIFY(layer->isVisible());
        QVERIFY(window.rect().contains(layer->geometry()));

        QTRY_COMPARE_WITH_TIMEOUT(layer->messages(), QStringList{QStringLiteral("Saved")}, 1000);
        QTest::qWait(2000);
        QCOMPARE(layer->toastCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(layer->toastCount(), 0, 2000);
        QVERIFY(!layer->isVisible());
    }

    // A narrow window's floating buttons (new note, preview) sit in its bottom-right corner:
    // the toasts stand above them there, and near the bottom edge on wide windows.
    void toastsClearTheFloatingButtonsOfNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("clearance");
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
        QCOMPARE(window.height() - (layer->geometry().bottom() + 1), clearance);
        // The preview button: 48 wide, 24 from the corner.
        const QRect previewButton(width - 72, 800 - 72, 48, 48);
        if (width < 600)
            QVERIFY(!layer->geometry().intersects(previewButton));
    }

    void storedThemeMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<ThemeMode>("expected");
        QTest::newRow("nothing stored") << QString() << false << ThemeMode::light;
        QTest::newRow("dark") << "dark" << false << ThemeMode::dark;
        QTest::newRow("system") << "system" << false << ThemeMode::system;
        QTest::newRow("wrong case is invalid") << "Dark" << false << ThemeMode::light;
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
        prefs.setFailing(failing);
        ThemeModeNotifier notifier(prefs);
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
        QCoreApplication::processEvents();
        QCOMPARE(notifier.state(), ThemeMode::dark);
        QCOMPARE(prefs.getString(QString::fromLatin1(ThemeModeNotifier::kPreferenceKey)),
                 std::optional<QString>(QStringLiteral("dark")));
    }
};

MIRT_REGISTER_QTEST(ToastAndThemeModeTest)
#include "toast_and_theme_mode_test.moc"
