#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace mirt::analytics {

// Whether the user has agreed to the privacy policy in this process. Usage reports wait for
// it: nothing leaves the machine, and nothing is written for analytics, before grant();
// after decline() (or when neither comes) nothing ever is. The privacy consent step of the
// launch sequence decides it once per process, also when the policy was accepted earlier.
class AnalyticsConsent final : public QObject {
    Q_OBJECT
public:
    enum class Decision { undecided, granted, declined };

    using QObject::QObject;

    [[nodiscard]] Decision decision() const noexcept { return m_decision; }
    // The first decision holds for the life of the process.
    void grant();
    void decline();

    // Resumes once decided; true when granted.
    [[nodiscard]] QCoro::Task<bool> waitForDecision();

signals:
    void decided(mirt::analytics::AnalyticsConsent::Decision decision);

private:
    void decide(Decision decision);

    Decision m_decision = Decision::undecided;
};

} // namespace mirt::analytics
