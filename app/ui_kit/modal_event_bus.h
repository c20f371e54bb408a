#pragma once

#include "platform/provider.h"
#include "ui_kit/modal_dismiss_request.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace mirt::ui_kit {

// The broadcast channel of the modal layer. Delivery is asynchronous: listeners run in a later
// turn of the event loop, never inside fire().
class ModalEventBus final : public QObject {
public:
    using Listener = std::function<void(const ModalDismissRequest&)>;

    using QObject::QObject;

    // Queues the request for every listener subscribed when it is delivered.
    void fire(const ModalDismissRequest& request);

    // Calls `listener` for each delivered request until `context` is destroyed.
    void subscribe(QObject* context, Listener listener);

    [[nodiscard]] int listenerCount() const;

private:
    struct Subscription {
        QPointer<QObject> context;
        Listener listener;
    };

    void deliver(const ModalDismissRequest& request);

    std::vector<Subscription> m_subscriptions;
};

// The one modal event bus, kept for the life of the state container.
inline const platform::Provider<ModalEventBus> appModalLayerEventBusProvider{
    "appModalLayerEventBusProvider"};

} // namespace mirt::ui_kit
