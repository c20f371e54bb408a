/*
 * Builds the credentials page from one section per platform and guards leaving it. Sections report
 * whether they hold unsaved input, and the screen gathers those reports in a set. When the set is
 * not empty, confirmLeaveIfNeeded asks the user. A routed page reaches that question through its
 * back action, while a page in the settings modal installs it in the shared leave-check slot after
 * it is first shown and clears it on destruction.
 */
#include "publish/deploy/deploy_settings_screen.h"

#include "core_bridge/core_lib.h"
#include "platform/localized_text.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_requests.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "settings/settings_leave_check_slot.h"
#include "settings/settings_route_page_frame.h"
#include "ui_kit/app_alert_dialog.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::publish {

namespace {

// These ids come back as the dialog's answer, so they stay fixed while the button labels follow
// the language.
constexpr const char* kLeaveActionCancel = "cancel";
constexpr const char* kLeaveActionLeave = "leave";

} // namespace

DeploySettingsScreen::DeploySettingsScreen(platform::ProviderContainer& container,
                                           bool isInSettingsModal, std::function<void()> onBack,
                                           DeployPlatformSection::Validator validate,
                                           QWidget* parent)
    : QWidget(parent), m_isInSettingsModal(isInSettingsModal), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("DeploySettingsScreen"));
    // A caller's validator takes precedence; the core is asked only when none was given.
    if (!validate) {
        validate = [](DeployPlatformKind kind, DeploySettings settings) {
            return validateDeployPlatform(core_bridge::coreApi(), kind, std::move(settings));
        };
    }
    DeploySettingsNotifier& settings = container.read(deploySettingsProvider);
    platform::Clock& clock = container.read(platform::clockProvider);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("DeploySettingsScreenBody"));
    auto* column = new QVBoxLayout(body);
    // In the modal the body has no margins of its own; as a page it keeps 16 on each side.
    column->setContentsMargins(isInSettingsModal ? 0 : 16, isInSettingsModal ? 0 : 16,
                               isInSettingsModal ? 0 : 16, isInSettingsModal ? 0 : 16);
    column->setSpacing(16);
    for (const DeployPlatformKind kind : kDeployPlatformKinds) {
        // The callback captures kind by value, because the loop variable is gone by the time a
        // section reports.
        auto* section = new DeployPlatformSection(
            kind, settings, clock, validate,
            [this, kind](bool dirty) { onSectionDirty(kind, dirty); }, body);
        m_sections.append(section);
        column->addWidget(section);
    }
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The modal gets the bare body without the page frame, so requestBack is not wired up here.
    if (isInSettingsModal) {
        outer->addWidget(body);
        return;
    }
    outer->addWidget(new settings::SettingsRoutePageFrame(
        platform::localized("Deploy targets", "部署位置"), body,
        [this] { (void)requestBack(); }, this));
}

DeploySettingsScreen::~DeploySettingsScreen()
{
    // The token is still 0 when the page was never shown in the modal or was destroyed before the
    // timer fired; there is then nothing to clear.
    if (m_leaveCheckToken != 0)
        settings::SettingsLeaveCheckSlot::clear(m_leaveCheckToken);
}

void DeploySettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_isInSettingsModal || m_leaveCheckRequested)
        return;
    // Set before the timer fires, so hiding and showing the page again in the meantime does not
    // install a second check.
    m_leaveCheckRequested = true;
    // After the first frame, and only while the page is still there.
    QTimer::singleShot(0, this, [this] {
        // The installed check can be called after the page is gone. The guarded pointer is then
        // null and leaving is allowed at once.
        QPointer<DeploySettingsScreen> page(this);
        m_leaveCheckToken = settings::SettingsLeaveCheckSlot::install([page]() -> QCoro::Task<bool> {
            if (!page)
                co_return true;
            co_return co_await page->confirmLeaveIfNeeded();
        });
    });
}

void DeploySettingsScreen::onSectionDirty(DeployPlatformKind kind, bool dirty)
{
    // A set rather than a counter: a section that reports dirty twice and clean once is correctly
    // clean.
    if (dirty)
        m_dirtyPlatforms.insert(int(kind));
    else
        m_dirtyPlatforms.remove(int(kind));
}

QCoro::Task<bool> DeploySettingsScreen::confirmLeaveIfNeeded()
{
    if (!hasAnyUnsavedChanges())
        co_return true;
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, platform::localized("Unsaved changes", "有未保存的更改"),
        platform::localized("Deploy credentials were changed but not saved. Leave without saving?",
                            "部署凭证已修改但尚未保存，确定要离开吗？"),
        {{QString::fromLatin1(kLeaveActionCancel), platform::localized("Cancel", "取消"),
          ui_kit::AppAlertActionStyle::text},
         {QString::fromLatin1(kLeaveActionLeave),
          platform::localized("Leave without saving", "不保存离开"),
          ui_kit::AppAlertActionStyle::filled}});
    // Dismissing the dialog answers neither action and keeps the page.
    co_return answer == QLatin1String(kLeaveActionLeave);
}

QCoro::Task<void> DeploySettingsScreen::requestBack()
{
    // The page may be destroyed while the question is open, so self is tested before m_onBack is
    // read.
    QPointer<DeploySettingsScreen> self(this);
    const bool leave = co_await confirmLeaveIfNeeded();
    if (!self || !leave)
        co_return;
    if (m_onBack)
        m_onBack();
}

} // namespace mirt::publish
