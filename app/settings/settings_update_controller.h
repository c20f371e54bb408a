#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::settings {

// What the update row reads of the application's update controller after a manual check.
struct SettingsUpdateState {
    bool manualCheckBusy = false;
    bool manualMetaInvalidSignal = false;
    bool manualAlreadyLatestSignal = false;
    // The controller's phase is `error`.
    bool phaseIsError = false;
    std::optional<QString> errorMessage;

    bool operator==(const SettingsUpdateState&) const = default;
};

// The update controller as the settings see it. The updates layer sits above the settings,
// so the application frame hands the settings an adapter over the real controller.
class SettingsUpdateController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual SettingsUpdateState state() const = 0;
    // Runs a check started by the user; completes when it has finished.
    [[nodiscard]] virtual QCoro::Task<void> checkManually() = 0;
    virtual void consumeManualMetaInvalidSignal() = 0;
    virtual void consumeManualAlreadyLatestSignal() = 0;
    virtual void clearError() = 0;

signals:
    // The state changed.
    void changed();
};

} // namespace mirt::settings
