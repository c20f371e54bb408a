#pragma once

#include <QObject>

#ifndef Q_MOC_RUN
#include <concepts>
#endif
#include <utility>

namespace mirt::platform {

// The signal side of every state holder; lets screens connect without knowing the state type.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The state was replaced by a different value.
    void changed();
};

// A state holder owning one immutable state value. Only its own operations replace the value,
// always with a changed copy; watchers hear changed() and read state().
template <typename State> class Notifier : public NotifierBase {
public:
    [[nodiscard]] const State& state() const noexcept { return m_state; }

protected:
    explicit Notifier(State initial = State{}, QObject* parent = nullptr)
        : NotifierBase(parent), m_state(std::move(initial))
    {}

    // Replaces the state and tells the watchers, unless updateShouldNotify says the change is
    // invisible.
    void setState(State next)
    {
        const bool notify = updateShouldNotify(m_state, next);
        m_state = std::move(next);
        if (notify) {
            emit changed();
        }
    }

    // States with value equality notify only when the value differs; states without it
    // notify on every replacement.
    [[nodiscard]] virtual bool updateShouldNotify(const State& previous, const State& next) const
    {
        if constexpr (std::equality_comparable<State>) {
            return !(previous == next);
        } else {
            (void)previous;
            (void)next;
            return true;
        }
    }

private:
    State m_state;
};

} // namespace mirt::platform
