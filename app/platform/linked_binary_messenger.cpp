/*
 * Carries messages between two linked ends in one process, using zero-delay timers so that neither
 * a delivery nor its reply runs inside the sender's call. A message goes from send() to the peer's
 * receive(), which looks up the channel's handler; the answer returns through the wrapped reply. A
 * missing peer or handler is answered with nullopt.
 */
#include "platform/linked_binary_messenger.h"

#include <QTimer>

namespace mirt::platform {

LinkedBinaryMessenger::LinkedBinaryMessenger(QObject* parent) : QObject(parent) {}

void LinkedBinaryMessenger::link(LinkedBinaryMessenger& a, LinkedBinaryMessenger& b)
{
    a.m_peer = &b;
    b.m_peer = &a;
}

void LinkedBinaryMessenger::send(const QString& channel, const QByteArray& message,
                                 BinaryReply onReply)
{
    // The reply travels back to this end and is dropped when it has gone.
    QPointer<LinkedBinaryMessenger> self(this);
    BinaryReply reply = [self, onReply](const std::optional<QByteArray>& answer) {
        if (!self || !onReply) {
            return;
        }
        // With this end as the timer's context, a queued answer is also dropped if the end is
        // destroyed before it runs.
        QTimer::singleShot(0, self.data(), [onReply, answer] { onReply(answer); });
    };
    // The peer is fixed at the time of sending; the QPointer turns null if it is destroyed before
    // delivery.
    QPointer<LinkedBinaryMessenger> peer = m_peer;
    QTimer::singleShot(0, this, [peer, channel, message, reply] {
        if (!peer) {
            reply(std::nullopt);
            return;
        }
        peer->receive(channel, message, reply);
    });
}

void LinkedBinaryMessenger::receive(const QString& channel, const QByteArray& message,
                                    BinaryReply reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        reply(std::nullopt);
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const BinaryMessageHandler handler = *it;
    handler(message, std::move(reply));
}

void LinkedBinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler)
{
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

} // namespace mirt::platform
