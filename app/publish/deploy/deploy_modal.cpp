/*
 * Shows the deploy modal for one site and builds its pages by route name: the form, the history,
 * the live progress and the log of a past run. show() watches the site, lets the registry prepare,
 * then opens the navigator with a factory that calls buildRoute() for the pages. The pages move on
 * through callbacks that find the navigator or the modal from the widget they sit in. The run
 * itself lives in the registry, so closing the modal doesn't end it; just a finished session is
 * acknowledged on the way out.
 */
#include "publish/deploy/deploy_modal.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_history_page.h"
#include "publish/deploy/deploy_main_page.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_progress_page.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/provider_scope.h"

#include <QTimer>
#include <QToolButton>
#include <memory>

MIRT_LOGGING_CATEGORY(lcDeployModal, "mirt.publish.deploy_modal")

namespace mirt::publish {

using platform::localized;

namespace {

// A title-bar button whose action finds the modal through the button itself.
template <typename Make, typename Act>
QToolButton* deployBarButton(Make make, Act act, const QString& tooltip, const char* objectName,
                             const ui_kit::AppTheme& theme)
{
    // The action must be handed to make() before the button exists, so it captures a shared holder
    // that is filled right after. The QPointer inside turns null when the button is deleted, and a
    // late call then does nothing.
    auto self = std::make_shared<QPointer<QToolButton>>();
    QToolButton* button = make([self, act] {
        if (*self)
            act(self->data());
    }, tooltip, theme);
    *self = button;
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

// Does nothing when the widget is no longer inside a modal.
void closeDeployModalFrom(QWidget* widget)
{
    if (auto* scope = ui_kit::AdaptiveModalScope::maybeOf(widget))
        scope->close();
}

void pushDeployRoute(QWidget* from, const QString& name, const QVariant& arguments = {})
{
    if (auto* navigator = ui_kit::ModalNavigator::of(from))
        navigator->pushNamed(name, arguments);
}

// A page of the modal: its title, the close button at the top end, and `leading` or the
// nested page's back button at the start.
QWidget* deployFrame(const QString& title, QWidget* body, QToolButton* leading)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(body);
    ui_kit::AdaptiveModalScaffoldOptions options;
    options.leading = leading;
    options.showBackButton = true;
    options.actions = {deployBarButton(
        [](std::function<void()> onPressed, const QString& tooltip, const ui_kit::AppTheme& t) {
            return ui_kit::ModalLayout::closeButton(std::move(onPressed), tooltip, t);
        },
        [](QWidget* button) { closeDeployModalFrom(button); }, localized("Close", "关闭"),
        "DeployModalClose", theme)};
    auto* frame = new ui_kit::AdaptiveModalScaffold(title, body, options);
    frame->setObjectName(QStringLiteral("DeployModalFrame"));
    return frame;
}

} // namespace

// Marks the size of each widget from the page up to the navigator as outdated, the navigator
// included, so the layouts between them ask again. Without a navigator above the page the walk
// ends at the top-level widget.
void DeployModal::requestRelayout(QWidget* page)
{
    for (QWidget* widget = page; widget != nullptr; widget = widget->parentWidget()) {
        widget->updateGeometry();
        if (qobject_cast<ui_kit::ModalNavigator*>(widget) != nullptr)
            break;
    }
}

QWidget* DeployModal::buildRoute(platform::ProviderContainer& container,
                                 const DeployModalRouteArgs& args, const QString& name,
                                 const QVariant& arguments)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(args.context);
    // The callbacks below outlive this call, so they capture this pointer and the plain site id by
    // value and not the reference parameters.
    platform::ProviderContainer* scope = &container;
    const int32_t siteId = args.siteId;

    if (name == QLatin1String(kHistoryRoute)) {
        // The page's callback needs the page, which is still being constructed; the shared
        // QPointer is filled once the constructor returns.
        auto pageRef = std::make_shared<QPointer<QWidget>>();
        auto* page = new DeployHistoryPage(container, siteId,
                                           [pageRef](const core_bridge::DeployLogEntry& entry) {
            if (*pageRef)
                pushDeployRoute(pageRef->data(), QString::fromLatin1(kProgressLogRoute),
                                QVariant::fromValue(DeployProgressLogRouteArgs{entry}));
        });
        *pageRef = page;
        return deployFrame(localized("Deploy history", "部署历史"), page, nullptr);
    }

    if (name == QLatin1String(kProgressRoute)) {
        auto* page = new DeployProgressPage(container, std::optional<int32_t>(siteId));
        QToolButton* back = deployBarButton(
            [](std::function<void()> onPressed, const QString& tooltip,
               const ui_kit::AppTheme& t) {
                return ui_kit::ModalLayout::backButton(std::move(onPressed), tooltip, t);
            },
            [scope, siteId](QWidget* button) {
                // A seen result is forgotten; a running one goes on and the form spins.
                scope->read(publishDeployRegistryProvider).acknowledgeTerminalSession(siteId);
                // Popping comes after the acknowledgement, so the form is uncovered with the
                // finished session already dealt with.
                if (auto* navigator = ui_kit::ModalNavigator::of(button))
                    navigator->pop();
            },
            localized("Back", "返回"), "DeployProgressBack", theme);
        return deployFrame(localized("Deploy progress", "部署进度"), page, back);
    }

    if (name == QLatin1String(kProgressLogRoute)) {
        // This route can't work without the entry to show, so missing or foreign arguments give no
        // page.
        if (!arguments.canConvert<DeployProgressLogRouteArgs>()) {
            return nullptr;
        }
        auto* page =
            new DeployProgressPage(container, arguments.value<DeployProgressLogRouteArgs>().entry);
        return deployFrame(localized("Deploy progress", "部署进度"), page, nullptr);
    }

    // "/" and any other name: the form.
    auto pageRef = std::make_shared<QPointer<QWidget>>();
    DeployMainPage::Actions actions;
    actions.started = [pageRef] {
        if (*pageRef)
            pushDeployRoute(pageRef->data(), QString::fromLatin1(kProgressRoute));
    };
    actions.openHistory = [pageRef] {
        if (*pageRef)
            pushDeployRoute(pageRef->data(), QString::fromLatin1(kHistoryRoute));
    };
    // The widget the modal was opened from may be deleted while the modal is up; the QPointer lets
    // the delayed call below notice.
    QPointer<QWidget> context = args.context;
    // The page is used to close the modal and not afterwards, as it may be gone by the next turn
    // of the event loop. The timer is tied to the container, so it doesn't fire once the container
    // is destroyed.
    actions.openSettings = [pageRef, context, scope] {
        if (*pageRef)
            closeDeployModalFrom(pageRef->data());
        // After the modal has gone, so the settings open over the frame, not over it.
        QTimer::singleShot(0, scope, [context, scope] {
            const auto& open = scope->read(deployModalEnvironmentProvider).openDeploySettings;
            if (context && open)
                open(context);
        });
    };
    auto* page = new DeployMainPage(container, siteId, args.title, args.theme, std::move(actions));
    *pageRef = page;
    return deployFrame(localized("Deploy", "部署"), page, nullptr);
}

// Runs from the preparation of the history until the modal is closed. A null context or one
// without a provider container ends it at once, before anything is watched.
QCoro::Task<void> DeployModal::show(QWidget* context, int32_t siteId, QString theme, QString title)
{
    QPointer<QWidget> guard(context);
    platform::ProviderContainer* container =
        context != nullptr ? ui_kit::ProviderScope::containerOf(context) : nullptr;
    if (container == nullptr) {
        co_return;
    }
    // Both objects may be destroyed during the waits below, so they are held weakly and tested
    // again after each one.
    QPointer<platform::ProviderContainer> scope(container);
    // While the modal is up a run of the site ends in view; after, the registry tells of it.
    QPointer<PublishDeployRegistry> registry(&container->read(publishDeployRegistryProvider));
    registry->watchSite(siteId);
    // A shared_ptr runs its deleter even for a null pointer, which makes this a guard: the site is
    // unwatched whenever the coroutine ends, by an early return, an exception or normally. In the
    // normal case that is after the result has been acknowledged.
    const std::shared_ptr<void> unwatch(nullptr, [registry, siteId](void*) {
        if (registry)
            registry->unwatchSite(siteId);
    });
    // The history is tidied before any page reads it.
    co_await container->read(publishDeployRegistryProvider).prepareDialogOpen(siteId);
    if (!guard || !scope) {
        co_return;
    }
    // Anything but idle counts: a run still going, and also one that ended without its result
    // being acknowledged.
    const bool showProgress =
        scope->read(publishDeployRegistryProvider).state().sessionFor(siteId).phase !=
        DeploySessionPhase::idle;

    const DeployModalRouteArgs args{guard, siteId, title, theme};
    // A run going or unseen opens on its progress, with the form beneath it.
    auto progressPending = std::make_shared<bool>(showProgress);
    auto factory = [scope, args, progressPending](const ui_kit::ModalRouteSettings& settings)
        -> QWidget* {
        if (!scope) {
            return nullptr;
        }
        QWidget* page = buildRoute(*scope, args, settings.name, settings.arguments);
        // The null test comes first, so a page that couldn't be built doesn't use up the flag. It
        // is cleared before the push, whose own call to the factory then adds no further progress
        // page.
        if (page != nullptr && std::exchange(*progressPending, false)) {
            QPointer<QWidget> first(page);
            // The page has no navigator above it until the factory has returned it, so the push
            // waits one turn. It is dropped if the page is deleted first.
            QTimer::singleShot(0, page, [first] {
                if (first)
                    pushDeployRoute(first, QString::fromLatin1(kProgressRoute));
            });
        }
        return page;
    };
    ui_kit::AdaptiveModalOptions options;
    options.narrowPresentation = ui_kit::AdaptiveModalNarrowPresentation::fullScreen;
    try {
        (void)co_await ui_kit::AdaptiveModal::open(*container, guard,
                                                   ui_kit::AppModalSurfaceId::publishDeploy,
                                                   QString::fromLatin1(kMainRoute), factory,
                                                   options);
    } catch (...) {
        // A failure to show is logged and not passed on, so the acknowledgement below still takes
        // place.
        platform::Logging::logFailure(lcDeployModal(), QStringLiteral("Showing the deploy failed: "),
                                      std::current_exception());
    }
    // A finished or failed run is forgotten once its result has been seen; a running one stays.
    if (scope) {
        try {
            // Caught on its own, so a failure here is logged and doesn't reach the caller of
            // show().
            scope->read(publishDeployRegistryProvider).acknowledgeTerminalSession(siteId);
        } catch (...) {
            platform::Logging::logFailure(lcDeployModal(),
                                          QStringLiteral("Forgetting the deploy result failed: "),
                                          std::current_exception());
        }
    }
}

} // namespace mirt::publish
