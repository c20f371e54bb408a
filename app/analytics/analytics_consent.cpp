/*
 * Keeps a one-way answer: the first grant() or decline() is stored before the signal goes out, so
 * a coroutine resumed by it reads the settled value.
 */
#include "analytics/analytics_consent.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace mirt::analytics {

void AnalyticsConsent::grant()
{
    decide(Decision::granted);
}

void AnalyticsConsent::decline()
{
    decide(Decision::declined);
}

void AnalyticsConsent::decide(Decision decision)
{
    if (m_decision != Decision::undecided) {
        return;
    }
    m_decision = decision;
    emit decided(decision);
}

QCoro::Task<bool> AnalyticsConsent::waitForDecision()
{
    // A null guard after the wait counts as not granted, without touching m_decision.
    QPointer<AnalyticsConsent> self(this);
    if (m_decision == Decision::undecided) {
        co_await qCoro(this, &AnalyticsConsent::decided);
    }
    co_return self && self->m_decision == Decision::granted;
}

} // namespace mirt::analytics
