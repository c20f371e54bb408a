/*
 * Builds the what() text of the exceptions raised for failed or unreadable core replies.
 * CoreCallException and CoreFaultException share the CoreError base, so both read as a class name
 * with the message in parentheses, while CoreTextError shows its text alone.
 */
#include "vesko/wire/errors.h"

#include <string>

namespace vesko::wire {

namespace {

std::string textForm(const QString& className, const QString& message)
{
    return (className + QLatin1Char('(') + message + QLatin1Char(')')).toStdString();
}

std::string describeRawReply(const QByteArray& raw)
{
    // A 40-byte reply is reported with its full size, its first 32 bytes in hex and then an
    // ellipsis.
    constexpr qsizetype kShownBytes = 32;
    std::string text = "Core error reply without an error payload (" + std::to_string(raw.size()) +
                       " bytes: " + raw.left(kShownBytes).toHex(' ').toStdString();
    if (raw.size() > kShownBytes) {
        text += " …";
    }
    return text + ")";
}

} // namespace

// The base is initialised before m_message, so textForm reads the message before it is moved away.
CoreError::CoreError(const QString& className, QString message)
    : std::runtime_error(textForm(className, message)), m_message(std::move(message))
{}

CoreCallException::CoreCallException(QString message)
    : CoreError(QStringLiteral("CoreCallException"), std::move(message))
{}

CoreFaultException::CoreFaultException(QString message)
    : CoreError(QStringLiteral("CoreFaultException"), std::move(message))
{}

CoreTextError::CoreTextError(const QString& text) : std::runtime_error(text.toStdString()) {}

CoreProtocolError::CoreProtocolError(QByteArray rawReply)
    : std::runtime_error(describeRawReply(rawReply)), m_rawReply(std::move(rawReply))
{}

UnsupportedMessageError::UnsupportedMessageError(int kind)
    : WireError("Unsupported message (action=" + std::to_string(kind) + ")"), m_kind(kind)
{}

} // namespace vesko::wire
