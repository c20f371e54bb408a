/*
 * Hosts the site form and the theme picker as two routes of one modal and turns the modal's
 * closing value into a typed result. One session object is shared by the coroutine and the route
 * builder, so the form's data does not depend on the life of any page. Creating a site is the same
 * path with an empty request, followed by a toast.
 */
#include "publish/sites/publish_site_form_dialog.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/sites/publish_site_form_page.h"
#include "publish/sites/publish_site_form_session.h"
#include "publish/themes/publish_theme_picker_modal_page.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <memory>

MIRT_LOGGING_CATEGORY(lcSiteFormDialog, "mirt.publish.site_form_dialog")

namespace mirt::publish {

QCoro::Task<std::optional<PublishSiteFormResult>> PublishSiteFormDialog::show(QWidget* context,
                                                                              Request request)
{
    platform::ProviderContainer* container =
        context != nullptr ? ui_kit::ProviderScope::containerOf(context) : nullptr;
    if (container == nullptr) {
        co_return std::nullopt;
    }
    // The route builder can run later than this call, so it checks the container again through a
    // guard.
    QPointer<platform::ProviderContainer> guard(container);
    // The form page receives a plain reference to the session. The shared pointer held here and in
    // the builder is what keeps that reference valid.
    auto session = std::make_shared<PublishSiteFormSession>(
        std::move(request.existing), request.initialConfigJson, request.initialContentTagRoot,
        request.initialSpaceId);
    ui_kit::AdaptiveModalOptions options;
    options.narrowPresentation = ui_kit::AdaptiveModalNarrowPresentation::fullScreen;
    QVariant result;
    try {
        result = co_await ui_kit::AdaptiveModal::show(
            context, QStringLiteral("/"),
            [guard, session](const ui_kit::ModalRouteSettings& settings) -> QWidget* {
                if (!guard) {
                    return nullptr;
                }
                if (settings.name == QLatin1String("/")) {
                    return new PublishSiteFormPage(*guard, *session);
                }
                // The argument type is checked as well as the name, so a push without picker
                // arguments yields no page.
                if (settings.name == QLatin1String("/theme") &&
                    settings.arguments.canConvert<PublishThemePickerRouteArgs>()) {
                    return new PublishThemePickerModalPage(
                        settings.arguments.value<PublishThemePickerRouteArgs>(),
                        PublishThemePickerPage::Services::from(*guard));
                }
                return nullptr;
            },
            options);
    } catch (...) {
        // The failure is logged and not passed on. The result stays an invalid QVariant, and the
        // caller sees the same outcome as a closed form.
        platform::Logging::logFailure(lcSiteFormDialog(),
                                      QStringLiteral("Showing the publish site form failed"),
                                      std::current_exception());
    }
    // Reached on the normal and the failed path alike, because the handler above does not rethrow.
    session->dispose();
    if (result.canConvert<PublishSiteFormResult>()) {
        co_return result.value<PublishSiteFormResult>();
    }
    co_return std::nullopt;
}

QCoro::Task<void> openPublishSiteCreateFlow(QWidget* context)
{
    QPointer<QWidget> guard(context);
    // With no existing site in the request, the form creates a new one when it is saved.
    const auto result = co_await PublishSiteFormDialog::show(context, {});
    if (result && guard) {
        ui_kit::showToast(guard, platform::localized("Publish site created", "已创建发布站点"),
                          ui_kit::ToastKind::success);
    }
}

} // namespace mirt::publish
