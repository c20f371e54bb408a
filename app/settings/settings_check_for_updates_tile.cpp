/*
 * Runs a manual update check from one settings row and reports its outcome as a toast. The
 * controller holds the check's state; each of its change signals runs applyState(), which derives
 * the trailing widget, the icon colour and whether the row is enabled from the busy flag and
 * m_version. The version is read after construction and then goes through applyState() as well.
 * checkForUpdates() waits for the controller, then shows at most one toast and clears the signal
 * or error it reported.
 */
#include "settings/settings_check_for_updates_tile.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "settings/settings_icons.h"
#include "settings/settings_update_controller.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_copy_trailing.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_busy_indicator.h"
#include "ui_kit/settings/settings_list_tile_leading_icon.h"
#include "ui_kit/settings/settings_list_tile_trailing_placeholder.h"
#include "ui_kit/toast.h"

#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcCheckForUpdatesTile, "mirt.settings.update")

namespace mirt::settings {

namespace {

// The update controller's code for a package the core refused.
const QString kRefusedPackageCode = QStringLiteral("verify_failed");

} // namespace

SettingsCheckForUpdatesTile::SettingsCheckForUpdatesTile(
    SettingsUpdateController* controller,
    std::function<std::optional<SettingsVersionInfo>()> packageInfo, bool divider,
    QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("SettingsCheckForUpdatesTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ui_kit::SettingsListTileOptions options;
    options.leadingIcon = new ui_kit::SettingsListTileLeadingIcon(SettingsIcons::update());
    options.title = platform::localized("Check for updates", "检查更新");
    options.divider = divider;
    // Dropping the returned task does not cancel it: the coroutine runs on after the tap handler
    // returns.
    options.onTap = [this] { (void)checkForUpdates(); };
    m_tile = new ui_kit::SettingsListTile(std::move(options), this);
    column->addWidget(m_tile);
    if (m_controller)
        connect(m_controller, &SettingsUpdateController::changed, this,
                &SettingsCheckForUpdatesTile::applyState);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] { m_tile->setTitle(platform::localized("Check for updates", "检查更新")); });
    // m_trailingKind starts at -1, which equals no kind, so this first call installs a trailing
    // widget in every case.
    applyState();

    // The version arrives in a later turn; until then the row has no subtitle.
    QPointer<SettingsCheckForUpdatesTile> guard(this);
    QTimer::singleShot(0, this, [guard, packageInfo = std::move(packageInfo)] {
        if (!guard || !packageInfo)
            return;
        // An exception must not escape into Qt's event loop, so a failing read is logged here and
        // goes no further.
        try {
            if (const auto info = packageInfo()) {
                // m_version has to be set before applyState(), which then moves the trailing part
                // from kind 0 to the copy button, or keeps 2 while a check runs.
                guard->m_version = formatSettingsVersionSubtitle(info->version, info->buildNumber);
                guard->m_tile->setSubtitle(guard->m_version);
                guard->applyState();
            }
        } catch (...) {
            platform::Logging::logFailure(lcCheckForUpdatesTile(),
                                          QStringLiteral("Reading the version failed: "),
                                          std::current_exception());
        }
    });
}

QString SettingsCheckForUpdatesTile::formatSettingsVersionSubtitle(const QString& version,
                                                                   const QString& buildNumber)
{
    // Version "1.4.0" and build "27" give "v1.4.0 (27)". Both go into one arg() call, so a "%2"
    // inside the version is not replaced.
    return QStringLiteral("v%1 (%2)").arg(version, buildNumber);
}

void SettingsCheckForUpdatesTile::applyState()
{
    const bool busy = m_controller && m_controller->state().manualCheckBusy;
    // Busy wins over a known version. When the check ends with a version known, the kind goes from
    // 2 back to 1 and the copy button is built anew.
    const int kind = busy ? 2 : (m_version ? 1 : 0);
    // Repeated change signals with the same kind keep the present widget instead of building
    // another.
    if (kind != m_trailingKind) {
        m_trailingKind = kind;
        if (kind == 2)
            m_tile->setTrailing(new ui_kit::SettingsListTileBusyIndicator(this));
        else if (kind == 1)
            m_tile->setTrailing(new ui_kit::SettingsCopyTrailing(
                *m_version, platform::localized("Version info copied", "版本信息已复制"), this));
        else
            m_tile->setTrailing(new ui_kit::SettingsListTileTrailingPlaceholder(this));
    }
    if (busy) {
        QColor dimmed = ui_kit::AppThemeNotifier::of(this).scheme.onSurface;
        dimmed.setAlphaF(float(ui_kit::SettingsListTile::kDisabledOpacity));
        m_tile->leadingIcon()->setColor(dimmed);
    } else {
        m_tile->leadingIcon()->setColor(std::nullopt);
    }
    m_tile->setTileEnabled(!busy);
}

QCoro::Task<void> SettingsCheckForUpdatesTile::checkForUpdates()
{
    // Both the row and the controller can be destroyed while the check is awaited, so each is held
    // weakly and tested after the resume.
    QPointer<SettingsCheckForUpdatesTile> guard(this);
    QPointer<SettingsUpdateController> controller = m_controller;
    if (!controller) {
        qCInfo(lcCheckForUpdatesTile) << "Update checks are not available in this build";
        co_return;
    }
    co_await controller->checkManually();
    if (!guard || !controller)
        co_return;
    // A copy, so the consume and clear calls below cannot change what the branches test.
    const SettingsUpdateState state = controller->state();
    if (state.manualMetaInvalidSignal) {
        ui_kit::showToast(this,
                          platform::localized("Update metadata is incomplete (missing app store "
                                              "link and install package). Please try again later.",
                                              "更新元数据不完整（缺少商店链接与安装包信息），"
                                              "请稍后再试。"),
                          ui_kit::ToastKind::error);
        controller->consumeManualMetaInvalidSignal();
    } else if (state.manualAlreadyLatestSignal) {
        ui_kit::showToast(this, platform::localized("You are on the latest version", "已是最新版本"),
                          ui_kit::ToastKind::info);
        controller->consumeManualAlreadyLatestSignal();
    } else if (state.phaseIsError && state.errorMessage == kRefusedPackageCode) {
        // Said plainly: a package was fetched but refused, so nothing will be installed.
        ui_kit::showToast(this,
                          platform::localized("Update check failed: the downloaded package did "
                                              "not pass verification and was deleted",
                                              "检查更新失败：下载的安装包未通过校验，已删除"),
                          ui_kit::ToastKind::error);
        controller->clearError();
    } else if (state.phaseIsError && state.errorMessage) {
        // The refused-package code would match this general branch as well, so it is tested first.
        // An error without a message gets no toast.
        ui_kit::showToast(this, platform::localized("Update check failed", "检查更新失败"),
                          ui_kit::ToastKind::error);
        controller->clearError();
    }
}

} // namespace mirt::settings
