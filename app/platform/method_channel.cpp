/*
 * Turns named method calls into codec messages on a binary messenger and turns the answers back
 * into results. A call travels as a list of method and arguments; its answer is a list starting
 * with 0 for success or 1 for an error, while no bytes at all mean that nobody implements the
 * method. invokeMethod delivers the answer to a callback, and call() wraps it in an awaiter for
 * coroutines. On the receiving side, setMethodCallHandler maps the handler's return value or
 * exception onto the same encoding.
 */
#include "platform/method_channel.h"

#include "platform/standard_message_codec.h"

#include <coroutine>

namespace mirt::platform {

// The base class is initialised first, so code and message are still intact when what() is built,
// and are moved into the members afterwards.
MethodChannelError::MethodChannelError(QString code, QString message, QVariant details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
      m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{}

MethodChannel::MethodChannel(QString name, BinaryMessenger& messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{}

QByteArray MethodChannel::encodeCall(const MethodCall& call)
{
    return StandardMessageCodec::encode(QVariantList{call.method, call.arguments});
}

MethodCall MethodChannel::decodeCall(const QByteArray& bytes)
{
    const QVariant value = StandardMessageCodec::decode(bytes);
    const QVariantList list = value.toList();
    // toList() gives an empty list for a value of another type, so the type is checked as well as
    // the size. The arguments may be of any type, but the method must be a string.
    if (value.typeId() != QMetaType::QVariantList || list.size() != 2 ||
        list[0].typeId() != QMetaType::QString) {
        throw MessageCodecError("无效的方法调用");
    }
    return MethodCall{list[0].toString(), list[1]};
}

QByteArray MethodChannel::encodeResult(const MethodResult& result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        return StandardMessageCodec::encode(QVariantList{0, result.value});
    case MethodResult::Kind::Error:
        return StandardMessageCodec::encode(
            QVariantList{1, result.errorCode, result.errorMessage, result.errorDetails});
    case MethodResult::Kind::NotImplemented:
        break;
    }
    // Empty bytes stand for NotImplemented; decodeResult reads them the same way as an absent
    // answer.
    return {};
}

MethodResult MethodChannel::decodeResult(const std::optional<QByteArray>& bytes)
{
    MethodResult result;
    if (!bytes || bytes->isEmpty()) {
        return result; // no handler answered: the method is not available there
    }
    const QVariantList list = StandardMessageCodec::decode(*bytes).toList();
    // The leading number and the length must agree: [0, "x"] is a success with the value "x",
    // while [0] or [1, "x"] matches neither form and throws.
    if (list.size() == 2 && list[0].toLongLong() == 0) {
        result.kind = MethodResult::Kind::Success;
        result.value = list[1];
    } else if (list.size() == 4 && list[0].toLongLong() == 1) {
        result.kind = MethodResult::Kind::Error;
        result.errorCode = list[1].toString();
        result.errorMessage = list[2].toString();
        result.errorDetails = list[3];
    } else {
        throw MessageCodecError("无效的方法结果");
    }
    return result;
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments,
                                 ResultCallback onResult)
{
    const QByteArray message = encodeCall(MethodCall{method, arguments});
    BinaryReply reply;
    if (onResult) {
        // Captures the callback but not the channel, and decodeResult is static, so the answer can
        // be handled after the channel has gone.
        reply = [onResult](const std::optional<QByteArray>& bytes) {
            MethodResult result;
            try {
                result = decodeResult(bytes);
            } catch (const MessageCodecError& e) {
                // A malformed answer reaches the callback as an error result; otherwise the
                // exception would escape into the messenger and the caller would hear nothing.
                result.kind = MethodResult::Kind::Error;
                result.errorCode = QStringLiteral("codec_error");
                result.errorMessage = QString::fromUtf8(e.what());
            }
            onResult(result);
        };
    }
    m_messenger.send(m_name, message, std::move(reply));
}

namespace {

// Bridges invokeMethod's callback to co_await. The two flags tell whether the answer came during
// the call or after it, so that the coroutine is resumed exactly once.
class ResultAwaiter final {
public:
    ResultAwaiter(MethodChannel& channel, QString method, QVariant arguments)
        : m_channel(channel), m_method(std::move(method)), m_arguments(std::move(arguments))
    {}
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    // A messenger that answers before invokeMethod returns leaves the coroutine running.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        // While this is set, an answer is only stored: resuming the handle from inside
        // await_suspend could destroy this awaiter while it is still in use.
        m_suspending = true;
        // The callback holds a pointer to this awaiter, which lives in the coroutine's frame, so
        // the frame must last until the answer comes.
        m_channel.invokeMethod(m_method, m_arguments, [this, handle](const MethodResult& r) {
            m_result = r;
            m_answered = true;
            if (!m_suspending) {
                handle.resume();
            }
        });
        m_suspending = false;
        // False continues the coroutine at once when the answer is already there; true leaves it
        // suspended until the callback resumes it.
        return !m_answered;
    }
    MethodResult await_resume() { return std::move(m_result); }

private:
    MethodChannel& m_channel;
    QString m_method;
    QVariant m_arguments;
    MethodResult m_result;
    bool m_suspending = false;
    bool m_answered = false;
};

} // namespace

QCoro::Task<QVariant> MethodChannel::call(QString method, QVariant arguments)
{
    // The channel may be gone when the answer comes; nothing below touches it.
    const QString channelName = m_name;
    // The method name is copied, not moved, because the message for an unimplemented method needs
    // it below.
    const MethodResult result = co_await ResultAwaiter(*this, method, std::move(arguments));
    switch (result.kind) {
    case MethodResult::Kind::Success:
        co_return result.value;
    case MethodResult::Kind::Error:
        throw MethodChannelError(result.errorCode, result.errorMessage, result.errorDetails);
    case MethodResult::Kind::NotImplemented:
        break;
    }
    throw MethodChannelError(
        MethodChannelError::kNotImplemented,
        QStringLiteral("通道 %1 上没有处理 %2 的方法").arg(channelName, method));
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    // The lambda owns the handler and does not refer to the channel, so it needs only the
    // messenger to run.
    m_messenger.setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodResult result;
            try {
                result.value = handler(decodeCall(message));
                result.kind = MethodResult::Kind::Success;
            } catch (const MethodChannelError& e) {
                // A handler can decline a call by throwing the not_implemented code; other codes
                // pass through with their message and details.
                if (e.isNotImplemented()) {
                    result.kind = MethodResult::Kind::NotImplemented;
                } else {
                    result.kind = MethodResult::Kind::Error;
                    result.errorCode = e.code();
                    result.errorMessage = e.message();
                    result.errorDetails = e.details();
                }
            } catch (const std::exception& e) {
                result.kind = MethodResult::Kind::Error;
                result.errorCode = QStringLiteral("error");
                result.errorMessage = QString::fromUtf8(e.what());
            }
            if (reply) {
                // Left unset for NotImplemented, which the calling side decodes as if no handler
                // were installed.
                std::optional<QByteArray> bytes;
                if (result.kind != MethodResult::Kind::NotImplemented) {
                    try {
                        bytes = encodeResult(result);
                    } catch (const MessageCodecError& e) {
                        // A handler may return a value the codec cannot encode; the caller then
                        // gets an error made of plain strings instead of no answer.
                        bytes = encodeResult(MethodResult{MethodResult::Kind::Error,
                                                          {},
                                                          QStringLiteral("codec_error"),
                                                          QString::fromUtf8(e.what()),
                                                          {}});
                    }
                }
                reply(bytes);
            }
        });
}

} // namespace mirt::platform
