#pragma once
// Replies: one kind byte, then the payload of that kind.

#include "vesko/wire/errors.h"
#include "vesko/wire/operations.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QString>
#include <string_view>
#include <type_traits>

namespace vesko::wire {

enum class ReplyKind : uint8_t {
    Success = 0,     // the result in its wire encoding
    Error = 1,       // the error in the operation's error encoding
    EndOfStream = 2, // nothing; only on a stream sink's port
    Fault = 3,       // text: the core aborted the operation
};

// Reads the kind byte. Success and end of stream return with the reader at the payload; an
// error or fault reply is raised as the error style says; an unknown kind raises
// UnsupportedMessageError.
ReplyKind readReplyKind(Reader& reply, ErrorStyle errorStyle);

// Decodes the reply of an asynchronous or synchronous call: the success payload through
// decode(Reader&), which must consume it exactly; every other kind raises.
template <class Decode> auto decodeReply(Reader reply, ErrorStyle errorStyle, Decode&& decode)
{
    if (readReplyKind(reply, errorStyle) != ReplyKind::Success) {
        throw WireFormatError("end-of-stream reply to a call that is not a stream");
    }
    if constexpr (std::is_void_v<std::invoke_result_t<Decode&, Reader&>>) {
        decode(reply);
        reply.expectEnd();
    } else {
        auto result = decode(reply);
        reply.expectEnd();
        return result;
    }
}

// Reply writers for the core: a kind byte and its payload.
void writeErrorReply(Writer& reply, std::string_view utf8Message);
void writeFaultReply(Writer& reply, std::string_view utf8Message);

} // namespace vesko::wire
