/*
 * Holds listeners tied to context objects and passes requests to them through the event queue.
 * When a context dies, its entry stops counting at once and is removed at the next delivery.
 */
#include "ui_kit/modal_event_bus.h"

#include <algorithm>

namespace mirt::ui_kit {

void ModalEventBus::fire(const ModalDismissRequest& request)
{
    // The request is captured by value, since the caller's reference may be gone by the time the
    // call runs.
    QMetaObject::invokeMethod(
        this, [this, request] { deliver(request); }, Qt::QueuedConnection);
}

void ModalEventBus::subscribe(QObject* context, Listener listener)
{
    m_subscriptions.push_back({context, std::move(listener)});
}

int ModalEventBus::listenerCount() const
{
    return int(std::count_if(m_subscriptions.begin(), m_subscriptions.end(),
                             [](const Subscription& s) { return !s.context.isNull(); }));
}

void ModalEventBus::deliver(const ModalDismissRequest& request)
{
    std::erase_if(m_subscriptions, [](const Subscription& s) { return s.context.isNull(); });
    // A listener may close a surface whose teardown subscribes or unsubscribes others.
    const std::vector<Subscription> current = m_subscriptions;
    // The context is tested again here because an earlier listener in this round may have
    // destroyed it.
    for (const Subscription& s : current) {
        if (s.context)
            s.listener(request);
    }
}

} // namespace mirt::ui_kit
