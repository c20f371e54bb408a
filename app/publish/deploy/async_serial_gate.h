#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace mirt::publish {

// Lets asynchronous operations of one owner run one at a time on the GUI thread: each awaits
// its turn, and the next begins only after the previous released the gate.
class AsyncSerialGate final : public QObject {
    Q_OBJECT
public:
    // Holds the gate until destroyed.
    class Turn final {
    public:
        explicit Turn(AsyncSerialGate* gate) : m_gate(gate) {}
        Turn(Turn&& other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn()
        {
            if (m_gate != nullptr) {
                m_gate->release();
            }
        }

    private:
        AsyncSerialGate* m_gate;
    };

    [[nodiscard]] QCoro::Task<Turn> acquire();
    [[nodiscard]] bool isBusy() const { return m_busy; }

signals:
    void released();

private:
    void release();

    bool m_busy = false;
};

} // namespace mirt::publish
