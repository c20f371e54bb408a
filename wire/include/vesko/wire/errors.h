#pragma once
// The failures that cross the binding layer: the core's own error replies and the errors of
// malformed wire data. Every one is a std::exception whose what() is its text form.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace vesko::wire {

// Base of the errors that a core reply raises, so callers can catch them together.
class CoreError : public std::runtime_error {
public:
    CoreError(const QString& className, QString message);

    // The message as the core sent it, without the class name.
    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    // "ClassName(message)".
    [[nodiscard]] QString toString() const { return QString::fromUtf8(what()); }

private:
    QString m_message;
};

// An operation with a message-style error failed.
class CoreCallException final : public CoreError {
public:
    explicit CoreCallException(QString message);
};

// The core aborted the operation (reply kind 3).
class CoreFaultException final : public CoreError {
public:
    explicit CoreFaultException(QString message);
};

// An operation with a text-style error failed; its text form is the text alone.
class CoreTextError final : public std::runtime_error {
public:
    explicit CoreTextError(const QString& text);

    [[nodiscard]] QString text() const { return QString::fromUtf8(what()); }
};

// An error reply of an operation that has no error payload; it keeps the raw reply.
class CoreProtocolError final : public std::runtime_error {
public:
    explicit CoreProtocolError(QByteArray rawReply);

    [[nodiscard]] const QByteArray& rawReply() const noexcept { return m_rawReply; }

private:
    QByteArray m_rawReply;
};

// Malformed wire data: a read past the end, an enum index or union tag out of range,
// malformed UTF-8, an unknown reply kind.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read past the end, or a value outside its declared range.
class WireRangeError final : public WireError {
public:
    using WireError::WireError;
};

// Bytes that do not form the expected value (malformed UTF-8, a sink that is not a number).
class WireFormatError final : public WireError {
public:
    using WireError::WireError;
};

// A reply whose kind byte is none of the four known kinds.
class UnsupportedMessageError final : public WireError {
public:
    explicit UnsupportedMessageError(int kind);

    [[nodiscard]] int kind() const noexcept { return m_kind; }

private:
    int m_kind;
};

} // namespace vesko::wire
