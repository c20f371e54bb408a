// Operations for the binding layer's tests, on numbers the application never uses. Registered
// only when VESKO_CORE_TEST_OPERATIONS=1, so a shipped core answers them as unknown.

#include "vesko/wire/test_operations.h"

#include "abi/callback_function.h"
#include "abi/core_runtime.h"
#include "abi/operation_error.h"
#include "abi/operation_registry.h"
#include "abi/stream_sink.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace vesko::wire;
using vesko::core::CallbackFunction;
using vesko::core::CoreRuntime;
using vesko::core::OperationAborted;
using vesko::core::StreamSink;

bool testOperationsEnabled()
{
    // getenv returns null for an unset variable, which strcmp must not be given. Only the exact
    // text 1 enables the operations; "true" or "01" does not.
    const char* value = std::getenv(test_ops::kEnableVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

CoreRuntime& runtime()
{
    // Test operations only run inside a dispatch, where current() is set.
    return *CoreRuntime::current();
}

// The bytes "ok" followed by a lone continuation byte: not UTF-8.
constexpr std::string_view kNotUtf8 = "ok\x80";

// The answer of the bad-reply operations (see test_operations.h for `how`).
void writeBadText(Writer& out, int32_t how)
{
    // A value of 1 does not end the function: it goes on to the writeUtf8 at the end, as every
    // value except 2 does.
    if (how == 1) {
        CoreRuntime::failFailureRepliesOfThisCall();
    }
    if (how == 2) {
        // The length is passed explicitly and the char pointer cast, because the span needs
        // unsigned bytes.
        out.writeBytes(
            std::span(reinterpret_cast<const uint8_t*>(kNotUtf8.data()), kNotUtf8.size()));
        return;
    }
    out.writeUtf8(kNotUtf8);
}

} // namespace

// The body runs when OperationRegistry::instance() builds the registry, not when the library
// loads. The variable is therefore read once, and changing it later neither adds nor removes these
// operations.
VESKO_CORE_OPERATIONS(test)
{
    if (!testOperationsEnabled()) {
        return;
    }

    ops.addExtra(test_ops::kEcho, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     out.writeBytes(in.readBytesView());
                 }));

    // Throws in every case, so it never yields a success payload. A first argument of 1 selects
    // OperationAborted and with it a fault; any other value gives a runtime_error, answered in the
    // operation's error style.
    ops.addExtra(test_ops::kFail, vesko::core::CallHandler([](Reader& in, Writer&) {
                     const int32_t how = in.readI32();
                     const std::string message = in.readUtf8();
                     if (how == 1) {
                         throw OperationAborted(message);
                     }
                     throw std::runtime_error(message);
                 }));

    ops.addExtra(test_ops::kBreakReply, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     const int32_t how = in.readI32();
                     // take() hands the buffer over, so it is freed here. The handler then ends
                     // with a writer whose buffer is gone, by an exception for 0 and by a normal
                     // return otherwise.
                     std::free(out.take().data);
                     if (how == 0) {
                         throw std::runtime_error("reply broken");
                     }
                 }));

    ops.addExtra(test_ops::kBadReply, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     writeBadText(out, in.readI32());
                 }));

    ops.addExtra(test_ops::kSyncBadReply, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     writeBadText(out, in.readI32());
                 }));

    ops.addExtra(test_ops::kBadStream, vesko::core::StreamHandler([](Reader& in, StreamSink& sink) {
                     const int32_t how = in.readI32();
                     // The valid event goes first, so the bad one arrives in a stream that has
                     // already delivered something. If the first post fails, the second is not
                     // tried.
                     if (sink.send([](Writer& event) { event.writeUtf8("ok"); })) {
                         sink.send([how](Writer& event) { writeBadText(event, how); });
                     }
                 }));

    ops.addExtra(test_ops::kDispatchCount, vesko::core::CallHandler([](Reader&, Writer& out) {
                     out.writeU64(runtime().dispatchCount());
                 }));

    ops.addExtra(test_ops::kLiveSyncReplies, vesko::core::CallHandler([](Reader&, Writer& out) {
                     out.writeU64(static_cast<uint64_t>(runtime().liveSyncReplies()));
                 }));

    ops.addExtra(test_ops::kSyncEcho, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     const std::string text = in.readUtf8();
                     // The text "fail:disk" throws with the message "disk", since substr(5) drops
                     // the five characters of the prefix; "fail:" alone throws with an empty
                     // message. Other text is echoed.
                     if (text.starts_with("fail:")) {
                         throw std::runtime_error(text.substr(5));
                     }
                     out.writeUtf8(text);
                 }));

    ops.addExtra(test_ops::kStream, vesko::core::StreamHandler([](Reader& in, StreamSink& sink) {
                     const uint32_t count = in.readU32();
                     const int32_t ending = in.readI32();
                     // With count 3 the events carry 0, 1 and 2. A count of 0 sends none and goes
                     // straight to the ending.
                     for (uint32_t i = 0; i < count; ++i) {
                         if (!sink.send([i](Writer& event) { event.writeU32(i); })) {
                             // Leaves without the requested ending, since the events no longer
                             // reach a listener.
                             return;
                         }
                     }
                     if (ending == 1) {
                         throw std::runtime_error("stream failed");
                     }
                     // Endings other than 1 and 2 return normally, which ends the stream without
                     // an error.
                     if (ending == 2) {
                         throw OperationAborted("stream aborted");
                     }
                 }));

    ops.addExtra(test_ops::kCallback, vesko::core::CallHandler([](Reader& in, Writer& out) {
                     // The callback precedes the list in the arguments, so it must be read first.
                     CallbackFunction callback = CallbackFunction::fromArguments(in);
                     const auto inputs = in.readList([](Reader& r) { return r.readUtf8(); });
                     // The count is written before the items, so each pass of the loop must write
                     // exactly one output.
                     out.writeListCount(inputs.size());
                     for (const std::string& input : inputs) {
                         const QByteArray output =
                             callback.callRaw([&input](Writer& w) { w.writeUtf8(input); });
                         out.writeBytes(QByteArrayView(output));
                     }
                 }));
}
