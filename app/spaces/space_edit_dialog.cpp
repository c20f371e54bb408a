/*
 * Opens the space settings in an adaptive modal. The overload that takes only a widget finds the
 * container around it and passes on to the other, which opens the modal with a route builder; the
 * builder calls buildPage for the route "/". buildPage wraps the settings page in a scaffold whose
 * actions are the page's own New Space button and a close button.
 */
#include "spaces/space_edit_dialog.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "spaces/space_settings_page.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/provider_scope.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace mirt::spaces {

namespace {

MIRT_LOGGING_CATEGORY(lcSpaceEdit, "mirt.spaces.SpaceEditDialog")

} // namespace

QWidget* SpaceEditDialog::buildPage(platform::ProviderContainer& container)
{
    auto* page = new SpaceSettingsPage(container);
    ui_kit::AdaptiveModalScaffoldOptions options;
    options.showBackButton = false;
    options.fillHeight = true;
    options.actionSpacing = 8;
    QPointer<SpaceSettingsPage> pageGuard(page);
    QToolButton* close = ui_kit::ModalLayout::closeButton(
        [pageGuard] {
            // The scope is looked up at the click, starting from the page, because the page has no
            // parent yet while the button is being built. Without a page or a scope the click does
            // nothing.
            if (auto* scope = pageGuard ? ui_kit::AdaptiveModalScope::maybeOf(pageGuard) : nullptr)
                scope->close();
        },
        platform::localized("Close", "关闭"), ui_kit::AppThemeNotifier::of(page));
    close->setObjectName(QStringLiteral("SpaceSettingsClose"));
    options.actions = {page->newSpaceButton(), close};
    auto* scaffold = new ui_kit::AdaptiveModalScaffold(
        platform::localized("Space Settings", "空间设置"), page, options);
    scaffold->setObjectName(QStringLiteral("SpaceSettingsScaffold"));
    return scaffold;
}

QCoro::Task<void> SpaceEditDialog::show(QWidget* context)
{
    platform::ProviderContainer* container =
        context != nullptr ? ui_kit::ProviderScope::containerOf(context) : nullptr;
    if (container == nullptr)
        co_return;
    co_await show(*container, context);
}

QCoro::Task<void> SpaceEditDialog::show(platform::ProviderContainer& container, QWidget* context)
{
    if (context == nullptr)
        co_return;
    // The builder is called by the modal and may find the container gone; it then returns no page,
    // as it does for a route other than "/".
    QPointer<platform::ProviderContainer> guard(&container);
    try {
        co_await ui_kit::AdaptiveModal::open(
            container, context, ui_kit::AppModalSurfaceId::spaceEdit, QStringLiteral("/"),
            [guard](const ui_kit::ModalRouteSettings& settings) -> QWidget* {
                if (settings.name != QLatin1String("/") || !guard)
                    return nullptr;
                return buildPage(*guard);
            });
    } catch (...) {
        // The layer has been told that the surface closed by the modal's own final step.
        qCCritical(lcSpaceEdit).noquote() << "Showing space settings failed:"
                                          << platform::Logging::describe(std::current_exception());
    }
}

} // namespace mirt::spaces
