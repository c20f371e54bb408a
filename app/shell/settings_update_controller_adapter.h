#pragma once

#include "settings/settings_update_controller.h"

namespace mirt::update {
class AppUpdateController;
}

namespace mirt::shell {

// The application's update controller as the settings' update row sees it: its manual-check
// state, a check started by the user, and the one-shot signals the row consumes.
class SettingsUpdateControllerAdapter final : public settings::SettingsUpdateController {
    Q_OBJECT
public:
    explicit SettingsUpdateControllerAdapter(update::AppUpdateController& controller,
                                             QObject* parent = nullptr);

    [[nodiscard]] settings::SettingsUpdateState state() const override;
    [[nodiscard]] QCoro::Task<void> checkManually() override;
    void consumeManualMetaInvalidSignal() override;
    void consumeManualAlreadyLatestSignal() override;
    void clearError() override;

private:
    update::AppUpdateController& m_controller;
};

} // namespace mirt::shell
