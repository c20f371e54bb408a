/*
 * Asks for a name in a dialog, then creates the space through the list notifier, reporting a
 * failure in the log and in a toast. Both steps suspend, so the widget and the container are held
 * by guarded pointers and tested again after a wait.
 */
#include "spaces/create_app_space.h"

#include "platform/logging.h"
#include "platform/provider_container.h"
#include "spaces/create_space_dialog.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_settings_texts.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <QWidget>

namespace mirt::spaces {

namespace {

MIRT_LOGGING_CATEGORY(lcCreateAppSpace, "mirt.spaces.CreateAppSpace")

} // namespace

QCoro::Task<void> CreateAppSpace::show(QWidget* context, platform::ProviderContainer& container)
{
    if (context == nullptr)
        co_return;
    QPointer<QWidget> mounted(context);
    QPointer<platform::ProviderContainer> containerGuard(&container);
    const std::optional<QString> name = co_await CreateSpaceDialog::show(context);
    // The widget or the container may have been destroyed while the dialog was open, so this test
    // must stay ahead of the watch below.
    if (!name || name->isEmpty() || !mounted || !containerGuard)
        co_return;
    // Watched for the call, so a list nobody shows is not released half-way.
    auto spaces = containerGuard->watch(spaceListNotifierProvider);
    try {
        co_await spaces->createSpace(*name);
    } catch (...) {
        const QString error = platform::Logging::describe(std::current_exception());
        qCWarning(lcCreateAppSpace).noquote() << "Creating the space failed:" << error;
        // Creating the space suspended once more, so the earlier test of the widget no longer
        // holds; the log line needs no widget.
        if (mounted)
            ui_kit::showToast(mounted, SpaceSettingsTexts::createFailed(error),
                              ui_kit::ToastKind::error);
    }
}

} // namespace mirt::spaces
