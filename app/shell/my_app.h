#pragma once

#include "platform/provider_container.h"
#include "shell/app_host_view.h"
#include "shell/app_localization_scope.h"
#include "shell/app_routes.h"
#include "ui_kit/app_theme.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::shell {

class AppRouterView;

// The hosts around every page, from the outside in.
enum class AppHostSlot {
    commandPaletteLifecycle,
    nativeMenuBridge,
    overlayPortal,
    analyticsLifecycle,
    coreLibraryErrorDialog,
    updateDialog,
    quickActions,
    shareIntentListener,
    commandPaletteRootShortcuts,
    systemBarStyle,
    gestureFrameRepairer,
    textScale,
};

struct MyAppOptions {
    using HostFactory = std::function<AppHostView*(AppHostView::ChildBuilder buildChild)>;

    AppRouteScreens screens;
    // The real host of a slot, from the feature that owns it; slots without one pass their child through.
    QMap<AppHostSlot, HostFactory> hosts;
    // The interface font's family; none for the platform's interface font.
    std::optional<QString> interfaceFont;
    // The user's interface text size in pixels divided by 12.88.
    double uiFontScaleFactor = 14 / 12.88;
    // Take both from the stored font choice and text size and follow their changes.
    bool followUserFontChoice = true;
    // Whether the system prefers a dark appearance (for the "system" theme mode).
    std::function<bool()> systemPrefersDark;
    // The system's preferred locales, for following the system language.
    AppLocalizationScope::SystemLocales systemLocales;
};

// The root view of the application: it builds the light and dark compact themes, follows the
// theme mode and the interface language, and shows the route pages inside a fixed chain of
// application-wide hosts.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThemeFadeMs = 200;

    explicit MyApp(platform::ProviderContainer& container, MyAppOptions options = {},
                   QWidget* parent = nullptr);
    ~MyApp() override;

    // Both themes follow the interface font and text size.
    void setInterfaceFont(std::optional<QString> family);
    void setUiFontScaleFactor(double userScale);

    [[nodiscard]] const ui_kit::AppTheme& theme() const { return m_theme; }
    // The route pages; null while the core is not ready.
    [[nodiscard]] AppRouterView* routerView() const;
    [[nodiscard]] AppHostView* host(AppHostSlot slot) const;
    [[nodiscard]] AppRouter& router() const;

    [[nodiscard]] static QString hostName(AppHostSlot slot);
    // The theme of one brightness: the colour scheme, the interface font and the compact
    // density at the user's scale.
    [[nodiscard]] static ui_kit::AppTheme buildTheme(ui_kit::AppBrightness brightness,
                                                     const std::optional<QString>& fontFamily,
                                                     double userScale);
    // Whether the platform's own palette is a dark one (read before the first theme).
    [[nodiscard]] static bool platformPrefersDark();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHost(int index);
    void applyTheme(bool animate);
    void fadeFromSnapshot();

    platform::ProviderContainer& m_container;
    MyAppOptions m_options;
    AppRoutes m_routes;
    std::unique_ptr<AppLocalizationScope> m_localization;
    ui_kit::AppTheme m_theme;
    QMap<AppHostSlot, QPointer<AppHostView>> m_hosts;
    QPointer<AppRouterView> m_routerView;
    QPointer<QWidget> m_outermost;
    bool m_themeApplied = false;
};

} // namespace mirt::shell
