/*
 * Turns the kind byte of a reply into a return value or an exception, and writes the two failure
 * replies that the reading side raises. Both failure replies are a kind byte followed by a text,
 * so a change to their layout must be made in the reader and the writers together.
 */
#include "vesko/wire/reply.h"

#include "vesko/wire/utf8.h"

namespace vesko::wire {

ReplyKind readReplyKind(Reader& reply, ErrorStyle errorStyle)
{
    const uint8_t kind = reply.readU8();
    switch (kind) {
    case static_cast<uint8_t>(ReplyKind::Success):
        return ReplyKind::Success;
    case static_cast<uint8_t>(ReplyKind::EndOfStream):
        return ReplyKind::EndOfStream;
    case static_cast<uint8_t>(ReplyKind::Error):
        switch (errorStyle) {
        case ErrorStyle::Message:
            throw CoreCallException(reply.readText());
        case ErrorStyle::Text:
            throw CoreTextError(reply.readText());
        case ErrorStyle::None:
            // Passes the whole reply, kind byte included, because data() and size() ignore how far
            // the reader has advanced.
            throw CoreProtocolError(QByteArray(reinterpret_cast<const char*>(reply.data()),
                                               static_cast<qsizetype>(reply.size())));
        }
        break;
    case static_cast<uint8_t>(ReplyKind::Fault):
        throw CoreFaultException(reply.readText());
    default:
        break;
    }
    // Reached for an unknown kind, and for an error reply whose style matches none of the cases
    // above.
    throw UnsupportedMessageError(kind);
}

namespace {

// A message that is not valid UTF-8 would make the whole reply undecodable; keep what can be
// shown instead.
void writeMessage(Writer& reply, std::string_view utf8Message)
{
    if (isValidUtf8(reinterpret_cast<const uint8_t*>(utf8Message.data()), utf8Message.size())) {
        reply.writeUtf8(utf8Message);
    } else {
        // fromUtf8 puts U+FFFD in place of malformed bytes, so the text written here is well
        // formed.
        reply.writeText(
            QString::fromUtf8(utf8Message.data(), static_cast<qsizetype>(utf8Message.size())));
    }
}

} // namespace

void writeErrorReply(Writer& reply, std::string_view utf8Message)
{
    reply.writeU8(static_cast<uint8_t>(ReplyKind::Error));
    writeMessage(reply, utf8Message);
}

void writeFaultReply(Writer& reply, std::string_view utf8Message)
{
    reply.writeU8(static_cast<uint8_t>(ReplyKind::Fault));
    writeMessage(reply, utf8Message);
}

} // namespace vesko::wire
