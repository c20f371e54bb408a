/*
 * Drives the core runtime as the application would: a test registers handlers, dispatches an
 * operation with encoded arguments and reads what arrives on the fake ports. A message starts with
 * a kind byte: 0 for a result or event, 1 for an error, 2 for the end of a stream and 3 for a
 * fault. Asynchronous operations answer on a reply port, synchronous ones in a returned buffer
 * that has to be freed. Handlers must be registered before the dispatch that needs them. Callback
 * tests answer the runtime by hand, with the call id taken from the posted message.
 */
#include "abi/callback_function.h"
#include "abi/core_runtime.h"
#include "abi/operation_error.h"
#include "abi/stream_sink.h"
#include "fake_ports.h"
#include "vesko/wire/reply.h"

#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace vesko;
using namespace vesko::core;
using wire::Op;
using wire::Reader;
using wire::Writer;

namespace {

// Separate ports keep replies, stream messages and callback messages in separate queues, so a test
// can wait for one sort without taking another off its queue.
constexpr int64_t kReplyPort = 10;
constexpr int64_t kSinkPort = 11;
constexpr int64_t kCallbackPort = 12;

// The spaces only group the bytes for reading: "00 05" gives the two bytes 0x00 and 0x05.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Encodes the arguments of one dispatch; without a function the buffer holds no arguments. take()
// moves the buffer out of the writer, which ends with this call.
wire::TakenBuffer args(const std::function<void(Writer&)>& write = {})
{
    Writer writer;
    if (write) {
        write(writer);
    }
    return writer.take();
}

class CoreRuntimeTest : public testing::Test {
protected:
    // The fake ports are global, so messages or closed ports left by an earlier test would
    // otherwise show up in this one.
    void SetUp() override { fake_ports::reset(); }

    // Builds the runtime after the test registered its operations.
    CoreRuntime& runtime()
    {
        // Built once and then kept, so counters and registered callback handles last for the whole
        // test. The hook and the engine interface are set here, before a caller can dispatch
        // anything.
        if (!m_runtime) {
            m_runtime = std::make_unique<CoreRuntime>(m_registry);
            m_runtime->setPostHook(&fake_ports::post);
            m_runtime->setEngineApi(fake_ports::engineApi());
        }
        return *m_runtime;
    }

    // Dispatches and then waits, five seconds at most, for the reply. It cannot serve an operation
    // that needs the test to act before it answers; such tests call dispatchAsync themselves.
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    QByteArray asyncReply(int32_t op, const std::function<void(Writer&)>& write = {})
    {
        runtime().dispatchAsync(op, kReplyPort, args(write));
        auto reply = fake_ports::next(kReplyPort);
        EXPECT_TRUE(reply.has_value()) << "no reply to operation " << op;
        return reply ? reply->bytes : QByteArray();
    }

    // Declared before the runtime and therefore destroyed after it, so the registry is there for
    // as long as the runtime built from it.
    OperationRegistry m_registry;
    std::unique_ptr<CoreRuntime> m_runtime;
};

// How an operation's failure becomes its reply.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold no spaces or
    // punctuation.
    const char* name;
    Op op;
    std::function<void()> fail;
    // The first byte of the reply: 1 for an error the operation reports, 3 for a fault.
    uint8_t expectedKind;
    const char* expectedMessage;
};

class FailureMappingTest : public CoreRuntimeTest,
                           public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureMappingTest, BecomesTheReplyOfItsKind)
{
    // The handler keeps this reference and runs outside the test's own thread; the parameter
    // outlives the test body.
    const FailureCase& c = GetParam();
    m_registry.add(c.op, [&c](Reader&, Writer& out) {
        out.writeU32(99); // a partly written result must not leak into the reply
        c.fail();
    });
    const QByteArray reply = asyncReply(static_cast<int32_t>(c.op));
    // The reader works on a view of the bytes, so the reply has to stay in a named variable while
    // it is read.
    Reader reader{QByteArrayView(reply)};
    EXPECT_EQ(reader.readU8(), c.expectedKind);
    EXPECT_EQ(reader.readUtf8(), c.expectedMessage);
    // Nothing may follow the message; the 99 written before the failure would show up here.
    EXPECT_TRUE(reader.atEnd());
    // Proving that nothing comes means waiting in vain, so the wait is cut from the default five
    // seconds to 50 ms.
    EXPECT_FALSE(fake_ports::next(kReplyPort, std::chrono::milliseconds(50))) << "second reply";
}

// The kind depends on the operation as well as on the exception: the same runtime_error gives 1
// for noteCount but 3 for searchIndexRebuildInProgress. The thrown 7 carries no text, so the
// message is made from the operation's name.
INSTANTIATE_TEST_SUITE_P(
    Core, FailureMappingTest,
    testing::Values(FailureCase{"exceptionIsAnErrorReply", Op::noteCount,
                                [] { throw std::runtime_error("abc"); }, 1, "abc"},
                    FailureCase{"abortIsAFault", Op::noteCount,
                                [] { throw OperationAborted("abc"); }, 3, "abc"},
                    FailureCase{"exceptionWithoutErrorPayloadIsAFault",
                                Op::searchIndexRebuildInProgress,
                                [] { throw std::runtime_error("abc"); }, 3, "abc"},
                    FailureCase{"textStyleErrorIsAText", Op::stitchWebScreenshots,
                                [] { throw std::runtime_error("abc"); }, 1, "abc"},
                    FailureCase{"unknownExceptionIsAFault", Op::noteCount, [] { throw 7; }, 3,
                                "operation noteCount failed with an unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreRuntimeTest, AnswersTheResultOnTheReplyPortOnce)
{
    // The arguments have no names or tags on the wire, so the handler must read them in the order
    // in which the test writes them: text, then flag.
    m_registry.add(Op::noteMaskAsPinned, [](Reader& in, Writer& out) {
        const std::string id = in.readUtf8();
        const bool pinned = in.readBool();
        out.writeUtf8(id + (pinned ? "+" : "-"));
    });
    const QByteArray reply = asyncReply(48, [](Writer& w) {
        w.writeUtf8("abc");
        w.writeBool(true);
    });
    // Kind 0, then the length 4 as a little-endian 32-bit number, then "abc" and the "+" that
    // stands for a true flag.
    EXPECT_EQ(reply, hex("00 04 00 00 00 61 62 63 2b"));
    EXPECT_FALSE(fake_ports::next(kReplyPort, std::chrono::milliseconds(50)));
    // The count covers dispatches, not posted messages: one call was made, so it is 1.
    EXPECT_EQ(runtime().dispatchCount(), 1u);
}

// A handler that breaks its own reply (hands the buffer over), then throws or returns: the
// failure used to escape the worker unanswered, or an empty message went out.
class BrokenReplyTest : public CoreRuntimeTest, public testing::WithParamInterface<bool> {};

TEST_P(BrokenReplyTest, IsAnsweredOnceWithAFault)
{
    const bool throws = GetParam();
    m_registry.add(Op::noteCount, [throws](Reader&, Writer& out) {
        // take() leaves the writer without its buffer, and whoever takes the buffer has to free
        // it. The runtime then finds no reply to send for this operation.
        std::free(out.take().data);
        if (throws) {
            throw std::runtime_error("after decoding");
        }
    });
    const QByteArray reply = asyncReply(static_cast<int32_t>(Op::noteCount));
    Reader reader{QByteArrayView(reply)};
    // A fault in both cases. With its reply intact, a runtime_error from noteCount would be an
    // error of kind 1, so the lost reply outweighs the exception.
    EXPECT_EQ(reader.readU8(), 3);
    EXPECT_THAT(reader.readUtf8(), testing::HasSubstr("noteCount lost its reply"));
    EXPECT_FALSE(fake_ports::next(kReplyPort, std::chrono::milliseconds(50))) << "second reply";
}

INSTANTIATE_TEST_SUITE_P(Core, BrokenReplyTest, testing::Bool());

TEST_F(CoreRuntimeTest, ReplyTheApplicationCannotTakeBecomesAFault)
{
    m_registry.add(Op::noteCount, [](Reader&, Writer& out) { out.writeU64(7); });
    // Set before the dispatch, because the reply may be posted from another thread at once. The
    // refusal is used up by the result 7, so the fault posted in its place gets through.
    fake_ports::refuseNext(kReplyPort);
    const QByteArray reply = asyncReply(static_cast<int32_t>(Op::noteCount));
    Reader reader{QByteArrayView(reply)};
    EXPECT_EQ(reader.readU8(), 3);
    EXPECT_THAT(reader.readUtf8(), testing::HasSubstr("could not be delivered"));
    EXPECT_FALSE(fake_ports::next(kReplyPort, std::chrono::milliseconds(50))) << "second reply";
}

TEST_F(CoreRuntimeTest, OperationWithoutHandlerSaysItIsNotAvailable)
{
    // noteList is a known operation for which this test registers nothing. That differs from an
    // unknown number, which is answered with a fault.
    const QByteArray reply = asyncReply(static_cast<int32_t>(Op::noteList));
    Reader reader{QByteArrayView(reply)};
    // Decodes the reply as a caller would. A CoreCallException shows that the reply is of the
    // error kind, and reaching FAIL would mean it was taken for a result.
    try {
        (void)wire::readReplyKind(reader, wire::ErrorStyle::Message);
        FAIL();
    } catch (const wire::CoreCallException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("operation noteList is not available in this core build"));
    }
}

TEST_F(CoreRuntimeTest, UnknownNumberIsAFaultNamingIt)
{
    const QByteArray reply = asyncReply(999);
    EXPECT_EQ(reply.at(0), 3);
    // The text is searched for in the raw bytes, so the kind byte and the length in front of it
    // need no decoding.
    EXPECT_THAT(reply.toStdString(), testing::HasSubstr("unknown operation number 999"));
}

TEST_F(CoreRuntimeTest, LeftOverArgumentsAreAFault)
{
    // The handler succeeds without reading anything, so the one byte sent to operation 33,
    // noteCount, is left over. The runtime checks for this after the handler and turns the success
    // into a fault.
    m_registry.add(Op::noteCount, [](Reader&, Writer&) {});
    const QByteArray reply = asyncReply(33, [](Writer& w) { w.writeU8(1); });
    EXPECT_EQ(reply.at(0), 3);
    EXPECT_THAT(reply.toStdString(), testing::HasSubstr("malformed data in operation noteCount"));
}

TEST_F(CoreRuntimeTest, SyncRepliesAreCountedUntilFreed)
{
    // Answers its argument plus one: 4 goes in, and 5 comes back after the kind byte as a
    // little-endian 32-bit number.
    m_registry.add(Op::getCursorContext,
                   [](Reader& in, Writer& out) { out.writeU32(in.readU32() + 1); });
    const VeskoSyncReply reply = runtime().dispatchSync(19, args([](Writer& w) { w.writeU32(4); }));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(reply.ptr), reply.len),
              hex("00 05 00 00 00"));
    // The reply counts as live from dispatchSync until freeSyncReply, so its bytes are compared
    // before it is freed.
    EXPECT_EQ(runtime().liveSyncReplies(), 1);
    runtime().freeSyncReply(reply);
    EXPECT_EQ(runtime().liveSyncReplies(), 0);
}

TEST_F(CoreRuntimeTest, CallingThroughTheWrongDispatcherIsAFault)
{
    // Both operations get a handler, so the faults below come from the choice of dispatcher and
    // not from a missing handler. Number 19 is the synchronous getCursorContext, 33 the
    // asynchronous noteCount.
    m_registry.add(Op::getCursorContext, [](Reader&, Writer&) {});
    m_registry.add(Op::noteCount, [](Reader&, Writer&) {});

    const QByteArray asyncOfSync = asyncReply(19);
    EXPECT_EQ(asyncOfSync.at(0), 3);

    const VeskoSyncReply syncOfAsync = runtime().dispatchSync(33, args());
    EXPECT_EQ(syncOfAsync.ptr[0], 3);
    // A fault is a reply like any other here and has to be freed too.
    runtime().freeSyncReply(syncOfAsync);
}

struct StreamEnding {
    const char* name;
    // Runs after the events have been sent; null lets the handler simply return.
    std::function<void()> end;
    // Kind of the last message on the sink port: 2 after a return, 1 after an exception, 3 after
    // an abort.
    uint8_t lastKind;
};

class StreamEndingTest : public CoreRuntimeTest,
                         public testing::WithParamInterface<StreamEnding> {};

TEST_P(StreamEndingTest, PostsEventsThenOneEnding)
{
    m_registry.addStream(Op::deployRun, [end = GetParam().end](Reader& in, StreamSink& sink) {
        // The sink comes first in the arguments, yet the first value read here is the count: the
        // runtime has already taken the sink out of the reader.
        const uint32_t count = in.readU32();
        for (uint32_t i = 0; i < count; ++i) {
            sink.send([i](Writer& w) { w.writeU32(i); });
        }
        if (end) {
            end();
        }
    });
    const QByteArray callReply = asyncReply(13, [](Writer& w) {
        w.writeStreamSink(kSinkPort);
        w.writeU32(2);
    });
    // The call's own reply is an empty result however the stream ends; events and failures go to
    // the sink port. With a count of 2 the events carry 0 and 1, each behind a kind byte of 0.
    EXPECT_EQ(callReply, hex("00"));
    EXPECT_EQ(fake_ports::next(kSinkPort)->bytes, hex("00 00 00 00 00"));
    EXPECT_EQ(fake_ports::next(kSinkPort)->bytes, hex("00 01 00 00 00"));
    const auto ending = fake_ports::next(kSinkPort);
    ASSERT_TRUE(ending);
    EXPECT_EQ(static_cast<uint8_t>(ending->bytes.at(0)), GetParam().lastKind);
    // The ending is the last message, so no second one may follow, not even when the handler
    // failed.
    EXPECT_FALSE(fake_ports::next(kSinkPort, std::chrono::milliseconds(50)));
}

INSTANTIATE_TEST_SUITE_P(
    Core, StreamEndingTest,
    testing::Values(StreamEnding{"returnEndsTheStream", nullptr, 2},
                    StreamEnding{"exceptionEndsWithAnError",
                                 [] { throw std::runtime_error("deploy failed"); }, 1},
                    StreamEnding{"abortEndsWithAFault", [] { throw OperationAborted("gone"); }, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreRuntimeTest, StreamStopsWhenTheListenerIsGone)
{
    std::promise<bool> stopped;
    m_registry.addStream(Op::deployRun, [&stopped](Reader&, StreamSink& sink) {
        // send() answers false once the port refuses a message, which is what ends this loop.
        while (sink.send([](Writer& w) { w.writeU32(0); })) {
        }
        stopped.set_value(sink.stopRequested());
    });
    // Closed before the dispatch, so the first event is already refused and the loop cannot depend
    // on timing.
    fake_ports::closePort(kSinkPort);
    runtime().dispatchAsync(13, kReplyPort, args([](Writer& w) { w.writeStreamSink(kSinkPort); }));
    auto result = stopped.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

// A handler waiting on something slow learns that the listener left without sending an event.
TEST_F(CoreRuntimeTest, AWaitingStreamNoticesTheListenerLeaving)
{
    std::promise<bool> noticed;
    m_registry.addStream(Op::deployRun, [&noticed](Reader&, StreamSink& sink) {
        // The handler's own limit: if the listener's leaving were never noticed, the loop would
        // still end, stopRequested() would answer false and the test would fail.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!sink.listenerGone() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        noticed.set_value(sink.stopRequested());
    });
    runtime().dispatchAsync(13, kReplyPort, args([](Writer& w) { w.writeStreamSink(kSinkPort); }));
    // listenerGone() asks by posting an empty list to the sink port. Taking one such message first
    // shows that the handler was already asking while the port was open.
    const auto probe = fake_ports::next(kSinkPort);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->isList);
    EXPECT_TRUE(probe->items.empty()) << "the question carries nothing";
    const auto closed = std::chrono::steady_clock::now();
    fake_ports::closePort(kSinkPort);
    auto result = noticed.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    // Well under the handler's own limit of five seconds, so the loop ended because the closed
    // port was noticed and not because time ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
}

TEST_F(CoreRuntimeTest, StreamWithoutHandlerFailsOnItsSinkToo)
{
    // Operation 65 takes a stream sink and has no handler here. Caller and listener must both
    // learn of the failure, so the same bytes are expected on both ports.
    const QByteArray callReply = asyncReply(65, [](Writer& w) { w.writeStreamSink(kSinkPort); });
    EXPECT_EQ(callReply.at(0), 1);
    EXPECT_EQ(fake_ports::next(kSinkPort)->bytes, callReply);
}

TEST_F(CoreRuntimeTest, CallbackBlocksUntilTheApplicationAnswers)
{
    m_registry.add(Op::runCommand, [](Reader& in, Writer& out) {
        (void)in.readUtf8();
        // Read after the text because the arguments were written in that order. call() holds the
        // handler's thread until deliver() hands over an answer.
        CallbackFunction callback = CallbackFunction::fromArguments(in);
        const QByteArray answer = callback.call([](Writer& w) { w.writeUtf8("getLocale"); });
        out.writeBytes(QByteArrayView(answer));
    });
    // Any address will do as the engine's object: the fake engine uses the pointer itself as the
    // handle, so resolve() can be compared with it.
    int object = 0;
    void* engineHandle = fake_ports::engineApi()->newPersistentHandle(&object);
    const uintptr_t handle = runtime().callbacks().registerHandle(engineHandle, kCallbackPort);
    EXPECT_EQ(runtime().callbacks().resolve(handle), engineHandle);

    // Dispatched without waiting for the reply, which cannot come before this test has answered
    // the callback.
    runtime().dispatchAsync(83, kReplyPort, args([handle](Writer& w) {
                                w.writeUtf8("script");
                                w.writeFunctionHandle(static_cast<int64_t>(handle));
                            }));
    const auto call = fake_ports::next(kCallbackPort);
    ASSERT_TRUE(call && call->isList);
    // A call is a list of four items: the number 2, the function's handle, the id of the call and
    // the encoded arguments.
    ASSERT_EQ(call->items.size(), 4u);
    EXPECT_EQ(std::get<int64_t>(call->items[0]), 2);
    EXPECT_EQ(std::get<int64_t>(call->items[1]), static_cast<int64_t>(handle));
    EXPECT_EQ(std::get<QByteArray>(call->items[3]), hex("09 00 00 00") + "getLocale");
    EXPECT_FALSE(fake_ports::next(kReplyPort, std::chrono::milliseconds(50))) << "did not block";

    // The answer as the application encodes it: kind 0, a 1 for a value that is present, and the
    // text "zh".
    Writer output;
    output.writeU8(0);
    output.writeU8(1);
    output.writeUtf8("zh");
    // The answer finds its waiting call by this id, so it has to be the one from the message.
    const auto callId = static_cast<int32_t>(std::get<int64_t>(call->items[2]));
    runtime().callbacks().deliver(callId, output.toByteArray());

    // call() takes off the answer's kind byte and gives the handler the other seven: the 1, four
    // bytes of length and two of text. writeBytes puts that length, 07, in front.
    EXPECT_EQ(fake_ports::next(kReplyPort)->bytes, hex("00 07 00 00 00 01 02 00 00 00 7a 68"));
    // The handler does not ask for the release; this message, marked by a 0, tells the application
    // that the function is no longer needed.
    const auto release = fake_ports::next(kCallbackPort);
    ASSERT_TRUE(release && release->isList);
    EXPECT_EQ(std::get<int64_t>(release->items[0]), 0);
    EXPECT_EQ(std::get<int64_t>(release->items[1]), static_cast<int64_t>(handle));

    // The message alone frees nothing: the handle stays live until release() is called. The count
    // is compared with an earlier value because reset() does not clear it.
    const int64_t liveBefore = fake_ports::livePersistentHandles();
    runtime().callbacks().release(handle);
    EXPECT_EQ(fake_ports::livePersistentHandles(), liveBefore - 1);
    EXPECT_EQ(runtime().callbacks().resolve(handle), nullptr);
}

TEST_F(CoreRuntimeTest, ThrowingCallbackReachesTheOperationAsCallbackFailed)
{
    m_registry.add(Op::runCommand, [](Reader& in, Writer& out) {
        CallbackFunction callback = CallbackFunction::fromArguments(in);
        try {
            (void)callback.call([](Writer& w) { w.writeUtf8("x"); });
        } catch (const CallbackFailed& failed) {
            out.writeUtf8(failed.what());
        }
    });
    // No engine object is needed, as nothing in this test resolves the handle.
    const uintptr_t handle = runtime().callbacks().registerHandle(nullptr, kCallbackPort);
    runtime().dispatchAsync(83, kReplyPort, args([handle](Writer& w) {
                                w.writeFunctionHandle(static_cast<int64_t>(handle));
                            }));
    const auto call = fake_ports::next(kCallbackPort);
    ASSERT_TRUE(call);
    Writer output;
    // An answer of the error kind makes call() throw CallbackFailed in the handler instead of
    // returning.
    wire::writeErrorReply(output, "boom\n\nstack");
    runtime().callbacks().deliver(static_cast<int32_t>(std::get<int64_t>(call->items[2])),
                                  output.toByteArray());
    // The operation itself succeeds, hence kind 0. The length 0b is 11: four letters, two line
    // feeds and five letters, so the text arrives whole.
    EXPECT_EQ(fake_ports::next(kReplyPort)->bytes, hex("00 0b 00 00 00") + "boom\n\nstack");
}

TEST_F(CoreRuntimeTest, ShutdownWakesWaitingCallbacksAndRefusesNewCalls)
{
    m_registry.add(Op::runCommand, [](Reader& in, Writer&) {
        CallbackFunction callback = CallbackFunction::fromArguments(in);
        (void)callback.call([](Writer& w) { w.writeUtf8("x"); });
    });
    const uintptr_t handle = runtime().callbacks().registerHandle(nullptr, kCallbackPort);
    runtime().dispatchAsync(83, kReplyPort, args([handle](Writer& w) {
                                w.writeFunctionHandle(static_cast<int64_t>(handle));
                            }));
    // Once the call has been posted the handler is inside call(), so the shutdown meets an
    // operation that is really waiting.
    ASSERT_TRUE(fake_ports::next(kCallbackPort));

    runtime().shutdown();
    const auto aborted = fake_ports::next(kReplyPort);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(aborted->bytes.at(0), 3);
    EXPECT_THAT(aborted->bytes.toStdString(), testing::HasSubstr("shutting down"));

    // Sent without the function handle the handler would read: the call must be refused before its
    // arguments matter, and still be answered.
    const QByteArray late = asyncReply(83);
    EXPECT_EQ(late.at(0), 3);
    EXPECT_THAT(late.toStdString(), testing::HasSubstr("shutting down"));
}

TEST_F(CoreRuntimeTest, AbandonedCallbackWakesItsWaiterAndRefusesLaterCalls)
{
    m_registry.add(Op::runCommand, [](Reader& in, Writer& out) {
        CallbackFunction callback = CallbackFunction::fromArguments(in);
        // Another thread gives up while this one waits for an answer that never comes.
        auto giveUp = std::async(std::launch::async, [&callback] {
            // Abandoning only after the call was posted makes the first attempt a waiting one.
            // Taking the message here also leaves the port empty for the check at the end.
            ASSERT_TRUE(fake_ports::next(kCallbackPort));
            callback.abandon();
        });
        // The first attempt is woken by abandon(), the second finds the callback already
        // abandoned; both throw OperationAborted with the same text.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                (void)callback.call([](Writer& w) { w.writeUtf8("x"); });
                out.writeUtf8("answered");
            } catch (const OperationAborted& aborted) {
                out.writeUtf8(aborted.what());
            }
        }
        // The other thread uses the callback by reference, so it has to be finished before the
        // handler returns and destroys it.
        giveUp.get();
    });
    const uintptr_t handle = runtime().callbacks().registerHandle(nullptr, kCallbackPort);
    runtime().dispatchAsync(83, kReplyPort, args([handle](Writer& w) {
                                w.writeFunctionHandle(static_cast<int64_t>(handle));
                            }));
    const auto reply = fake_ports::next(kReplyPort);
    ASSERT_TRUE(reply);
    // The same text twice, one for each attempt; "answered" in either place would mean that a call
    // had returned normally.
    Writer expected;
    expected.writeU8(0);
    expected.writeUtf8("the application did not answer in time");
    expected.writeUtf8("the application did not answer in time");
    EXPECT_EQ(reply->bytes, expected.toByteArray());
    // The second call was refused without reaching the application: only the release follows.
    const auto message = fake_ports::next(kCallbackPort);
    ASSERT_TRUE(message && message->isList);
    EXPECT_EQ(std::get<int64_t>(message->items[0]), 0);
}

TEST_F(CoreRuntimeTest, SyncOperationCannotCallBack)
{
    m_registry.add(Op::getCursorContext, [](Reader& in, Writer&) {
        CallbackFunction callback = CallbackFunction::fromArguments(in);
        (void)callback.call([](Writer&) {});
    });
    const uintptr_t handle = runtime().callbacks().registerHandle(nullptr, kCallbackPort);
    const VeskoSyncReply reply = runtime().dispatchSync(
        19, args([handle](Writer& w) { w.writeFunctionHandle(static_cast<int64_t>(handle)); }));
    // Copied first, because the reply's memory must not be read once it has been freed.
    const QByteArray bytes(reinterpret_cast<const char*>(reply.ptr), reply.len);
    runtime().freeSyncReply(reply);
    EXPECT_EQ(bytes.at(0), 3);
    EXPECT_THAT(bytes.toStdString(), testing::HasSubstr("cannot call back"));
    // Only the release reaches the application, never a call.
    const auto message = fake_ports::next(kCallbackPort);
    ASSERT_TRUE(message && message->isList);
    EXPECT_EQ(std::get<int64_t>(message->items[0]), 0);
    EXPECT_FALSE(fake_ports::next(kCallbackPort, std::chrono::milliseconds(50)));
}

} // namespace
