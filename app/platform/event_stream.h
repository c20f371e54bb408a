#pragma once

#include "platform/stream_error.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <variant>

namespace mirt::platform {

// A stream of events from a producer (any thread) to one listener on the GUI thread. Events
// wait in a buffer until the listener attaches and are always delivered in a later turn, in
// order. The stream ends with done or with one error. The listener may cancel; the producer
// hears of it through onCancel (to close its port) and drops further events.
// Copies share one stream.
template <typename T> class EventStream final {
public:
    using EventFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const StreamError&)>;
    using DoneFn = std::function<void()>;

    EventStream() : m_state(std::make_shared<State>()) {}

    // Producer side.
    void add(T event) const { push(Item{std::in_place_index<0>, std::move(event)}); }
    void addError(StreamError error) const { push(Item{std::in_place_index<1>, std::move(error)}); }
    void close() const { push(Item{std::in_place_index<2>, Done{}}); }
    // Runs once when the listener cancels (at once when it already has).
    void onCancel(std::function<void()> fn) const
    {
        {
            QMutexLocker lock(&m_state->mutex);
            if (!m_state->cancelled) {
                m_state->onCancel = std::move(fn);
                return;
            }
        }
        if (fn) {
            fn();
        }
    }
    [[nodiscard]] bool isCancelled() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->cancelled;
    }

    // Listener side, GUI thread. One listener per stream; `context`, when given, cancels the
    // stream when it is destroyed.
    void listen(QObject* context, EventFn onEvent, ErrorFn onError = {}, DoneFn onDone = {}) const
    {
        {
            QMutexLocker lock(&m_state->mutex);
            Q_ASSERT_X(!m_state->listening, "EventStream::listen", "a stream has one listener");
            if (m_state->listening || m_state->cancelled) {
                return;
            }
            m_state->listening = true;
            m_state->hasContext = context != nullptr;
            m_state->context = context;
            m_state->onEvent = std::move(onEvent);
            m_state->onError = std::move(onError);
            m_state->onDone = std::move(onDone);
        }
        scheduleDrain(m_state);
    }

    void cancel() const { cancelState(m_state); }

    [[nodiscard]] bool hasListener() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->listening;
    }
    // True once done or an error was added, whether or not delivered yet.
    [[nodiscard]] bool isEnded() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->ended;
    }

private:
    struct Done {};
    using Item = std::variant<T, StreamError, Done>;

    struct State {
        QMutex mutex;
        std::deque<Item> buffer;
        bool listening = false;
        bool hasContext = false;
        bool drainScheduled = false;
        bool ended = false;
        bool cancelled = false;
        QPointer<QObject> context;
        EventFn onEvent;
        ErrorFn onError;
        DoneFn onDone;
        std::function<void()> onCancel;
    };

    void push(Item item) const
    {
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->ended || m_state->cancelled) {
                return;
            }
            m_state->ended = item.index() != 0;
            m_state->buffer.push_back(std::move(item));
        }
        scheduleDrain(m_state);
    }

    static void scheduleDrain(const std::shared_ptr<State>& state)
    {
        {
            QMutexLocker lock(&state->mutex);
            if (!state->listening || state->drainScheduled || state->buffer.empty()) {
                return;
            }
            state->drainScheduled = true;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state] { drain(state); }, Qt::QueuedConnection);
    }

    static void drain(const std::shared_ptr<State>& state)
    {
        for (;;) {
            Item item{std::in_place_index<2>, Done{}};
            {
                QMutexLocker lock(&state->mutex);
                if (state->cancelled || state->buffer.empty()) {
                    state->drainScheduled = false;
                    return;
                }
                if (state->hasContext && !state->context) {
                    state->drainScheduled = false;
                    lock.unlock();
                    cancelState(state);
                    return;
                }
                item = std::move(state->buffer.front());
                state->buffer.pop_front();
            }
            // Listeners run without the lock: they may cancel or the producer may add.
            if (item.index() == 0) {
                if (state->onEvent) {
                    state->onEvent(std::get<0>(item));
                }
                continue;
            }
            finish(state, item);
            return;
        }
    }

    static void finish(const std::shared_ptr<State>& state, const Item& item)
    {
        ErrorFn onError;
        DoneFn onDone;
        {
            QMutexLocker lock(&state->mutex);
            state->drainScheduled = false;
            state->listening = false;
            onError = std::move(state->onError);
            onDone = std::move(state->onDone);
            state->onEvent = nullptr;
            state->onCancel = nullptr; // ended streams have nothing to cancel
        }
        if (item.index() == 1) {
            if (onError) {
                onError(std::get<1>(item));
            }
        } else if (onDone) {
            onDone();
        }
    }

    static void cancelState(const std::shared_ptr<State>& state)
    {
        std::function<void()> onCancel;
        {
            QMutexLocker lock(&state->mutex);
            if (state->cancelled) {
                return;
            }
            state->cancelled = true;
            state->buffer.clear();
            state->onEvent = nullptr;
            state->onError = nullptr;
            state->onDone = nullptr;
            onCancel = std::move(state->onCancel);
        }
        if (onCancel) {
            onCancel();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace mirt::platform
