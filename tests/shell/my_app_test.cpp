#include "platform/in_memory_preferences_store.h"
#include "platform/preferences_provider.h"
#include "qtest_registry.h"
#include "shell/app_router_view.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/core_library_error_dialog_host.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "shell/my_app.h"
#include "ui_kit/app_style.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/theme_mode_notifier.h"

#include <QTest>
#include <stdexcept>

using namespace mirt::shell;
using mirt::platform::ProviderContainer;

Q_DECLARE_METATYPE(AppHostSlot)

namespace {

std::unique_ptr<ProviderContainer> makeContainer(bool coreReady)
{
    seedCoreLibraryBootstrap(
        coreReady ? CoreLibraryBootstrapState::ready(QStringLiteral("/tmp/docs"))
                  : CoreLibraryBootstrapState::failed(
                        QStringLiteral("/tmp/docs"),
                        std::make_exception_ptr(std::runtime_error("core missing")), {}));
    auto container = std::make_unique<ProviderContainer>();
    container->overrideWith(mirt::platform::preferencesStoreProvider, [](ProviderContainer&) {
        return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
    });
    return container;
}

MyAppOptions englishOptions()
{
    MyAppOptions options;
    options.systemLocales = [] { return QList<AppLocale>{AppLocale::fromLanguageTag("en-GB")}; };
    options.systemPrefersDark = [] { return false; };
    return options;
}

} // namespace

class MyAppTest : public QObject {
    Q_OBJECT

private slots:
    void coreNotReadyLeavesOutPagesAndInnerHosts_data()
    {
        QTest::addColumn<AppHostSlot>("slot");
        QTest::addColumn<bool>("presentWhenNotReady");
        QTest::newRow("command palette") << AppHostSlot::commandPaletteLifecycle << true;
        QTest::newRow("native menu") << AppHostSlot::nativeMenuBridge << true;
        QTest::newRow("analytics") << AppHostSlot::analyticsLifecycle << true;
        QTest::newRow("core error host") << AppHostSlot::coreLibraryErrorDialog << true;
        QTest::newRow("update dialog") << AppHostSlot::updateDialog << false;
        QTest::newRow("quick actions") << AppHostSlot::quickActions << false;
        QTest::newRow("share intents") << AppHostSlot::shareIntentListener << false;
        QTest::newRow("key bindings") << AppHostSlot::commandPaletteRootShortcuts << false;
    }

    void coreNotReadyLeavesOutPagesAndInnerHosts()
    {
        QFETCH(AppHostSlot, slot);
        QFETCH(bool, presentWhenNotReady);
        for (const bool ready : {false, true}) {
            auto container = makeContainer(ready);
            MyApp app(*container, englishOptions());
            const bool present = ready || presentWhenNotReady;
            QCOMPARE(app.host(slot) != nullptr, present);
            QCOMPARE(app.routerView() != nullptr, ready);
            auto* coreHost = qobject_cast<CoreLibraryErrorDialogHost*>(
                app.host(AppHostSlot::coreLibraryErrorDialog));
            QVERIFY(coreHost != nullptr);
            QCOMPARE(coreHost->fatalScreen() != nullptr, !ready);
            if (!ready)
                QVERIFY(coreHost->fatalScreen()->detail().contains(QStringLiteral("core missing")));
        }
    }

    void themeModeSwitchesLookAndKeepsThePage()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.resize(900, 600);
        app.show();
        QVERIFY(app.router().go(QStringLiteral("/note/abc")));
        QWidget* page = app.routerView()->currentPage();
        QVERIFY(!app.theme().isDark());

        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::dark);
        QVERIFY(app.theme().isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x0F, 0x14, 0x17));
        QCOMPARE(app.routerView()->currentPage(), page);
        // The old look fades out above the page and then goes.
        QVERIFY(app.findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) != nullptr);
        QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) == nullptr);

        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::system);
        QVERIFY(!app.theme().isDark());
    }

    void textSizeScalesTheTheme()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.setUiFontScaleFactor(20 / 12.88);
        QCOMPARE(qRound(app.theme().controls.appBarHeight * 100), 5714);
        QCOMPARE(QApplication::font().pixelSize(), 20);
        app.setUiFontScaleFactor(14 / 12.88);
        QCOMPARE(QApplication::font().pixelSize(), 14);
    }

    void pointerReleaseWakesTheFrameOnce()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.resize(600, 400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const int before = mirt::ui_kit::FrameRepair::wakeCount();
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(mirt::ui_kit::FrameRepair::wakeCount(), before + 1);
    }
};

MIRT_REGISTER_QTEST(MyAppTest)
#include "my_app_test.moc"
