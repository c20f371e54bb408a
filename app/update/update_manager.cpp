#include "update/update_manager.h"

#include "analytics/analytics_consent_provider.h"
#include "update/app_update_controller_provider.h"

#include <QPointer>

namespace mirt::update {

namespace {

QCoro::Task<void> checkOnceConsented(QPointer<analytics::AnalyticsConsent> consent,
                                     QPointer<AppUpdateController> controller)
{
    // Nothing leaves the program before the privacy consent is answered, nor after a refusal.
    if (!consent || !co_await consent->waitForDecision()) {
        co_return;
    }
    if (controller) {
        co_await controller->check(AppUpdateTrigger::coldStart);
    }
}

} // namespace

void UpdateManager::scheduleColdStartCheck(platform::ProviderContainer& container)
{
    // Not awaited: the launch goes on while the manifest is fetched.
    (void)checkOnceConsented(&container.read(analytics::analyticsConsentProvider),
                             &container.read(appUpdateControllerProvider));
}

} // namespace mirt::update
