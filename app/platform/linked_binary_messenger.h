#pragma once

#include "platform/binary_messenger.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace mirt::platform {

// One end of an in-process link between the host and the application: what one end sends,
// the other end's handler receives in a later turn of the GUI thread, and the reply comes
// back the same way. With no peer or no handler the sender hears none.
class LinkedBinaryMessenger final : public QObject, public BinaryMessenger {
    Q_OBJECT
public:
    explicit LinkedBinaryMessenger(QObject* parent = nullptr);

    // Joins two ends; either may be destroyed first.
    static void link(LinkedBinaryMessenger& a, LinkedBinaryMessenger& b);

    void send(const QString& channel, const QByteArray& message, BinaryReply onReply = {}) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;

private:
    void receive(const QString& channel, const QByteArray& message, BinaryReply reply);

    QPointer<LinkedBinaryMessenger> m_peer;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace mirt::platform
