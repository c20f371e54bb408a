/*
 * Builds the pages of the settings modal and opens it. show() gives the modal layer a factory that
 * turns each route into a widget through buildPage, which chooses between the home list and a
 * subpage. Both builders make the body first, then the buttons, then the scaffold around them, and
 * the button callbacks reach the finished page through a shared holder. The deploy page's buttons
 * ask SettingsLeaveCheckSlot before they pop or close, and the modal's own ways of closing ask the
 * same slot.
 */
#include "settings/desktop_settings_modal.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "settings/adaptive_modal_settings_navigation.h"
#include "settings/settings_home_list_body.h"
#include "settings/settings_leave_check_slot.h"
#include "settings/settings_route_pages.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_navigator.h"

#include <QPointer>
#include <QToolButton>
#include <memory>

MIRT_LOGGING_CATEGORY(lcDesktopSettingsModal, "mirt.settings.modal")

namespace mirt::settings {

namespace {

// Finds the modal from the page at the time of the click, so the buttons need no pointer to it. A
// page that is already gone arrives as null and nothing happens.
void closeModalAround(QWidget* page)
{
    if (page == nullptr)
        return;
    if (ui_kit::AdaptiveModalScope* modal = ui_kit::AdaptiveModalScope::maybeOf(page))
        modal->close();
}

// Asks the registered leave check, then runs `leave` when the page still exists.
QCoro::Task<void> leaveGuardedPage(QPointer<QWidget> page, std::function<void(QWidget*)> leave)
{
    // The parameters are taken by value so that they live in the coroutine across this wait; the
    // QPointer turns null if the page is deleted before the answer comes.
    const bool allowed = co_await SettingsLeaveCheckSlot::confirmLeave();
    if (allowed && page)
        leave(page);
}

// The page's title speaks the language in effect, also when it is switched on the open page.
void followTitle(ui_kit::AdaptiveModalScaffold* page, const QString& name)
{
    platform::followLanguage(page, [page, name] { page->setTitle(SettingsRoutePages::title(name)); });
}

// The body needs the navigation, and the navigation needs the page that is built around the body.
// The navigation therefore starts with a null root page, for which it ignores page requests, and
// gets the real one at the end.
QWidget* buildSettingsRootPage(platform::ProviderContainer& container, QWidget* openingContext)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(openingContext);
    auto navigation = std::make_shared<AdaptiveModalSettingsNavigation>(
        openingContext, nullptr, container.read(settingsEnvironmentProvider));
    auto* body = new SettingsHomeListBody(container, navigation, true);
    // The close button is made before the page it closes, so its callback captures this shared
    // slot, which is filled once the scaffold exists.
    auto holder = std::make_shared<QPointer<QWidget>>();
    ui_kit::AdaptiveModalScaffoldOptions options;
    options.showBackButton = false;
    options.contentPadding = ui_kit::ModalLayout::settingsListContentPadding(theme);
    options.actions << ui_kit::ModalLayout::closeButton(
        [holder] { closeModalAround(*holder); }, theme);
    auto* page =
        new ui_kit::AdaptiveModalScaffold(SettingsRoutePages::title({}), body, std::move(options));
    page->setObjectName(QStringLiteral("DesktopSettingsRootPage"));
    followTitle(page, {});
    *holder = page;
    navigation->setRootPage(page);
    return page;
}

QWidget* buildSettingsSubpage(platform::ProviderContainer& container, QWidget* openingContext,
                              const QString& name, bool isInitial)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(openingContext);
    QWidget* body = SettingsRoutePages::buildPage(container, name, true);
    auto holder = std::make_shared<QPointer<QWidget>>();
    ui_kit::AdaptiveModalScaffoldOptions options;
    const bool guarded = name == QLatin1String("deploy");
    if (guarded) {
        // Leaving the deploy page asks its check first, by either button.
        options.showBackButton = false;
        // A page the modal opened on has no page beneath it to pop to, so the guarded back button
        // is added just for a deploy page that was pushed.
        if (!isInitial) {
            options.leading = ui_kit::ModalLayout::backButton(
                [holder] {
                    (void)leaveGuardedPage(*holder, [](QWidget* page) {
                        if (ui_kit::ModalNavigator* navigator = ui_kit::ModalNavigator::of(page))
                            navigator->pop();
                    });
                },
                theme);
            options.leading->setObjectName(QStringLiteral("SettingsGuardedBackButton"));
        }
        options.actions << ui_kit::ModalLayout::closeButton(
            [holder] { (void)leaveGuardedPage(*holder, closeModalAround); }, theme);
    } else {
        options.actions << ui_kit::ModalLayout::closeButton(
            [holder] { closeModalAround(*holder); }, theme);
    }
    // The options are moved into the scaffold, so buttons have to be added before this point.
    auto* page = new ui_kit::AdaptiveModalScaffold(SettingsRoutePages::title(name), body,
                                                   std::move(options));
    page->setObjectName(QStringLiteral("DesktopSettingsSubpage"));
    followTitle(page, name);
    // Subpages share one object name; this property tells them apart, as in "deploy".
    page->setProperty("settingsPage", name);
    *holder = page;
    return page;
}

} // namespace

QWidget* DesktopSettingsModal::buildPage(platform::ProviderContainer& container,
                                         QWidget* openingContext, const QString& route,
                                         bool isInitial)
{
    // A new page has to be listed here too, or its route opens the home list.
    static const QStringList pages{QStringLiteral("language"), QStringLiteral("theme"),
                                   QStringLiteral("font"),     QStringLiteral("export"),
                                   QStringLiteral("import"),   QStringLiteral("deploy")};
    // Both "/deploy" and "deploy" give "deploy"; "/" gives an empty name, which is not in the list
    // and so leads to the root page.
    const QString name = route.startsWith(QLatin1Char('/')) ? route.mid(1) : route;
    if (pages.contains(name))
        return buildSettingsSubpage(container, openingContext, name, isInitial);
    return buildSettingsRootPage(container, openingContext);
}

QCoro::Task<void> DesktopSettingsModal::show(QWidget* context,
                                             platform::ProviderContainer& container,
                                             QString initialRoute)
{
    QPointer<QWidget> guard(context);
    if (!guard)
        co_return;
    // The flag is shared so that copies of the factory agree on which page came first. Opened at
    // "/deploy", the deploy page is built as initial; opened at "/" and pushed later, it is not.
    auto first = std::make_shared<bool>(true);
    // The factory keeps a plain pointer, so the container has to outlive the modal and the pages
    // built for it.
    platform::ProviderContainer* scope = &container;
    auto factory = [scope, guard, first](const ui_kit::ModalRouteSettings& settings) -> QWidget* {
        const bool isInitial = *first;
        *first = false;
        return buildPage(*scope, guard, settings.name, isInitial);
    };
    try {
        ui_kit::AdaptiveModalOptions options;
        // Escape, the barrier and a pull-down ask the deploy page before its input is dropped,
        // as its Back and Close buttons do.
        options.confirmLeave = [] { return SettingsLeaveCheckSlot::confirmLeave(); };
        (void)co_await ui_kit::AdaptiveModal::open(container, guard,
                                                   ui_kit::AppModalSurfaceId::desktopSettings,
                                                   std::move(initialRoute), factory, options);
    } catch (...) {
        // The task still ends normally after this, so a waiting caller cannot tell a failure from
        // a closed modal.
        platform::Logging::logFailure(lcDesktopSettingsModal(),
                                      QStringLiteral("Showing the settings failed: "),
                                      std::current_exception());
    }
}

} // namespace mirt::settings
