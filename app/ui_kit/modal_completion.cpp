/*
 * A one-shot result: finish() stores the value before it emits, so waiters resumed by the signal
 * and callers arriving later read the same value.
 */
#include "ui_kit/modal_completion.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace mirt::ui_kit {

void ModalCompletion::finish(const QVariant& result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    emit finished(result);
}

QCoro::Task<QVariant> ModalCompletion::wait()
{
    if (m_finished)
        co_return m_result;
    // The object may be gone when the coroutine resumes, so the result is read through a guarded
    // pointer and falls back to an empty variant.
    QPointer<ModalCompletion> self(this);
    co_await qCoro(this, &ModalCompletion::finished);
    co_return self ? self->m_result : QVariant();
}

} // namespace mirt::ui_kit
