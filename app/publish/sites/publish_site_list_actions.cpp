/*
 * Asks the user to choose between editing and deleting a site and hands back the choice; carrying
 * it out is left to the caller. The popup menu gives its answer directly from exec. The sheet
 * instead runs inside a callback passed to the modal layer coordinator, and the choice travels out
 * through a shared optional that the sheet's signal fills before the overlay closes. In both, an
 * empty optional stands for no choice as well as for a failure that was logged.
 */
#include "publish/sites/publish_site_list_actions.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/sites/publish_site_actions_sheet.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_dismiss_listener.h"
#include "ui_kit/modal_overlay.h"

#include <QPointer>

MIRT_LOGGING_CATEGORY(lcSiteActions, "mirt.publish.site_actions")

namespace mirt::publish {

namespace {
constexpr double kActionsSheetScrimOpacity = 0.54;
constexpr auto kActionsSheetSurface = ui_kit::AppModalSurfaceId::publishSiteActionsSheet;
} // namespace

QCoro::Task<std::optional<PublishSiteListAction>>
PublishSiteListActions::showContextMenu(QWidget* context, QPoint globalPos)
{
    if (context == nullptr || context->window() == nullptr) {
        qCWarning(lcSiteActions) << "Publish site actions menu has no window";
        co_return std::nullopt;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("PublishSiteContextMenu"));
    menu->addItem(ui_kit::buildIconTextMenuItem(context, ui_kit::AppIcon::edit,
                                                platform::localized("Edit", "编辑"),
                                                int(PublishSiteListAction::edit)));
    menu->addItem(ui_kit::buildIconTextMenuItem(context, ui_kit::AppIcon::deleteOutline,
                                                platform::localized("Delete", "删除"),
                                                int(PublishSiteListAction::remove), true,
                                                theme.scheme.error));
    const QVariant chosen = co_await menu->exec(context, globalPos);
    // This check must come before the conversion: an invalid QVariant converts to 0, which is the
    // value of edit, so a dismissed menu would otherwise count as choosing Edit.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return PublishSiteListAction(chosen.toInt());
}

QCoro::Task<std::optional<PublishSiteListAction>>
PublishSiteListActions::showActionsSheet(QWidget* context, platform::ProviderContainer& container,
                                         core_bridge::PublishSiteListItem site)
{
    auto& layer = container.read(ui_kit::appModalLayerCoordinatorProvider);
    // Both guards turn null if their object is destroyed while the request is pending, and the
    // callback tests them before use.
    QPointer<ui_kit::AppModalLayerCoordinator> layerGuard(&layer);
    QPointer<QWidget> contextGuard(context);
    // Shared between this coroutine and the callback, so the choice can still be read after the
    // sheet is gone. It stays empty unless the chosen signal fires.
    auto answer = std::make_shared<std::optional<PublishSiteListAction>>();
    const int32_t siteId = site.id;
    try {
        co_await layer.requestOpen(kActionsSheetSurface, [contextGuard, answer, siteId, title = site.title,
                                              layerGuard]() -> QCoro::Task<> {
            try {
                if (contextGuard) {
                    ui_kit::ModalCompletion completion;
                    auto* overlay = new ui_kit::ModalOverlay(contextGuard);
                    overlay->setObjectName(QStringLiteral("overlay.publishSiteActionsSheet"));
                    const auto scheme = ui_kit::AppThemeNotifier::of(overlay).scheme;
                    QColor scrim = scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black);
                    scrim.setAlphaF(float(kActionsSheetScrimOpacity));
                    overlay->setBarrierColor(scrim);
                    auto* sheet = new PublishSiteActionsSheet(title, contextGuard);
                    overlay->setSurface(sheet, [](const QRect& area, const QWidget& surface) {
                        // Docks the sheet to the bottom edge at its preferred height, capped at
                        // the area's height. QRect::bottom() is top + height - 1, hence the + 1:
                        // with an area from y 0 of height 800 and a sheet of 300, the top is 799 +
                        // 1 - 300 = 500 and the last row is 799.
                        const int height = std::min(surface.sizeHint().height(), area.height());
                        return QRect(area.left(), area.bottom() + 1 - height, area.width(), height);
                    });
                    QObject::connect(sheet, &PublishSiteActionsSheet::chosen, overlay,
                                     [answer, overlay](int action) {
                                         *answer = PublishSiteListAction(action);
                                         // Closing comes after the store, so the answer is in
                                         // place when the closed signal ends the wait below.
                                         overlay->close();
                                     });
                    QObject::connect(sheet, &PublishSiteActionsSheet::dismissed, overlay,
                                     [overlay] { overlay->close(); });
                    QObject::connect(overlay, &ui_kit::ModalOverlay::barrierPressed, overlay,
                                     [overlay] { overlay->close(); });
                    QObject::connect(overlay, &ui_kit::ModalOverlay::escapePressed, overlay,
                                     [overlay] { overlay->close(); });
                    // The completion is a local of this coroutine and is captured by reference.
                    // Naming it as the receiver ties the connection to its lifetime, so the lambda
                    // can't run once it is destroyed.
                    QObject::connect(overlay, &ui_kit::ModalOverlay::closed, &completion,
                                     [&completion] { completion.finish(); });
                    if (layerGuard) {
                        // Another surface opening closes this one.
                        new ui_kit::ModalDismissListener(
                            layerGuard->bus(), kActionsSheetSurface, [overlay] { overlay->close(); }, overlay);
                    }
                    overlay->open();
                    sheet->setFocus(Qt::PopupFocusReason);
                    co_await completion.wait();
                }
            } catch (...) {
                platform::Logging::logFailure(
                    lcSiteActions(), QStringLiteral("显示发布站点操作 Sheet 失败 siteId=%1").arg(siteId),
                    std::current_exception());
                // Drops a choice made before the failure, so the caller sees none rather than
                // acting on a half-finished sheet.
                answer->reset();
            }
            // Placed after the catch so that the coordinator is told on each path: a normal close,
            // a logged failure, and a context that vanished before the sheet was built.
            if (layerGuard)
                layerGuard->notifyClosed(kActionsSheetSurface);
        });
    } catch (...) {
        // Reached when the request itself throws; errors from showing the sheet are handled inside
        // the callback.
        platform::Logging::logFailure(
            lcSiteActions(), QStringLiteral("协调器打开发布站点操作 Sheet 失败 siteId=%1").arg(siteId),
            std::current_exception());
        co_return std::nullopt;
    }
    co_return *answer;
}

} // namespace mirt::publish
