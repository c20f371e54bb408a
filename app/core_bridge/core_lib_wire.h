#pragma once

#include "core_bridge/core_callback_adapter.h"
#include "core_bridge/core_entry_points.h"
#include "core_bridge/core_reply_port.h"
#include "core_bridge/core_stream_sink.h"
#include "platform/event_stream.h"
#include "vesko/wire/operations.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/reply.h"
#include "vesko/wire/writer.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace mirt::core_bridge {

// The call path to one core library: writes arguments into core-allocated buffers, hands them
// to the two dispatchers and decodes the replies; owns the callback port. Unbound (every call
// fails with the not-initialised error and sends nothing) until CoreLib::init binds it.
// Every member is for the GUI thread.
//
// Encoders are void(Writer&) writing the arguments in wire order; decoders are T(Reader&)
// reading the whole success payload (void for unit results).
class CoreLibWire final {
public:
    using Encode = std::function<void(vesko::wire::Writer&)>;

    CoreLibWire() = default;
    CoreLibWire(const CoreLibWire&) = delete;
    CoreLibWire& operator=(const CoreLibWire&) = delete;

    void bind(std::shared_ptr<const CoreEntryPoints> entryPoints);
    [[nodiscard]] bool isBound() const noexcept { return m_entryPoints != nullptr; }
    // Throws the not-initialised CoreLibStateError when unbound.
    void ensureInitialised() const;

    // An asynchronous operation: the result arrives on a one-shot reply port.
    template <class Decode>
    [[nodiscard]] auto callAsync(vesko::wire::OperationInfo op, Encode encode, Decode decode)
        -> QCoro::Task<std::invoke_result_t<Decode&, vesko::wire::Reader&>>
    {
        using Result = std::invoke_result_t<Decode&, vesko::wire::Reader&>;
        ensureInitialised();
        CoreReplyPort reply;
        try {
            dispatchAsync(op.number, reply.port(), encode);
        } catch (...) {
            reply.close();
            throw;
        }
        // Only locals from here on: the wire object may be gone when the reply arrives.
        const platform::PortMessage message = co_await reply;
        if constexpr (std::is_void_v<Result>) {
            decodeReplyMessage(message, op.errorStyle, decode);
        } else {
            co_return decodeReplyMessage(message, op.errorStyle, decode);
        }
    }
    template <class Decode>
    [[nodiscard]] auto callAsync(vesko::wire::Op op, Encode encode, Decode decode)
    {
        return callAsync(vesko::wire::operationInfo(op), std::move(encode), std::move(decode));
    }

    // A synchronous operation: blocks the GUI thread, decodes the reply in place and always
    // frees it. Failures of encoding or dispatch that are not the layer's own errors become
    // CoreFaultException("EXECUTE_SYNC_ABORT <text> <stack trace>").
    template <class Decode>
    auto callSync(vesko::wire::OperationInfo op, const Encode& encode, Decode&& decode)
        -> std::invoke_result_t<Decode&, vesko::wire::Reader&>
    {
        ensureInitialised();
        const SyncReply reply(m_entryPoints, dispatchSync(op.number, encode));
        return vesko::wire::decodeReply(reply.reader(), op.errorStyle, decode);
    }
    template <class Decode> auto callSync(vesko::wire::Op op, const Encode& encode, Decode&& decode)
    {
        return callSync(vesko::wire::operationInfo(op), encode, std::forward<Decode>(decode));
    }

    // A streaming operation: the sink is the first argument, encodeRest writes the others.
    // Returns the event stream at once; events posted before anyone listens are kept.
    template <class T>
    [[nodiscard]] platform::EventStream<T>
    callStream(vesko::wire::OperationInfo op, const Encode& encodeRest,
               std::function<T(vesko::wire::Reader&)> decodeEvent)
    {
        ensureInitialised();
        CoreStreamSink<T> sink(op.errorStyle, std::move(decodeEvent));
        CoreReplyPort reply;
        try {
            dispatchAsync(op.number, reply.port(), [&](vesko::wire::Writer& args) {
                sink.encode(args);
                encodeRest(args);
            });
        } catch (...) {
            reply.close();
            sink.fail(std::current_exception());
            return sink.stream();
        }
        // The call answers unit when the stream starts; a failure there ends the stream.
        reply.onReply([sink, errorStyle = op.errorStyle](const platform::PortMessage& message) {
            try {
                decodeReplyMessage(message, errorStyle, [](vesko::wire::Reader&) {});
            } catch (...) {
                sink.fail(std::current_exception());
            }
        });
        return sink.stream();
    }
    template <class T>
    [[nodiscard]] platform::EventStream<T>
    callStream(vesko::wire::Op op, const Encode& encodeRest,
               std::function<T(vesko::wire::Reader&)> decodeEvent)
    {
        return callStream<T>(vesko::wire::operationInfo(op), encodeRest, std::move(decodeEvent));
    }

    // Registers an application function for a function-handle argument and answers the handle
    // to write. Input and output are decoded and encoded with the given functions; a throwing
    // function reaches the core as kind 1 with its text, two line feeds and a stack trace.
    template <class In, class Out>
    [[nodiscard]] int64_t
    registerFunction(std::function<QCoro::Task<Out>(In)> function,
                     std::function<In(vesko::wire::Reader&)> decodeInput,
                     std::function<void(vesko::wire::Writer&, const Out&)> encodeOutput)
    {
        auto adapter = std::make_shared<CoreCallbackAdapter>(
            [function = std::move(function), decodeInput = std::move(decodeInput),
             encodeOutput = std::move(encodeOutput)](QByteArray input) -> QCoro::Task<QByteArray> {
                vesko::wire::Reader reader{QByteArrayView(input)};
                In value = decodeInput(reader);
                reader.expectEnd();
                const Out result = co_await function(std::move(value));
                vesko::wire::Writer output;
                encodeOutput(output, result);
                co_return output.toByteArray();
            });
        return registerAdapter(std::move(adapter));
    }
    [[nodiscard]] int64_t registerAdapter(std::shared_ptr<CoreCallbackAdapter> adapter);

    // The port through which the core calls application functions; created on first use.
    [[nodiscard]] int64_t callbackPort();

    // Decodes a reply message of an asynchronous call.
    template <class Decode>
    static auto decodeReplyMessage(const platform::PortMessage& message,
                                   vesko::wire::ErrorStyle errorStyle, Decode&& decode)
    {
        const auto* bytes = std::get_if<QByteArray>(&message);
        if (bytes == nullptr) {
            throw vesko::wire::WireFormatError("reply is not a byte array");
        }
        return vesko::wire::decodeReply(vesko::wire::Reader{QByteArrayView(*bytes)}, errorStyle,
                                        decode);
    }

private:
    // Frees a synchronous reply when it goes out of scope, whatever happened while decoding.
    class SyncReply final {
    public:
        SyncReply(std::shared_ptr<const CoreEntryPoints> entryPoints, VeskoSyncReply reply)
            : m_entryPoints(std::move(entryPoints)), m_reply(reply)
        {}
        ~SyncReply();
        SyncReply(const SyncReply&) = delete;
        SyncReply& operator=(const SyncReply&) = delete;

        [[nodiscard]] vesko::wire::Reader reader() const
        {
            return vesko::wire::Reader(m_reply.ptr,
                                       m_reply.len > 0 ? static_cast<size_t>(m_reply.len) : 0);
        }

    private:
        std::shared_ptr<const CoreEntryPoints> m_entryPoints;
        VeskoSyncReply m_reply;
    };

    // Writes the arguments into a core buffer and hands it to the dispatcher.
    void dispatchAsync(int32_t op, int64_t replyPort, const Encode& encode) const;
    [[nodiscard]] VeskoSyncReply dispatchSync(int32_t op, const Encode& encode) const;
    [[nodiscard]] vesko::wire::TakenBuffer encodeArguments(const Encode& encode) const;
    static void receiveCallbackMessage(const std::shared_ptr<const CoreEntryPoints>& entryPoints,
                                       const platform::PortMessage& message);

    std::shared_ptr<const CoreEntryPoints> m_entryPoints;
    int64_t m_callbackPort = 0;
};

} // namespace mirt::core_bridge
