/*
 * Builds the whole application frame on a container with an in-memory store and checks what it
 * holds together: its host widgets, pages, theme, text size, commands and window. The container
 * supplies the state, such as theme mode and command bus, and MyApp turns it into widgets, a
 * palette and a style. Much of what is checked belongs to the process and not to one window, among
 * it the application palette and font, the root navigator key and the active localization. That is
 * why several tests look at what remains after the frame is gone. The container is always declared
 * before the MyApp that uses it, so that it is destroyed after it.
 */
#include "commands/active_editor_command_notifier.h"
#include "commands/command_palette_bus.h"
#include "commands/command_palette_root_shortcuts.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "platform/preferences_provider.h"
#include "qtest_registry.h"
#include "shell/app_router_view.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/core_library_error_dialog_host.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "shell/my_app.h"
#include "shell/standalone_notice.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/route_page_app_bar.h"
#include "ui_kit/theme_mode_notifier.h"
#include "ui_kit/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

using namespace mirt::shell;
using mirt::platform::ProviderContainer;

// Lets these enums be used as test data columns, which pass through QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(AppHostSlot)
Q_DECLARE_METATYPE(mirt::ui_kit::ThemeMode)

namespace {

// Seeds the library state before any MyApp is built. The failed state carries an exception whose
// message, "core missing", is later looked for on the fatal screen. Each call seeds anew, so one
// test can go through both states.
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

// Reads the theme whenever the application palette changes, as the list tab bar does.
class PaletteFollower final : public QWidget {
public:
    using QWidget::QWidget;
    // Stays an invalid colour until the first palette change arrives, so a follower that was never
    // told cannot pass a comparison with a real theme colour.
    QColor seen;

protected:
    // Reads the theme during the event and not later, which is the point of the class: if the
    // palette changed before the theme state did, the old surface colour would be caught here.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            seen = mirt::ui_kit::AppThemeNotifier::of(this).scheme.surface;
        QWidget::changeEvent(event);
    }
};

// Fixes the language and the brightness so that the results do not depend on the machine. With
// these options the system mode always means the light look.
MyAppOptions englishOptions()
{
    MyAppOptions options;
    options.systemLocales = [] { return QList<AppLocale>{AppLocale::fromLanguageTag("en-GB")}; };
    options.systemPrefersDark = [] { return false; };
    return options;
}

// Undoes the sRGB gamma of each channel and weighs them by how bright they look to the eye. The
// channels run from 0 to 1, so black gives 0, white gives 1 and a mid grey of 0.5 only about 0.21.
double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    // The larger value goes on top, so the order of the arguments does not matter. White on black
    // gives 1.05 / 0.05 = 21, and a colour against itself gives 1.
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns a page without a parent, so the receiver has to take it over. The layouts give the
// widgets added to them a parent within the page, and they are deleted with it.
QWidget* sampleHomePage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    mirt::ui_kit::RoutePageAppBarOptions bar;
    bar.actions = {new QToolButton, new QToolButton};
    bar.onBack = [] {};
    column->addWidget(mirt::ui_kit::buildRoutePageAppBar(page, QStringLiteral("All notes"), bar));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->addWidget(new QLineEdit(QStringLiteral("Search notes")));
    auto* list = new QListWidget;
    // One title is Chinese, so the literals are read as UTF-8.
    for (const char* title : {"Weekly review", "读书笔记：深入理解计算机系统", "Trip to the coast"})
        list->addItem(QString::fromUtf8(title));
    // Selects the second row, so the picture also shows a selected item.
    list->setCurrentRow(1);
    body->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* filled = new QPushButton(QStringLiteral("New note"));
    // A dynamic property that marks the button's look. It is set before the button is first shown
    // because Qt does not restyle a widget by itself when such a property changes later.
    filled->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(filled);
    buttons->addWidget(new QPushButton(QStringLiteral("Import")));
    auto* text = new QPushButton(QStringLiteral("Help"));
    text->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(text);
    buttons->addStretch(1);
    body->addLayout(buttons);
    column->addLayout(body);
    return page;
}

} // namespace

class MyAppTest : public QObject {
    Q_OBJECT

private slots:
    // Two groups of hosts. Those marked true exist whatever the state of the core library, while
    // those marked false appear only once it is ready.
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

    // Runs each slot in both states. The update dialog, for example, must be missing in the first
    // round and present in the second. The error host is there in both, but holds a fatal screen
    // only in the failed one, which takes the place of the pages.
    void coreNotReadyLeavesOutPagesAndInnerHosts()
    {
        QFETCH(AppHostSlot, slot);
        QFETCH(bool, presentWhenNotReady);
        for (const bool ready : {false, true}) {
            auto container = makeContainer(ready);
            // Declared after the container, so at the end of each round the frame is destroyed
            // first and can still use it.
            MyApp app(*container, englishOptions());
            const bool present = ready || presentWhenNotReady;
            QCOMPARE(app.host(slot) != nullptr, present);
            QCOMPARE(app.routerView() != nullptr, ready);
            auto* coreHost = qobject_cast<CoreLibraryErrorDialogHost*>(
                app.host(AppHostSlot::coreLibraryErrorDialog));
            QVERIFY(coreHost != nullptr);
            QCOMPARE(coreHost->fatalScreen() != nullptr, !ready);
            // The text of the seeded exception must reach the user-visible detail, not just a
            // general message.
            if (!ready)
                QVERIFY(coreHost->fatalScreen()->detail().contains(QStringLiteral("core missing")));
        }
    }

    void theRootInUseNoticeIsTheAppsOwnDialog_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Shows the notice without a MyApp or a container, on nothing but a theme from the static
    // buildTheme(). It has to work that way because it appears in place of the application.
    void theRootInUseNoticeIsTheAppsOwnDialog()
    {
        QFETCH(bool, dark);
        const mirt::ui_kit::AppTheme theme = MyApp::buildTheme(
            dark ? mirt::ui_kit::AppBrightness::dark : mirt::ui_kit::AppBrightness::light,
            std::nullopt, 1.0);
        int closed = 0;
        // The window is not owned by the test and goes away by itself after the button is pressed.
        // The QPointer turns null at that moment, which is how its end is noticed.
        QPointer<QWidget> window = StandaloneNotice::show(u"Busy"_qs, u"Another window works."_qs,
                                                          u"OK"_qs, theme, [&closed] { ++closed; });
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QList<mirt::ui_kit::AppAlertDialog*> dialogs =
            mirt::ui_kit::AppAlertDialog::openDialogs(window);
        QCOMPARE(dialogs.size(), 1);
        mirt::ui_kit::AppAlertDialog* dialog = dialogs.first();
        QCOMPARE(dialog->title(), u"Busy"_qs);
        QCOMPARE(dialog->text(), u"Another window works."_qs);
        // The card lies whole inside the window, on the window's own card colour.
        QTRY_VERIFY(window->rect().contains(dialog->geometry()));
        QCOMPARE(window->grab().toImage().pixelColor(2, 2), theme.scheme.surfaceContainerHigh);
        // Showing the notice has also applied its theme to the application, so the dialog is drawn
        // in the app's style without a frame to set it.
        QCOMPARE(mirt::ui_kit::AppStyle::appliedTheme()->scheme.surface, theme.scheme.surface);
        QPushButton* ok = dialog->actionButton(u"ok"_qs);
        QVERIFY(ok != nullptr);
        QCOMPARE(ok->property("variant").toString(), u"filled"_qs);
        ok->click();
        QCOMPARE(closed, 1);
        QTRY_VERIFY(window.isNull());
        // Counted a second time once the window is gone: its disappearance must not call the
        // callback again after the click already did.
        QCOMPARE(closed, 1);
    }

    // Switches the look under an open page. The page must be the same widget afterwards, because
    // rebuilding it would lose what the user was doing there. Two kinds of follower check the
    // order of the switch: one listens to the theme state, the other to the application palette.
    void themeModeSwitchesLookAndKeepsThePage()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.resize(900, 600);
        app.show();
        QVERIFY(app.router().go(QStringLiteral("/note/abc")));
        QWidget* page = app.routerView()->currentPage();
        QVERIFY(!app.theme().isDark());
        // A screen colours its text from the theme when the theme changes, as the sidebar does.
        auto* label = new QLabel(QStringLiteral("Mirt Note"), page);
        auto& themes = container->read(mirt::ui_kit::appThemeProvider);
        auto colourLabel = [label, &themes] {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, themes.state().scheme.onSurface);
            label->setPalette(palette);
        };
        // The signal reports changes only, so the first colour has to be set by hand.
        colourLabel();
        label->show();
        QObject::connect(&themes, &mirt::platform::NotifierBase::changed, label, colourLabel);
        // Others recolour when the application palette changes, reading the theme then.
        auto* follower = new PaletteFollower(page);
        follower->show();

        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::dark);
        QVERIFY(app.theme().isDark());
        // Applying the application's style sheet must not put back the palette of the old look.
        QCOMPARE(label->palette().color(QPalette::WindowText), app.theme().scheme.onSurface);
        // Holds only if the theme state is already new when the palette change is sent out.
        QCOMPARE(follower->seen, app.theme().scheme.surface);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x0F, 0x14, 0x17));
        QCOMPARE(app.routerView()->currentPage(), page);
        // The old look fades out above the page and then goes.
        QVERIFY(app.findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) != nullptr);
        QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) == nullptr);

        // The system is set to prefer light in englishOptions(), so following it ends the dark
        // look.
        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::system);
        QVERIFY(!app.theme().isDark());
    }

    // The stored mode is written before MyApp is built and must be in force when its constructor
    // returns. A mode read in a later turn would show a light frame first.
    void pagesAreBuiltInTheStoredLook()
    {
        auto container = makeContainer(true);
        container->read(mirt::platform::preferencesStoreProvider)
            .setString(QString::fromLatin1(mirt::ui_kit::ThemeModeNotifier::kPreferenceKey),
                       QStringLiteral("dark"));
        MyApp app(*container, englishOptions());
        // Dark before the first turn of the event loop, so no page is built in the light look.
        QVERIFY(app.theme().isDark());
    }

    // Widgets that colour themselves when the theme changes (the sidebar's title) do it after
    // the application's style has been switched: a style switch afterwards would put back the
    // colours they had before, dark text on a dark page.
    void coloursSetOnAThemeChangeOutliveTheStyleSwitch()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        auto* probe = new QLabel(QStringLiteral("Mirt Note"), &app);
        auto& themes = container->read(mirt::ui_kit::appThemeProvider);
        const auto follow = [probe, &themes] {
            QPalette palette = probe->palette();
            palette.setColor(QPalette::WindowText, themes.state().scheme.onSurface);
            probe->setPalette(palette);
        };
        follow();
        // Connected after MyApp was built, so the label is told of a change after the listeners
        // the frame connected earlier.
        QObject::connect(&themes, &mirt::platform::NotifierBase::changed, probe, follow);
        app.resize(600, 400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // As at start-up, before the first theme: the platform's own style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::dark);
        QVERIFY(app.theme().isDark());
        QCOMPARE(probe->palette().color(QPalette::WindowText), app.theme().scheme.onSurface);
        // The palette and the style belong to the application and outlast this frame, so the light
        // look is put back for the tests that follow.
        container->read(mirt::ui_kit::themeModeProvider).setTheme(mirt::ui_kit::ThemeMode::light);
    }

    // Taking the frame down must not announce a change of language, or listeners that live longer
    // would redo their texts during shutdown.
    void closingAnnouncesNoLanguageToWhatOutlivesThePages()
    {
        auto container = makeContainer(true);
        QObject listener;
        int heard = 0;
        {
            MyApp app(*container, englishOptions());
            // Connected after the frame has started, so its own announcement at start-up is not
            // counted and only the teardown at the end of the block is.
            QObject::connect(&mirt::platform::ActiveLocalization::instance(),
                             &mirt::platform::ActiveLocalization::changed, &listener,
                             [&heard] { ++heard; });
        }
        QCOMPARE(heard, 0);
    }

    // The factor is the wanted pixel size over 12.88: 20 / 12.88 is about 1.553 and gives a
    // 20-pixel font. The same factor enlarges measures such as the app bar height, compared here
    // in hundredths.
    void textSizeScalesTheTheme()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.setUiFontScaleFactor(20 / 12.88);
        QCOMPARE(qRound(app.theme().controls.appBarHeight * 100), 5714);
        QCOMPARE(QApplication::font().pixelSize(), 20);
        // The second factor replaces the first. If they multiplied, the font would come out near
        // 22 pixels instead of 14.
        app.setUiFontScaleFactor(14 / 12.88);
        QCOMPARE(QApplication::font().pixelSize(), 14);
    }

    // While the frame lives, its hosts are registered as owners on the command bus, and a key
    // chord pressed on a page travels through them to the active editor. The inner block ends the
    // frame before the container, so the test can see that the owners have been withdrawn.
    void commandHostsPlugTheFrameIntoTheBus()
    {
        auto container = makeContainer(true);
        {
            MyApp app(*container, englishOptions());
            app.resize(900, 600);
            app.show();
            auto& bus = container->read(mirt::commands::commandPaletteBusProvider);
            QCOMPARE(bus.owners(),
                     (QList<QString>{QStringLiteral("app"), QStringLiteral("note_editor")}));
            QVERIFY(qobject_cast<mirt::commands::CommandPaletteRootShortcuts*>(
                app.host(AppHostSlot::commandPaletteRootShortcuts)->child()));

            // A chord pressed on a page reaches the editor holding the slot.
            QStringList received;
            // Takes the editor's place with a handler that only writes down the command ids it is
            // given.
            container->read(mirt::commands::activeEditorCommandSurfaceProvider)
                .claim(mirt::commands::makeCommandHandler(
                    [&](const mirt::commands::CommandExecuteRequest& request) {
                        received << request.commandId;
                        return true;
                    }));
            QWidget* page = app.routerView()->currentPage();
            QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            // One key press must arrive exactly once, and as the editor's command, because the
            // editor slot is taken.
            QCOMPARE(received, QStringList{QStringLiteral("editor.cmd.toggle_command_palette")});
        }
        // An owner left behind here would point to a host that no longer exists.
        QVERIFY(container->read(mirt::commands::commandPaletteBusProvider).owners().isEmpty());
    }

    // The key is shared by the process, so the order of the rounds matters: the ready one attaches
    // a view first, and the failed one must then find null and not the view of the frame before.
    void rootNavigatorKeyNamesThePagesWhileTheCoreIsReady()
    {
        QCOMPARE(appRootNavigatorKey().label(), QStringLiteral("appRootNavigator"));
        for (const bool ready : {true, false}) {
            auto container = makeContainer(ready);
            MyApp app(*container, englishOptions());
            // The cast makes the type QWidget*, the same as the other side of the comparison.
            QCOMPARE(appRootNavigatorKey().currentWidget(),
                     ready ? static_cast<QWidget*>(app.routerView()) : nullptr);
            // The overlay scope is needed in both states, since the frame has it even when there
            // are no pages.
            QVERIFY(
                mirt::ui_kit::OverlayPortalScope::isScope(app.host(AppHostSlot::overlayPortal)));
            QCOMPARE(app.windowTitle(), QStringLiteral("Mirt Note"));
        }
    }

    // A sample frame in both looks: a routed page with its app bar, fields, buttons and a list,
    // a dialog over it and a toast. Set MIRT_SCREENSHOT_DIR to keep the pictures.
    void sampleFrameInBothThemes_data()
    {
        QTest::addColumn<mirt::ui_kit::ThemeMode>("mode");
        QTest::newRow("light") << mirt::ui_kit::ThemeMode::light;
        QTest::newRow("dark") << mirt::ui_kit::ThemeMode::dark;
    }

    void sampleFrameInBothThemes()
    {
        using namespace mirt::ui_kit;
        QFETCH(ThemeMode, mode);
        auto container = makeContainer(true);
        MyAppOptions options = englishOptions();
        // Replaces the home screen, so the routed page has known content and needs no notes.
        options.screens.home = [] { return sampleHomePage(); };
        MyApp app(*container, options);
        container->read(themeModeProvider).setTheme(mode);
        app.resize(960, 640);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The picture of the old look lies over the page while it fades. Waiting for it to go
        // keeps it out of the shot.
        QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) == nullptr);

        // A dialog halfway through its entrance, or a scrim not yet at full strength, would spoil
        // the colour check below.
        ModalNavigator::setAnimationsEnabled(false);
        auto modal = AdaptiveModal::show(&app, QStringLiteral("/"), [](const ModalRouteSettings&) {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->addWidget(new QLabel(QStringLiteral("Space name")));
            column->addWidget(new QLineEdit(QStringLiteral("Reading notes")));
            auto* buttons = new QHBoxLayout;
            buttons->addStretch(1);
            buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
            auto* save = new QPushButton(QStringLiteral("Save"));
            save->setProperty("variant", QStringLiteral("filled"));
            buttons->addWidget(save);
            column->addLayout(buttons);
            // The scaffold is returned without a parent, with the body inside it.
            return new AdaptiveModalScaffold(QStringLiteral("Space settings"), body);
        });
        showToast(&app, QStringLiteral("Publish site created"), ToastKind::success);
        // Gives the dialog and the toast time to be laid out and drawn before the frame is
        // captured.
        QTest::qWait(300);

        const AppTheme& theme = app.theme();
        QCOMPARE(theme.isDark(), mode == ThemeMode::dark);
        // Text roles stand out from the surfaces they are drawn on.
        QVERIFY(contrast(theme.scheme.onSurface, theme.scheme.surface) >= 7);
        QVERIFY(contrast(theme.scheme.onSurface, theme.scheme.background) >= 7);
        QVERIFY(contrast(theme.scheme.onSurfaceVariant, theme.scheme.surface) >= 4.5);
        QVERIFY(contrast(theme.scheme.onPrimary, theme.scheme.primary) >= 4.5);

        const QImage shot = app.grab().toImage();
        // The page background away from the dialog's scrim is the theme's page colour, darkened
        // by the 40 % scrim.
        QColor expected = theme.scheme.background;
        // A black layer at 40 % leaves 60 % of each channel, so a value of 200 becomes 120.
        expected = QColor::fromRgbF(expected.redF() * 0.6f, expected.greenF() * 0.6f,
                                    expected.blueF() * 0.6f);
        const QColor corner = shot.pixelColor(shot.width() - 3, shot.height() / 2);
        // Allows a difference of 3 steps per channel for rounding when the scrim is blended. The
        // message gives both colours, so a failure can be read without the picture.
        QVERIFY2(qAbs(corner.red() - expected.red()) <= 3 &&
                     qAbs(corner.blue() - expected.blue()) <= 3,
                 qPrintable(corner.name() + QStringLiteral(" vs ") + expected.name()));
        // Without the variable nothing is written. The row's name goes into the file name, so the
        // light and the dark picture do not overwrite each other.
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/frame-") +
                              QString::fromLatin1(QTest::currentDataTag()) +
                              QStringLiteral(".png")));
        }
        // Closes the dialog while the frame still lives and waits for the result of show() to be
        // delivered, so nothing is pending when the frame is destroyed.
        app.findChild<AdaptiveModalSurface*>()->close();
        QTRY_VERIFY(modal.isReady());
    }

    // The wake counter is shared by the process, so only the difference counts. A click is a press
    // and a release, and together they must add exactly one.
    void pointerReleaseWakesTheFrameOnce()
    {
        auto container = makeContainer(true);
        MyApp app(*container, englishOptions());
        app.resize(600, 400);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const int before = mirt::ui_kit::FrameRepair::wakeCount();
        // Sent to the native window and not to a widget, so it passes through the window's normal
        // event delivery. That needs a window handle, which exists once the frame has been shown.
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(mirt::ui_kit::FrameRepair::wakeCount(), before + 1);
    }
};

// Registers the class instead of defining main() here, so the runner is supplied elsewhere. The
// moc include must follow the class, which is defined in this source file.
MIRT_REGISTER_QTEST(MyAppTest)
#include "my_app_test.moc"
