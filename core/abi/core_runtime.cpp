/*
 * Carries a numbered call from its argument buffer to its reply. Asynchronous calls and streams
 * run as pool tasks and answer through a port, while synchronous ones run on the calling thread
 * and return a buffer. Each path owns the arguments until the call is done and turns exceptions
 * into replies, falling back to a fault laid out in static storage when a failure cannot be
 * written. Thread-local state tells code inside an operation which runtime it belongs to and
 * whether it may call the application. Shutdown raises the stopping flag first, then releases
 * blocked callbacks, then stops the pool.
 */
#include "abi/core_runtime.h"

#include "abi/operation_error.h"
#include "abi/stream_sink.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/reply.h"
#include "vesko/wire/test_operations.h"

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>

Q_LOGGING_CATEGORY(lcCoreRuntime, "vesko.core.runtime")

namespace vesko::core {

namespace {

constexpr size_t kMaxWorkers = 64;
constexpr auto kShutdownGrace = std::chrono::seconds(5);

// Kept per thread because several workers run operations at once. CurrentScope sets all three
// together.
thread_local CoreRuntime* tl_current = nullptr;
thread_local bool tl_inSync = false;
thread_local bool tl_failureRepliesFail = false;

// Marks the calling thread as running an operation of `runtime` for the scope.
class CurrentScope final {
public:
    // The earlier values are saved so that a dispatch made from inside another operation gives the
    // outer one its state back. Clearing the failure flag confines failFailureRepliesOfThisCall to
    // a single call.
    CurrentScope(CoreRuntime* runtime, bool sync)
        : m_previous(tl_current), m_previousSync(tl_inSync),
          m_previousFailureRepliesFail(tl_failureRepliesFail)
    {
        tl_current = runtime;
        tl_inSync = sync;
        tl_failureRepliesFail = false;
    }
    ~CurrentScope()
    {
        tl_current = m_previous;
        tl_inSync = m_previousSync;
        tl_failureRepliesFail = m_previousFailureRepliesFail;
    }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    CoreRuntime* m_previous;
    bool m_previousSync;
    bool m_previousFailureRepliesFail;
};

constexpr std::string_view kUnwrittenText = "the core could not write its answer";

// Builds the fault in wire form at compile time: the kind byte, the text length as four bytes with
// the lowest first, then the text. The text has 35 characters, so the length bytes are 35, 0, 0, 0
// and the whole array is 40 bytes.
constexpr auto makeUnwrittenFault()
{
    std::array<uint8_t, 1 + 4 + kUnwrittenText.size()> bytes{};
    bytes[0] = static_cast<uint8_t>(wire::ReplyKind::Fault);
    for (size_t i = 0; i < 4; ++i) {
        bytes[1 + i] = static_cast<uint8_t>(kUnwrittenText.size() >> (8 * i));
    }
    for (size_t i = 0; i < kUnwrittenText.size(); ++i) {
        bytes[5 + i] = static_cast<uint8_t>(kUnwrittenText[i]);
    }
    return bytes;
}

// Not const only because a synchronous reply's pointer is not; nothing writes to it.
constinit auto g_unwrittenFault = makeUnwrittenFault();

size_t defaultWorkerCount()
{
    // hardware_concurrency may report 0 when the number is unknown, which gives 2 workers here; 4
    // gives 4, and 32 gives 8.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
}

// These two are left out of m_dispatchCount, so calling them does not move the number.
bool isUncountedOperation(int32_t op)
{
    return op == wire::test_ops::kDispatchCount.number ||
           op == wire::test_ops::kLiveSyncReplies.number;
}

std::string kindMismatchText(const RegisteredOperation& op)
{
    switch (op.kind) {
    case wire::OpKind::Sync:
        return "operation " + op.name + " is synchronous; call it through core_dispatch_sync";
    case wire::OpKind::Async:
        return "operation " + op.name + " is asynchronous; call it through core_dispatch_async";
    case wire::OpKind::Stream:
        return "operation " + op.name + " is a stream; call it through core_dispatch_async";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "operation " + op.name + " called the wrong way";
}

} // namespace

// The argument buffer of one call: malloc'd by core_buffer_new, freed when the call is done.
class CoreRuntime::ArgsBuffer final {
public:
    // Takes ownership even of a buffer with impossible sizes. Such a buffer is read as empty and
    // flagged, so the call can answer a fault instead of reading out of bounds, and its memory is
    // still freed. A null pointer with used 0 is a valid empty argument list.
    explicit ArgsBuffer(wire::TakenBuffer buffer) : m_buffer(buffer)
    {
        if (m_buffer.used < 0 || m_buffer.used > m_buffer.capacity ||
            (m_buffer.data == nullptr && m_buffer.used > 0)) {
            m_buffer.used = 0;
            m_malformed = true;
        }
    }
    ~ArgsBuffer() { std::free(m_buffer.data); }
    ArgsBuffer(const ArgsBuffer&) = delete;
    ArgsBuffer& operator=(const ArgsBuffer&) = delete;

    // The reader only borrows the bytes, so this object has to outlive it; queued tasks see to
    // that with a shared pointer.
    [[nodiscard]] wire::Reader reader() const
    {
        return wire::Reader(m_buffer.data, static_cast<size_t>(m_buffer.used));
    }
    [[nodiscard]] bool malformed() const noexcept { return m_malformed; }

private:
    wire::TakenBuffer m_buffer;
    bool m_malformed = false;
};

// The one reply of an asynchronous call. Whichever way the call ends (answered, abandoned at
// shutdown, or lost to an exception that escaped everything else), the application hears
// exactly once: the first post wins, and a call dropped unanswered is answered with a fault
// when its last owner lets go.
class CoreRuntime::ReplyOnce final {
public:
    ReplyOnce(const CoreRuntime& runtime, int64_t port, std::string operation)
        : m_runtime(runtime), m_port(port), m_operation(std::move(operation))
    {}
    ~ReplyOnce()
    {
        // The atomic exchange picks one sender even when a worker and an abandoning thread get
        // here together.
        if (!m_sent.exchange(true)) {
            qCCritical(lcCoreRuntime) << "operation" << m_operation.c_str()
                                      << "ended without an answer; answering a fault";
            m_runtime.postFault(m_port, "operation " + m_operation + " ended without an answer");
        }
    }
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    void post(const wire::Writer& reply)
    {
        // Marked as sent before posting, so a failed delivery is not tried again from here;
        // postReply has its own fallback.
        if (!m_sent.exchange(true)) {
            m_runtime.postReply(m_port, reply, m_operation);
        }
    }
    // The reply, or unwrittenFault() when there is none.
    void post(const std::optional<wire::Writer>& reply)
    {
        if (reply) {
            post(*reply);
        } else if (!m_sent.exchange(true)) {
            m_runtime.postUnwrittenFault(m_port);
        }
    }
    [[nodiscard]] int64_t port() const noexcept { return m_port; }
    [[nodiscard]] const std::string& operation() const noexcept { return m_operation; }

private:
    const CoreRuntime& m_runtime;
    int64_t m_port;
    std::string m_operation;
    std::atomic<bool> m_sent{false};
};

void writeFailureReply(wire::Writer& reply, const std::string& operationName,
                       wire::ErrorStyle errorStyle, const std::exception_ptr& failure)
{
    // Drops whatever a half-finished attempt left in the writer, so that the reply starts with its
    // own kind byte.
    reply.clear();
    try {
        // Rethrowing is the way to sort a stored exception by type. The abort and wire handlers
        // come before the general one, so those failures stay faults even for operations that have
        // an error payload.
        std::rethrow_exception(failure);
    } catch (const OperationAborted& aborted) {
        wire::writeFaultReply(reply, aborted.what());
    } catch (const wire::WireError& malformed) {
        wire::writeFaultReply(reply, "malformed data in operation " + operationName + ": " +
                                         malformed.what());
    } catch (const std::exception& error) {
        if (errorStyle == wire::ErrorStyle::None) {
            wire::writeFaultReply(reply, error.what());
        } else {
            wire::writeErrorReply(reply, error.what());
        }
    } catch (...) {
        wire::writeFaultReply(reply,
                              "operation " + operationName + " failed with an unknown error");
    }
}

// m_callbacks keeps a reference to m_poster, so m_poster must stay declared before it in the
// class: it is then built first and destroyed last.
CoreRuntime::CoreRuntime(const OperationRegistry& registry)
    : m_registry(registry), m_callbacks(m_poster), m_pool(defaultWorkerCount(), kMaxWorkers)
{}

CoreRuntime::~CoreRuntime()
{
    // Does nothing further if shutdown was already called.
    shutdown();
}

CoreRuntime& CoreRuntime::process()
{
    // Never destroyed: worker threads that outlive the shutdown grace still reference it.
    static CoreRuntime* runtime = new CoreRuntime(OperationRegistry::instance());
    return *runtime;
}

CoreRuntime* CoreRuntime::current() noexcept
{
    return tl_current;
}

bool CoreRuntime::inSyncOperation() noexcept
{
    return tl_inSync;
}

std::span<const uint8_t> CoreRuntime::unwrittenFault() noexcept
{
    return g_unwrittenFault;
}

VeskoSyncReply CoreRuntime::unwrittenSyncFault() noexcept
{
    // Points into static storage, which freeSyncReply recognises by its address and does not pass
    // to free.
    return VeskoSyncReply{g_unwrittenFault.data(), static_cast<int32_t>(g_unwrittenFault.size())};
}

void CoreRuntime::failFailureRepliesOfThisCall() noexcept
{
    tl_failureRepliesFail = true;
}

void CoreRuntime::countDispatch(int32_t op) noexcept
{
    // Relaxed order is enough, because the counter publishes no other data.
    if (!isUncountedOperation(op)) {
        m_dispatchCount.fetch_add(1, std::memory_order_relaxed);
    }
}

// An empty writer, a refused post and an exception from the poster all count as not delivered, and
// each leads to a second attempt with a short fault.
void CoreRuntime::postReply(int64_t port, const wire::Writer& reply,
                            std::string_view operation) const
{
    bool delivered = false;
    try {
        delivered = reply.size() > 0 && m_poster.postBytes(port, reply.bytes());
    } catch (const std::exception& error) {
        qCWarning(lcCoreRuntime) << "posting a reply failed:" << error.what();
    }
    if (!delivered) {
        // The port may be closed (nobody listens any more); otherwise the short fault gets
        // through where the reply did not, and the caller is not left waiting.
        qCWarning(lcCoreRuntime) << "reply of operation" << std::string(operation).c_str()
                                 << "not delivered to port" << port;
        postFault(port, "the answer of operation " + std::string(operation) +
                            " could not be delivered");
    }
}

void CoreRuntime::postFault(int64_t port, const std::string& message) const noexcept
{
    try {
        wire::Writer reply;
        wire::writeFaultReply(reply, message);
        // A refused post ends here with a warning, since the fixed fault would go to the same
        // port. Only an exception leads on to postUnwrittenFault.
        if (!m_poster.postBytes(port, reply.bytes())) {
            qCWarning(lcCoreRuntime) << "fault to a closed or unknown port dropped:" << port;
        }
        return;
    } catch (const std::exception& error) {
        qCCritical(lcCoreRuntime) << "a fault could not be written:" << error.what();
    } catch (...) {
        qCCritical(lcCoreRuntime) << "a fault could not be written";
    }
    postUnwrittenFault(port);
}

void CoreRuntime::postUnwrittenFault(int64_t port) const noexcept
{
    // Uses the static bytes, so no reply has to be built at the point where building one has just
    // failed.
    try {
        m_poster.postBytes(port, unwrittenFault());
    } catch (...) {
        qCCritical(lcCoreRuntime) << "a fault could not be posted to port" << port;
    }
}

// Returns nothing instead of throwing, which tells the caller to send the fixed fault. With
// replyLost set, the answer is a fault whatever the operation's error style, because the handler's
// result is gone.
std::optional<wire::Writer> CoreRuntime::failureReply(const RegisteredOperation& op,
                                                      const std::exception_ptr& failure,
                                                      bool replyLost) noexcept
{
    try {
        if (tl_failureRepliesFail) {
            // Takes the same way out as a real allocation failure, so the catch below serves both.
            throw std::bad_alloc();
        }
        wire::Writer answer;
        if (replyLost) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                wire::writeFaultReply(answer, "operation " + op.name +
                                                  " lost its reply: " + error.what());
            } catch (...) {
                wire::writeFaultReply(answer, "operation " + op.name + " lost its reply");
            }
        } else {
            writeFailureReply(answer, op.name, op.errorStyle, failure);
        }
        return answer;
    } catch (...) {
        qCCritical(lcCoreRuntime) << "the failure of operation" << op.name.c_str()
                                  << "could not be written; answering the fixed fault";
        return std::nullopt;
    }
}

// Writes the success byte, lets the handler append its payload and then checks that the arguments
// were used up. An exception at any of these steps discards the reply and yields a failure reply
// instead.
std::optional<wire::Writer> CoreRuntime::runCall(const RegisteredOperation& op,
                                                 ArgsBuffer& args) const noexcept
{
    std::exception_ptr failure;
    bool replyLost = false;
    try {
        // Declared outside the inner try so that its catch can inspect it, and inside the outer
        // one so that its memory is released before the failure reply is written.
        wire::Writer reply;
        try {
            reply.writeU8(static_cast<uint8_t>(wire::ReplyKind::Success));
            if (args.malformed()) {
                throw OperationAborted("malformed argument buffer for operation " + op.name);
            }
            wire::Reader reader = args.reader();
            std::get<CallHandler>(op.handler)(reader, reply);
            // Comes after the handler, so a call can still fail here although its result has been
            // written.
            reader.expectEnd();
            // The kind byte was written above, so a size of zero means that the handler emptied
            // the writer or gave its buffer away.
            if (reply.size() == 0) {
                throw OperationAborted("operation " + op.name + " lost its reply");
            }
            return reply;
        } catch (...) {
            failure = std::current_exception();
            // A writer without a buffer means that the reply itself was lost, and failureReply
            // words the fault accordingly.
            replyLost = reply.data() == nullptr;
        }
    } catch (...) {
        // The reply writer itself could not be made.
        failure = std::current_exception();
    }
    // The failure goes into a fresh writer: the handler may have broken its own (an encoder
    // that threw half-way, a buffer handed over).
    return failureReply(op, failure, replyLost);
}

// Works in two phases with different destinations. Until the sink port is read and the start is
// answered, a failure goes to the reply port; after that the reply is spent, and the handler's
// outcome goes to the sink.
void CoreRuntime::runStream(const RegisteredOperation& op, ArgsBuffer& args, ReplyOnce& replyOnce)
{
    wire::Reader reader = args.reader();
    int64_t sinkPort = 0;
    try {
        if (args.malformed()) {
            throw OperationAborted("malformed argument buffer for operation " + op.name);
        }
        // The sink is the first argument. The handler receives this same reader, already past it.
        sinkPort = reader.readStreamSink();
        // The call itself answers unit at once; the stream's outcome travels on the sink.
        wire::Writer reply;
        reply.writeU8(static_cast<uint8_t>(wire::ReplyKind::Success));
        replyOnce.post(reply);
    } catch (...) {
        // Without a sink (or the start of the stream told), the reply port has the failure;
        // the application ends the stream with it.
        replyOnce.post(failureReply(op, std::current_exception(), false));
        return;
    }

    // The sink gets m_stopping itself and not a copy of its value, so a stream already running can
    // notice a shutdown.
    StreamSink sink(m_poster, sinkPort, m_stopping);
    // Yields one closing message: end of stream if the handler returned and the arguments were
    // used up, otherwise the failure. An empty result selects the fixed fault.
    const std::optional<wire::Writer> end = [&]() -> std::optional<wire::Writer> {
        try {
            std::get<StreamHandler>(op.handler)(reader, sink);
            reader.expectEnd();
            wire::Writer ended;
            ended.writeU8(static_cast<uint8_t>(wire::ReplyKind::EndOfStream));
            return ended;
        } catch (...) {
            return failureReply(op, std::current_exception(), false);
        }
    }();
    if (end) {
        sink.postReply(*end);
    } else {
        postUnwrittenFault(sinkPort);
    }
}

namespace {

// The reply to a call that cannot run here: shutting down, the wrong dispatcher, an operation
// this build lacks or an unknown number.
void writeUnavailableReply(wire::Writer& reply, int32_t op, bool stopping,
                           const RegisteredOperation* registered)
{
    const auto info = wire::findOperation(op);
    // Tested first because a shutdown refuses the call whatever its number or kind.
    if (stopping) {
        wire::writeFaultReply(reply, "the core is shutting down");
    } else if (registered != nullptr) {
        wire::writeFaultReply(reply, kindMismatchText(*registered));
    } else if (info) {
        writeFailureReply(
            reply, std::string(info->name), info->errorStyle,
            std::make_exception_ptr(std::runtime_error("operation " + std::string(info->name) +
                                                       " is not available in this core build")));
    } else {
        wire::writeFaultReply(reply, "unknown operation number " + std::to_string(op));
    }
}

} // namespace

void CoreRuntime::answerUnavailable(int32_t op, ReplyOnce& replyOnce, ArgsBuffer* args) const
{
    // The reply is kept in a variable because a stream's sink may need the same bytes as the reply
    // port.
    const std::optional<wire::Writer> reply = [&]() -> std::optional<wire::Writer> {
        try {
            wire::Writer unavailable;
            writeUnavailableReply(unavailable, op, m_stopping.load(std::memory_order_acquire),
                                  m_registry.find(op));
            return unavailable;
        } catch (...) {
            return std::nullopt;
        }
    }();
    replyOnce.post(reply);

    // A stream's caller listens only to its sink; it hears the failure there too.
    const auto info = wire::findOperation(op);
    // The kind comes from the operation table and not from the registry, so a stream without a
    // registered handler is covered too. Malformed arguments are skipped because no sink port can
    // be read from them.
    if (args != nullptr && info && info->kind == wire::OpKind::Stream && !args->malformed()) {
        try {
            wire::Reader reader = args->reader();
            const int64_t sinkPort = reader.readStreamSink();
            if (reply) {
                m_poster.postBytes(sinkPort, reply->bytes());
            } else {
                postUnwrittenFault(sinkPort);
            }
        } catch (const std::exception&) {
            // No sink to tell; the reply port has the failure.
        }
    }
}

// Answers refused calls on the calling thread and queues the others. Throws only before replyOnce
// has taken over the duty to answer; the caller must then report the failure itself.
void CoreRuntime::dispatchAsync(int32_t op, int64_t replyPort, wire::TakenBuffer buffer)
{
    countDispatch(op);
    std::shared_ptr<ArgsBuffer> args;
    try {
        args = std::make_shared<ArgsBuffer>(buffer);
    } catch (...) {
        // The ArgsBuffer constructor does not throw, so a failure here means that no object owns
        // the memory yet.
        std::free(buffer.data);
        throw;
    }
    const RegisteredOperation* registered = m_registry.find(op);
    const auto info = wire::findOperation(op);
    // From here on the call is answered exactly once, whatever happens below.
    const auto replyOnce = std::make_shared<ReplyOnce>(
        *this, replyPort,
        registered != nullptr ? registered->name
        : info               ? std::string(info->name)
                             : "number " + std::to_string(op));
    try {
        if (registered == nullptr || registered->kind == wire::OpKind::Sync ||
            m_stopping.load(std::memory_order_acquire)) {
            answerUnavailable(op, *replyOnce, args.get());
            return;
        }
        WorkerPool::Task task;
        if (registered->kind == wire::OpKind::Stream) {
            // The task holds shared ownership of the arguments and the reply, because it runs
            // after this function has returned. The registered operation is held as a plain
            // pointer, so the registry must outlive the task.
            task.run = [this, registered, args, replyOnce] {
                CurrentScope scope(this, false);
                runStream(*registered, *args, *replyOnce);
            };
        } else {
            task.run = [this, registered, args, replyOnce] {
                // Must be set up on the worker thread, since the state is thread-local. The false
                // allows callbacks, because the application's interface thread is not blocked by
                // this call.
                CurrentScope scope(this, false);
                replyOnce->post(runCall(*registered, *args));
            };
        }
        // Answers a task that the pool gives up. If run has already replied, ReplyOnce ignores the
        // second post to the reply port.
        task.abandon = [this, op, args, replyOnce] { answerUnavailable(op, *replyOnce, args.get()); };
        // The task has been moved from, so a refusal is answered through the local args and
        // replyOnce.
        if (!m_pool.submit(std::move(task))) {
            answerUnavailable(op, *replyOnce, args.get());
        }
    } catch (const std::exception& error) {
        // Unanswered, the reply is a fault once the last copy of the task is gone.
        qCCritical(lcCoreRuntime) << "dispatching operation" << replyOnce->operation().c_str()
                                  << "failed:" << error.what();
    }
}

// Runs the operation to its end on the calling thread and hands the reply's memory to the caller,
// who returns it through freeSyncReply. The arguments are freed on return.
VeskoSyncReply CoreRuntime::dispatchSync(int32_t op, wire::TakenBuffer buffer)
{
    countDispatch(op);
    ArgsBuffer args(buffer);
    const RegisteredOperation* registered = m_registry.find(op);
    std::optional<wire::Writer> reply = [&]() -> std::optional<wire::Writer> {
        if (registered != nullptr && registered->kind == wire::OpKind::Sync) {
            // The true makes CallbackFunction::callRaw refuse, since waiting for an answer from
            // the blocked interface thread could never end.
            CurrentScope scope(this, true);
            return runCall(*registered, args);
        }
        try {
            wire::Writer unavailable;
            writeUnavailableReply(unavailable, op, false, registered);
            return unavailable;
        } catch (...) {
            return std::nullopt;
        }
    }();
    if (!reply) {
        // Leaves before the counter is raised, matching freeSyncReply, which does not lower it for
        // this fault.
        return unwrittenSyncFault();
    }
    // take gives up the writer's buffer, so the bytes survive the writer's destruction.
    const wire::TakenBuffer taken = reply->take();
    m_liveSyncReplies.fetch_add(1, std::memory_order_relaxed);
    return VeskoSyncReply{taken.data, taken.used};
}

void CoreRuntime::freeSyncReply(VeskoSyncReply reply) noexcept
{
    // Null and the static fault were never counted and own no heap memory, so both the free and
    // the decrement are skipped.
    if (reply.ptr == nullptr || reply.ptr == g_unwrittenFault.data()) {
        return;
    }
    std::free(reply.ptr);
    m_liveSyncReplies.fetch_sub(1, std::memory_order_relaxed);
}

void CoreRuntime::shutdown()
{
    // Only the first caller goes on. A second one returns at once, possibly while the first is
    // still waiting for the workers.
    if (m_stopping.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // Comes before the pool: workers blocked in a callback would otherwise spend the grace period
    // waiting for an answer.
    m_callbacks.shutdown();
    m_pool.shutdown(kShutdownGrace);
}

} // namespace vesko::core
