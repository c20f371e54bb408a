/*
 * Forwards the settings' update calls to the application's controller and copies out the part of
 * its session state that the settings use. Nothing is cached: the controller's change signal is
 * passed on, and a listener then calls state() for a new copy. The controller is held by reference
 * and must outlive the adapter.
 */
#include "shell/settings_update_controller_adapter.h"

#include "update/app_update_controller.h"

namespace mirt::shell {

SettingsUpdateControllerAdapter::SettingsUpdateControllerAdapter(
    update::AppUpdateController& controller, QObject* parent)
    : settings::SettingsUpdateController(parent), m_controller(controller)
{
    connect(&m_controller, &platform::NotifierBase::changed, this,
            &settings::SettingsUpdateController::changed);
}

settings::SettingsUpdateState SettingsUpdateControllerAdapter::state() const
{
    const update::AppUpdateSessionState& session = m_controller.state();
    settings::SettingsUpdateState result;
    result.manualCheckBusy = session.manualCheckBusy;
    result.manualMetaInvalidSignal = session.manualMetaInvalidSignal;
    result.manualAlreadyLatestSignal = session.manualAlreadyLatestSignal;
    // The phase is reduced to one flag, so every phase other than error looks the same to the
    // settings.
    result.phaseIsError = session.phase == update::AppUpdatePhase::error;
    result.errorMessage = session.errorMessage;
    return result;
}

QCoro::Task<void> SettingsUpdateControllerAdapter::checkManually()
{
    // Returns the controller's own task, so awaiting it waits for the check itself.
    return m_controller.check(update::AppUpdateTrigger::manual);
}

void SettingsUpdateControllerAdapter::consumeManualMetaInvalidSignal()
{
    m_controller.consumeManualMetaInvalidSignal();
}

void SettingsUpdateControllerAdapter::consumeManualAlreadyLatestSignal()
{
    m_controller.consumeManualAlreadyLatestSignal();
}

void SettingsUpdateControllerAdapter::clearError()
{
    m_controller.clearError();
}

} // namespace mirt::shell
