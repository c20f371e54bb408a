#pragma once

#include "platform/event_stream.h"
#include "platform/ports.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/operations.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/reply.h"
#include "vesko/wire/writer.h"

#include <exception>
#include <functional>
#include <memory>

namespace mirt::core_bridge {

// The sink of one streaming call: a receive port whose replies become the events of an
// EventStream<T>. Kind 0 adds a decoded event, kind 2 ends the stream, kind 1 (decoded with
// the operation's error style) and kind 3 end it with that error; an empty list is the core
// checking that the port is open and is dropped. The port closes when the
// stream ends or the listener cancels. GUI thread only.
template <class T> class CoreStreamSink final {
public:
    using DecodeEvent = std::function<T(vesko::wire::Reader&)>;

    CoreStreamSink(vesko::wire::ErrorStyle errorStyle, DecodeEvent decodeEvent)
        : m_state(std::make_shared<State>())
    {
        m_state->errorStyle = errorStyle;
        m_state->decodeEvent = std::move(decodeEvent);
    }

    // Opens the receive port, starts reading it into the stream and writes the port's number
    // as the sink argument.
    void encode(vesko::wire::Writer& args)
    {
        if (m_state->port == 0) {
            open();
        }
        args.writeStreamSink(m_state->port);
    }

    [[nodiscard]] platform::EventStream<T> stream() const { return m_state->stream; }

    // Ends the stream with a failure that did not come through the port (the call's own reply).
    void fail(std::exception_ptr error) const { State::end(m_state, std::move(error)); }

private:
    struct State {
        platform::EventStream<T> stream;
        int64_t port = 0;
        bool ended = false;
        vesko::wire::ErrorStyle errorStyle = vesko::wire::ErrorStyle::Message;
        DecodeEvent decodeEvent;

        static void end(const std::shared_ptr<State>& state, std::exception_ptr error)
        {
            if (state->ended) {
                return;
            }
            state->ended = true;
            if (state->port != 0) {
                platform::PortRegistry::instance().close(state->port);
            }
            if (error) {
                state->stream.addError(platform::StreamError{{}, std::move(error)});
            } else {
                state->stream.close();
            }
        }

        static void receive(const std::shared_ptr<State>& state,
                            const platform::PortMessage& message)
        {
            if (state->ended) {
                return;
            }
            try {
                // The core asking whether the port is still open: nothing to read.
                if (const auto* list = std::get_if<platform::PortList>(&message);
                    list != nullptr && list->empty()) {
                    return;
                }
                const auto* bytes = std::get_if<QByteArray>(&message);
                if (bytes == nullptr) {
                    throw vesko::wire::WireFormatError("stream reply is not a byte array");
                }
                vesko::wire::Reader reader{QByteArrayView(*bytes)};
                if (vesko::wire::readReplyKind(reader, state->errorStyle) ==
                    vesko::wire::ReplyKind::EndOfStream) {
                    end(state, nullptr);
                    return;
                }
                T event = state->decodeEvent(reader);
                reader.expectEnd();
                state->stream.add(std::move(event));
            } catch (...) {
                end(state, std::current_exception());
            }
        }
    };

    void open()
    {
        m_state->port = platform::PortRegistry::instance().open(
            [state = m_state](const platform::PortMessage& message) {
                State::receive(state, message);
            });
        // A listener that cancels no longer needs the port. The weak reference avoids a cycle
        // through the stream's own state.
        m_state->stream.onCancel([weak = std::weak_ptr<State>(m_state)] {
            if (const auto state = weak.lock(); state && !state->ended) {
                state->ended = true;
                platform::PortRegistry::instance().close(state->port);
            }
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace mirt::core_bridge
