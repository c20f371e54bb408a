#pragma once

#include "platform/binary_messenger.h"

#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirt::platform {

// A method call on a channel: the method's name and its arguments in the standard codec's
// value space.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The answer to a method call.
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    [[nodiscard]] bool isSuccess() const noexcept { return kind == Kind::Success; }
};

// Raised by a handler to answer with an error, and by MethodChannel::call when the other side
// answered with one (code "not_implemented" when no handler took the call).
class MethodChannelError final : public std::runtime_error {
public:
    MethodChannelError(QString code, QString message, QVariant details = {});

    [[nodiscard]] const QString& code() const noexcept { return m_code; }
    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] const QVariant& details() const noexcept { return m_details; }
    [[nodiscard]] bool isNotImplemented() const { return m_code == kNotImplemented; }

    static inline const QString kNotImplemented = QStringLiteral("not_implemented");

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// Named method calls over a binary messenger with the standard codec: each side decodes its
// own copy of the values.
class MethodChannel final {
public:
    // Returns the result, throws MethodChannelError to answer an error.
    using Handler = std::function<QVariant(const MethodCall& call)>;
    using ResultCallback = std::function<void(const MethodResult& result)>;

    MethodChannel(QString name, BinaryMessenger& messenger);

    [[nodiscard]] const QString& name() const noexcept { return m_name; }

    // Sends a call; `onResult` hears the answer in a later turn.
    void invokeMethod(const QString& method, const QVariant& arguments = {},
                      ResultCallback onResult = {});
    // The same as a coroutine: the result value, or MethodChannelError.
    [[nodiscard]] QCoro::Task<QVariant> call(QString method, QVariant arguments = {});

    // Installs the handler of calls arriving on this channel; an empty one removes it.
    void setMethodCallHandler(Handler handler);

    // The encodings, for messengers that inspect them.
    [[nodiscard]] static QByteArray encodeCall(const MethodCall& call);
    [[nodiscard]] static MethodCall decodeCall(const QByteArray& bytes);
    [[nodiscard]] static QByteArray encodeResult(const MethodResult& result);
    [[nodiscard]] static MethodResult decodeResult(const std::optional<QByteArray>& bytes);

private:
    QString m_name;
    BinaryMessenger& m_messenger;
};

} // namespace mirt::platform
