#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// Whether a hardware keyboard is present. A desktop always has one, so isConnected() is true
// and never changes here; the touch toolbar of the editor still listens, as it does on
// platforms where it can change. Process-wide, GUI thread only.
class ExternalKeyboardService final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static ExternalKeyboardService& instance();

    // Marks the service initialised the first time; no other effect.
    QCoro::Task<void> init();
    [[nodiscard]] bool isInitialised() const noexcept { return m_initialised; }
    [[nodiscard]] bool isConnected() const noexcept { return m_connected; }

signals:
    void isConnectedChanged(bool connected);

private:
    ExternalKeyboardService() = default;
    bool m_initialised = false;
    bool m_connected = true;
};

} // namespace mirt::shell
