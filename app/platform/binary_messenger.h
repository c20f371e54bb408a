#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace mirt::platform {

// Answers one message; none means that no handler took it.
using BinaryReply = std::function<void(const std::optional<QByteArray>& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Carries encoded messages on named channels between the host and the application.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Sends a message on a channel; `onReply`, when given, hears the answer in a later turn.
    virtual void send(const QString& channel, const QByteArray& message,
                      BinaryReply onReply = {}) = 0;
    // Handles messages arriving on a channel; an empty handler removes it.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

} // namespace mirt::platform
