/*
 * Builds the root widget: a chain of nested host layers with the router view at its centre, under
 * one theme and one localization scope. The constructor first attaches the state container, then
 * connects the settings and installs the theme, and builds the layers last, so pages find all of
 * these in place. Later changes of theme mode, language, font or text size all pass through
 * applyTheme, which rebuilds the theme and installs it only if it differs. The destructor takes
 * the parts down in a fixed order, pages first.
 */
#include "shell/my_app.h"

#include "commands/app_command_palette_lifecycle.h"
#include "commands/command_palette_root_shortcuts.h"
#include "commands/macos_menu_channel_sink.h"
#include "commands/macos_native_menu_bridge.h"
#include "platform/platform_service_providers.h"
#include "fonts/font_notifier.h"
#include "fonts/ui_font_resolve.h"
#include "fonts/ui_font_scale_notifier.h"
#include "shell/app_router_view.h"
#include "shell/app_shell_commands.h"
#include "shell/app_update_wiring.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/core_library_error_dialog_host.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/gesture_frame_repairer.h"
#include "shell/locale_notifier.h"
#include "shell/remote_debug_log.h"
#include "platform/localized_text.h"
#include "ui_kit/accessible_name_fallback.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/keyboard_focus_ring.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/theme_mode_notifier.h"
#include "ui_kit/toast_layer.h"
#include "ui_kit/ui_text_scaler.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace mirt::shell {

namespace {

// Outermost layer first; buildHost uses the position in this array as its index, so moving an
// entry changes the nesting.
constexpr std::array kHostOrder{
    AppHostSlot::commandPaletteLifecycle,
    AppHostSlot::nativeMenuBridge,
    AppHostSlot::overlayPortal,
    AppHostSlot::analyticsLifecycle,
    AppHostSlot::coreLibraryErrorDialog,
    AppHostSlot::updateDialog,
    AppHostSlot::quickActions,
    AppHostSlot::shareIntentListener,
    AppHostSlot::commandPaletteRootShortcuts,
    AppHostSlot::systemBarStyle,
    AppHostSlot::gestureFrameRepairer,
    AppHostSlot::textScale,
};

// The platform palette as it was before the application installed its own.
const QPalette& platformPalette()
{
    // Captured on the first call and kept. The constructor makes that call before applyTheme,
    // since a later one would read the application's own colours.
    static const QPalette palette = QGuiApplication::palette();
    return palette;
}

} // namespace

QString MyApp::hostName(AppHostSlot slot)
{
    // The switch has no default, so a value outside the enumeration reaches the empty name at the
    // end.
    switch (slot) {
    case AppHostSlot::commandPaletteLifecycle:
        return QStringLiteral("AppCommandPaletteLifecycle");
    case AppHostSlot::nativeMenuBridge:
        return QStringLiteral("MacosNativeMenuBridge");
    case AppHostSlot::overlayPortal:
        return QStringLiteral("OverlayPortalScope");
    case AppHostSlot::analyticsLifecycle:
        return QStringLiteral("AnalyticsLifecycleHost");
    case AppHostSlot::coreLibraryErrorDialog:
        return QStringLiteral("CoreLibraryErrorDialogHost");
    case AppHostSlot::updateDialog:
        return QStringLiteral("AppUpdateDialogHost");
    case AppHostSlot::quickActions:
        return QStringLiteral("QuickActionsHost");
    case AppHostSlot::shareIntentListener:
        return QStringLiteral("ShareIntentListener");
    case AppHostSlot::commandPaletteRootShortcuts:
        return QStringLiteral("CommandPaletteRootShortcuts");
    case AppHostSlot::systemBarStyle:
        return QStringLiteral("SystemBarStyleRegion");
    case AppHostSlot::gestureFrameRepairer:
        return QStringLiteral("GestureFrameRepairer");
    case AppHostSlot::textScale:
        return QStringLiteral("TextScaleOverride");
    }
    return {};
}

bool MyApp::platformPrefersDark()
{
    // Judges by the window background: black has lightness 0 and counts as dark, white has 1 and
    // counts as light, and exactly 0.5 is light.
    return platformPalette().color(QPalette::Window).lightnessF() < 0.5;
}

ui_kit::AppTheme MyApp::buildTheme(ui_kit::AppBrightness brightness,
                                   const std::optional<QString>& fontFamily, double userScale)
{
    // A chosen font falls back on the platform's interface font; none uses that font alone.
    ui_kit::AppTheme theme =
        fonts::UiFontResolve::applyToTheme(ui_kit::AppTheme::base(brightness), fontFamily);
    // The text scale is set before the compact adjustment, which receives the theme with font and
    // scale already in it.
    theme.textScale = ui_kit::UiTextScaler::merge(1.0, userScale);
    return ui_kit::DesktopCompactThemeApply::applyIfNeeded(theme, userScale);
}

MyApp::MyApp(platform::ProviderContainer& container, MyAppOptions options, QWidget* parent)
    : QWidget(parent), m_container(container), m_options(std::move(options)),
      m_routes(m_options.screens)
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Mirt Note"));
    (void)platformPalette();
    // Modal sheets and overlays report how they make room for an on-screen keyboard in the
    // tagged debug log.
    ui_kit::ModalKeyboardAvoidance::setDiagnosticSink(
        [](const QString& id, const QWidget* context, int build) {
            RemoteDebugLog::logKeyboardInsets(id, context, build);
        });
    // Done before any layer is built, so widgets created below this one can find the container.
    ui_kit::ProviderScope::attach(this, &container);
    // Screen readers and the keyboard: every control named, the focused one ringed.
    ui_kit::AccessibleNameFallback::install();
    ui_kit::KeyboardFocusRing::install();

    auto& locale = container.read(localeProvider);
    // A source of system locales in the options is passed on to the scope; without one the scope
    // uses its own default.
    m_localization = m_options.systemLocales
                         ? std::make_unique<AppLocalizationScope>(locale, m_options.systemLocales)
                         : std::make_unique<AppLocalizationScope>(locale);

    auto& themeMode = container.read(ui_kit::themeModeProvider);
    // Pages colour much of themselves when they are built: build them in the stored look.
    themeMode.loadStoredModeNow();
    // Connected after the stored mode is loaded, so a change raised by that load does not run
    // applyTheme before the font choice is known. Only a change of mode asks for the fade.
    connect(&themeMode, &platform::NotifierBase::changed, this, [this] { applyTheme(true); });
    connect(m_localization.get(), &AppLocalizationScope::changed, this,
            [this] { applyTheme(false); });
    // The interface font and text size the user chose; both themes follow them live.
    auto& font = container.read(fonts::fontProvider);
    auto& textSize = container.read(fonts::uiFontScaleProvider);
    // When this is off, the font and scale given in the options stay in force and later changes of
    // the user's settings are not followed.
    if (m_options.followUserFontChoice) {
        m_options.interfaceFont = font.state();
        m_options.uiFontScaleFactor = textSize.scaleFactor();
        connect(&font, &platform::NotifierBase::changed, this,
                [this, &font] { setInterfaceFont(font.state()); });
        connect(&textSize, &platform::NotifierBase::changed, this,
                [this, &textSize] { setUiFontScaleFactor(textSize.scaleFactor()); });
    }
    // The first theme must be in place before buildHost, because pages take colours from it while
    // they are built.
    applyTheme(false);

    m_outermost = buildHost(0);
    // buildHost returns a widget without a parent; from here on this widget owns the chain.
    m_outermost->setParent(this);
}

MyApp::~MyApp()
{
    // Pages go before the localization scope: its teardown announces a language change that
    // live pages would answer by reading state the container may no longer hold.
    delete m_outermost.data();
    // What outlives the pages (a modal still open over the window) must not answer it either:
    // a settings row rebuilding itself then crashed the closing program.
    const QSignalBlocker quiet(&platform::ActiveLocalization::instance());
    // The blocker above must still be in scope here, since this reset is what triggers the
    // announcement.
    m_localization.reset();
}

AppRouterView* MyApp::routerView() const
{
    return m_routerView;
}

AppHostView* MyApp::host(AppHostSlot slot) const
{
    // Null for a slot whose layer has not been built.
    return m_hosts.value(slot);
}

AppRouter& MyApp::router() const
{
    return m_container.read(routerProvider);
}

QWidget* MyApp::buildHost(int index)
{
    // Ends the recursion: the order has twelve entries, so indexes 0 to 11 are layers and 12
    // creates the router view.
    if (index >= int(kHostOrder.size())) {
        m_routerView = new AppRouterView(router(), m_routes);
        // From here on the root navigator key leads to this view; the command palette's context
        // resolver relies on it.
        appRootNavigatorKey().attach(m_routerView);
        return m_routerView;
    }
    const AppHostSlot slot = kHostOrder[size_t(index)];
    // Each layer receives a builder for the one inside it instead of a finished widget. The
    // overlay portal at index 2, for example, gets a builder that calls buildHost(3) for the
    // analytics layer.
    AppHostView::ChildBuilder next = [this, index] { return buildHost(index + 1); };
    AppHostView* host = nullptr;
    // A factory in the options comes before the built-in choices, so it can replace any layer. It
    // takes over the builder for the inner layers and must use it for them to appear.
    if (const auto factory = m_options.hosts.value(slot))
        host = factory(std::move(next));
    else if (slot == AppHostSlot::coreLibraryErrorDialog)
        host = new CoreLibraryErrorDialogHost(m_container.read(coreLibraryBootstrapProvider),
                                              std::move(next));
    else if (slot == AppHostSlot::updateDialog) {
        // The dialog wiring needs an existing host, so the host is created first and then handed
        // over.
        host = new AppHostView(hostName(slot), std::move(next));
        AppUpdateWiring::makeDialogHost(m_container, host);
    } else if (slot == AppHostSlot::gestureFrameRepairer)
        host = new GestureFrameRepairer(std::move(next));
    else if (slot == AppHostSlot::commandPaletteLifecycle)
        host = new AppHostView(hostName(slot), [this, next = std::move(next)] {
            // The lifecycle widget becomes the host's child and gets the inner builder itself,
            // which puts one more widget between this host and the next layer.
            auto* lifecycle = new commands::AppCommandPaletteLifecycle(m_container, next);
            // Looks the widget up at each call, because the router view is created further in and
            // is not attached to the key yet.
            lifecycle->setContextResolver([] { return appRootNavigatorKey().currentWidget(); });
            AppShellCommands::install(*lifecycle, m_container);
            return lifecycle;
        });
    else if (slot == AppHostSlot::nativeMenuBridge)
        host = new AppHostView(hostName(slot), [this, next = std::move(next)] {
            auto* bridge = new commands::MacosNativeMenuBridge(
                m_container, m_container.read(commands::macosMenuSinkProvider),
                m_container.read(platform::clockProvider), next);
            // The View menu's toggles show the wide layout's panel flags as check marks.
            DesktopLayoutNotifier& layout = m_container.read(desktopLayoutProvider);
            // Sends all three flags each time, so it serves both for the first fill and for every
            // later change.
            const auto syncChecks = [bridge, &layout] {
                const DesktopLayoutState& state = layout.state();
                bridge->setCheckedItems({{QStringLiteral("toggleNavigation"), state.isNavigationOpen},
                                         {QStringLiteral("toggleProperties"), state.isPropertiesOpen},
                                         {QStringLiteral("togglePreview"), state.isPreviewOpen}});
            };
            // The bridge is the context object, so Qt drops the connection when the bridge is
            // destroyed and the captured pointer is not used after that.
            QObject::connect(&layout, &platform::NotifierBase::changed, bridge, syncChecks);
            // The signal reports later changes only; this call sets the check marks for the
            // current state.
            syncChecks();
            return bridge;
        });
    else if (slot == AppHostSlot::commandPaletteRootShortcuts)
        host = new AppHostView(hostName(slot), [this, next = std::move(next)] {
            return new commands::CommandPaletteRootShortcuts(m_container, next);
        });
    else
        host = new AppHostView(hostName(slot), std::move(next));
    // The application-wide layer that edge drawers of the home and settings pages draw into.
    if (slot == AppHostSlot::overlayPortal)
        ui_kit::OverlayPortalScope::mark(host);
    // Registered for host(), whether the layer came from a factory or was built here.
    m_hosts.insert(slot, host);
    return host;
}

void MyApp::setInterfaceFont(std::optional<QString> family)
{
    // Stops here for an equal value, which saves building a theme just to compare it.
    if (family == m_options.interfaceFont)
        return;
    m_options.interfaceFont = std::move(family);
    applyTheme(false);
}

void MyApp::setUiFontScaleFactor(double userScale)
{
    // An exact comparison: any difference, however small, rebuilds the theme.
    if (userScale == m_options.uiFontScaleFactor)
        return;
    m_options.uiFontScaleFactor = userScale;
    applyTheme(false);
}

void MyApp::applyTheme(bool animate)
{
    const ui_kit::ThemeMode mode = m_container.read(ui_kit::themeModeProvider).state();
    bool dark = mode == ui_kit::ThemeMode::dark;
    // Only the system mode asks for the platform's preference, and a probe in the options is used
    // in place of the palette test.
    if (mode == ui_kit::ThemeMode::system)
        dark = m_options.systemPrefersDark ? m_options.systemPrefersDark() : platformPrefersDark();
    ui_kit::AppTheme next =
        buildTheme(dark ? ui_kit::AppBrightness::dark : ui_kit::AppBrightness::light,
                   m_options.interfaceFont, m_options.uiFontScaleFactor);
    // The flag lets the first call through even if the new theme equals the default-constructed
    // one. After that an equal theme is not installed again, so a language change that leaves the
    // theme the same costs no restyling.
    if (m_themeApplied && next == m_theme)
        return;
    // Must come before the install below, since the picture has to show the old look. There is
    // nothing to fade on the first call or while the widget is hidden.
    if (animate && m_themeApplied && isVisible())
        fadeFromSnapshot();
    m_theme = std::move(next);
    m_themeApplied = true;
    m_container.read(ui_kit::appThemeProvider)
        .install(m_theme, [](const ui_kit::AppTheme& theme) { ui_kit::AppStyle::apply(theme); });
}

void MyApp::fadeFromSnapshot()
{
    // The page and its state stay; only a picture of the old look fades out above them.
    QWidget* top = window();
    // A child of the top-level window and not of this widget, so overlays on the window are
    // covered by the fade as well.
    auto* snapshot = new QLabel(top);
    snapshot->setObjectName(QStringLiteral("ThemeFadeSnapshot"));
    // The new label is still hidden and so is not in its own picture. If an earlier fade is
    // running, its label is visible and is captured with the rest.
    snapshot->setPixmap(top->grab());
    snapshot->setGeometry(top->rect());
    // Clicks pass through to the live page during the fade.
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    snapshot->show();
    // Needed to put the label above its siblings, among them overlays added earlier.
    snapshot->raise();
    auto* effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    // The effect and the animation both belong to the label, so if the window closes in mid-fade
    // they go with it.
    auto* fade = new QPropertyAnimation(effect, "opacity", snapshot);
    fade->setDuration(kThemeFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Without this the label would stay over the window, fully transparent.
    connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize MyApp::sizeHint() const
{
    // The chain is held by a pointer that may be null, so an invalid size is returned when there
    // is no chain.
    return m_outermost ? m_outermost->sizeHint() : QSize();
}

void MyApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the chain; this line is what keeps it filling the widget.
    if (m_outermost)
        m_outermost->setGeometry(rect());
}

void MyApp::showEvent(QShowEvent* event)
{
    // The top-level window is certain only once the widget is shown, as it may have been placed
    // inside another widget after construction. Show events can repeat, so the container is
    // attached only if the window does not have one.
    QWidget::showEvent(event);
    // Overlays and toasts live on the top-level window; they find the container there too.
    if (!ui_kit::ProviderScope::containerOf(window()))
        ui_kit::ProviderScope::attach(window(), &m_container);
    ui_kit::ToastLayer::install(window());
}

} // namespace mirt::shell
