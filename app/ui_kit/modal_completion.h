#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>

namespace mirt::ui_kit {

// The result of one modal surface: finished once, with an optional value; awaitable also when
// it finished before anybody waited.
class ModalCompletion final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Records the result and tells the waiters; later calls do nothing.
    void finish(const QVariant& result = {});
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] const QVariant& result() const { return m_result; }

    // Completes with the result once finish() has run.
    QCoro::Task<QVariant> wait();

signals:
    void finished(const QVariant& result);

private:
    bool m_finished = false;
    QVariant m_result;
};

} // namespace mirt::ui_kit
