/*
 * Hands out turns through a busy flag and a signal that wakes the waiters.
 */
#include "publish/deploy/async_serial_gate.h"

#include <QCoro/QCoroSignal>

namespace mirt::publish {

QCoro::Task<AsyncSerialGate::Turn> AsyncSerialGate::acquire()
{
    // One release can wake several waiters, so each checks the flag again.
    while (m_busy) {
        co_await qCoro(this, &AsyncSerialGate::released);
    }
    m_busy = true;
    co_return Turn(this);
}

void AsyncSerialGate::release()
{
    m_busy = false;
    emit released();
}

} // namespace mirt::publish
