/*
 * Carries calls between the application and the core in both directions. Outgoing, an encoder
 * fills a buffer allocated by the core and a dispatcher hands it over with the operation number;
 * asynchronous replies arrive on a port, synchronous ones as a struct that SyncReply frees.
 * Incoming, the core posts messages to one callback port, where a call is resolved to its
 * registered adapter, run as a coroutine and answered under its call id. Both directions use the
 * same bound entry points, so bind must come before dispatching or registering.
 */
#include "core_bridge/core_lib_wire.h"

#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/core_library_error.h"
#include "platform/logging.h"
#include "platform/ports.h"

#include <QLoggingCategory>
#include <limits>
#include <new>

MIRT_LOGGING_CATEGORY(lcCoreLibWire, "mirt.core_bridge.wire")

namespace mirt::core_bridge {

namespace {

using vesko::wire::TakenBuffer;
using vesko::wire::Writer;

// The first integer of a callback message selects between these two kinds; receiveCallbackMessage
// logs other kinds and drops them.
constexpr int64_t kCallMessage = 2;
constexpr int64_t kReleaseMessage = 0;

// Argument buffers live in core memory so that the core takes them over without a copy.
class CoreBufferAllocator final : public vesko::wire::BufferAllocator {
public:
    explicit CoreBufferAllocator(const CoreEntryPoints& entryPoints) : m_entryPoints(entryPoints) {}

    uint8_t* allocate(int32_t capacity) override
    {
        uint8_t* data = m_entryPoints.bufferNew(capacity);
        // The core reports exhaustion as a null pointer, which the Writer must not get to write
        // through, so it becomes an exception that aborts the encoding.
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        return data;
    }

    uint8_t* resize(uint8_t* data, int32_t oldCapacity, int32_t newCapacity) override
    {
        uint8_t* grown = m_entryPoints.bufferResize(data, oldCapacity, newCapacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        return grown;
    }

    void release(uint8_t* /*data*/, int32_t capacity) noexcept override
    {
        // The core has no entry point to take back a buffer that was never dispatched; this
        // happens only when encoding itself fails, so the few bytes are left behind.
        qCWarning(lcCoreLibWire)
            << "Encoding the arguments failed, the unsent buffer cannot be returned to the core:"
            << capacity;
    }

private:
    // Only a reference is held, so the entry points must outlive the allocator and the Writer
    // built on it.
    const CoreEntryPoints& m_entryPoints;
};

// Tells dispatchSync which exceptions pass through unchanged. A type not listed here, such as the
// std::bad_alloc thrown by CoreBufferAllocator, is wrapped as EXECUTE_SYNC_ABORT, so a new error
// type of this layer has to be added here to keep its identity.
bool isLayerError(const std::exception& error)
{
    return dynamic_cast<const vesko::wire::CoreError*>(&error) != nullptr ||
           dynamic_cast<const vesko::wire::WireError*>(&error) != nullptr ||
           dynamic_cast<const vesko::wire::CoreTextError*>(&error) != nullptr ||
           dynamic_cast<const vesko::wire::CoreProtocolError*>(&error) != nullptr ||
           dynamic_cast<const CoreLibStateError*>(&error) != nullptr ||
           dynamic_cast<const CoreLibraryError*>(&error) != nullptr;
}

QString describeMessage(const platform::PortMessage& message)
{
    if (const auto* bytes = std::get_if<QByteArray>(&message)) {
        return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(bytes->toHex(' ')));
    }
    // A list of 2, 7 and the bytes 01 ff is shown as [2, 7, bytes(01 ff)].
    QStringList items;
    for (const platform::PortValue& item : std::get<platform::PortList>(message)) {
        if (const auto* integer = std::get_if<std::int64_t>(&item)) {
            items << QString::number(*integer);
        } else {
            items << QStringLiteral("bytes(%1)")
                         .arg(QString::fromLatin1(std::get<QByteArray>(item).toHex(' ')));
        }
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Hands a callback's output (kind byte and payload) to the core under its call id.
void deliverOutput(const CoreEntryPoints& entryPoints, int32_t callId, uint8_t kind,
                   const QByteArray& payload)
{
    CoreBufferAllocator allocator(entryPoints);
    Writer output(allocator);
    // The kind byte has to come first, because it tells the core whether a result or an error text
    // follows.
    output.writeU8(kind);
    output.writeRaw(payload.constData(), static_cast<size_t>(payload.size()));
    entryPoints.deliverCallbackOutput(callId, output.take());
}

void deliverFailure(const CoreEntryPoints& entryPoints, int32_t callId, const QString& text)
{
    // The text is encoded in a Writer of its own and then copied behind the kind byte by
    // deliverOutput, so failures and results share one layout.
    Writer payload;
    payload.writeText(text);
    deliverOutput(entryPoints, callId, static_cast<uint8_t>(vesko::wire::ReplyKind::Error),
                  payload.toByteArray());
}

// Runs one call of an application function and answers the core. Everything it needs is in
// its own frame: the adapter and the entry points stay alive until it has answered.
QCoro::Task<void> runCallback(std::shared_ptr<CoreCallbackAdapter> adapter,
                              std::shared_ptr<const CoreEntryPoints> entryPoints, int32_t callId,
                              QByteArray input)
{
    QByteArray result;
    // Stays null unless something was caught, which is how the answer below tells success from
    // failure.
    QString failure;
    try {
        result = co_await adapter->invoke(std::move(input));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Building or handing over the answer can itself throw. No one awaits this coroutine, so the
    // exception would be lost if it were not logged here.
    try {
        if (failure.isNull()) {
            deliverOutput(*entryPoints, callId,
                          static_cast<uint8_t>(vesko::wire::ReplyKind::Success), result);
        } else {
            // C++ exceptions carry no stack; the trace of the place that caught it is the best
            // that can be told to the core.
            deliverFailure(*entryPoints, callId,
                           failure + QStringLiteral("\n\n") +
                               platform::Logging::captureStackTrace());
        }
    } catch (const std::exception& error) {
        qCWarning(lcCoreLibWire) << "Callback result cannot be handed to the core:" << error.what();
    }
}

} // namespace

void CoreLibWire::bind(std::shared_ptr<const CoreEntryPoints> entryPoints)
{
    m_entryPoints = std::move(entryPoints);
}

void CoreLibWire::ensureInitialised() const
{
    // Entry points are null until bind. The callers in the class check here first, because
    // encodeArguments and the dispatchers dereference the pointer unchecked.
    if (!m_entryPoints) {
        throw CoreLibStateError(
            QStringLiteral("The binding layer has not been initialised: await CoreLib::init() "
                           "before calling any core operation"));
    }
}

TakenBuffer CoreLibWire::encodeArguments(const Encode& encode) const
{
    CoreBufferAllocator allocator(*m_entryPoints);
    Writer args(allocator);
    // An operation without arguments may pass an empty function, which would throw if called; the
    // core then gets a buffer with nothing written to it.
    if (encode) {
        encode(args);
    }
    return args.take();
}

void CoreLibWire::dispatchAsync(int32_t op, int64_t replyPort, const Encode& encode) const
{
    // Encoding finishes before the core is called, so an encoder that throws leaves nothing
    // dispatched, and the caller can close the reply port without a reply being due.
    m_entryPoints->dispatchAsync(op, replyPort, encodeArguments(encode));
}

VeskoSyncReply CoreLibWire::dispatchSync(int32_t op, const Encode& encode) const
{
    try {
        return m_entryPoints->dispatchSync(op, encodeArguments(encode));
    } catch (const std::exception& error) {
        // The layer's own errors keep their type so that callers can catch them; other standard
        // exceptions become one CoreFaultException with their text and a stack trace.
        if (isLayerError(error)) {
            throw;
        }
        throw vesko::wire::CoreFaultException(QStringLiteral("EXECUTE_SYNC_ABORT ") +
                                              QString::fromUtf8(error.what()) + QLatin1Char(' ') +
                                              platform::Logging::captureStackTrace());
    }
}

CoreLibWire::SyncReply::~SyncReply()
{
    // An exception leaving a destructor would end the program, so a failed release is only logged.
    try {
        m_entryPoints->freeSyncReply(m_reply);
    } catch (const std::exception& error) {
        qCCritical(lcCoreLibWire) << "Synchronous reply cannot be released:" << error.what();
    }
}

int64_t CoreLibWire::callbackPort()
{
    // Zero means that no port is open yet. The entry points are captured at this moment, so bind
    // must have run before; registerAdapter ensures that with its check.
    if (m_callbackPort == 0) {
        // Lives for the rest of the process, like the handles registered with it. The entry
        // points are captured so that a late message never needs this object.
        m_callbackPort = platform::PortRegistry::instance().open(
            [entryPoints = m_entryPoints](const platform::PortMessage& message) {
                try {
                    receiveCallbackMessage(entryPoints, message);
                } catch (const std::exception& error) {
                    qCWarning(lcCoreLibWire)
                        << "Handling a core callback message failed:" << error.what();
                }
            });
    }
    return m_callbackPort;
}

int64_t CoreLibWire::registerAdapter(std::shared_ptr<CoreCallbackAdapter> adapter)
{
    ensureInitialised();
    // The persistent handle takes over the adapter, so the function stays available while the core
    // knows it only by an opaque number.
    void* engineHandle = platform::newPersistentHandle(std::move(adapter));
    try {
        return static_cast<int64_t>(m_entryPoints->handleRegister(engineHandle, callbackPort()));
    } catch (...) {
        // Registration or opening the port failed, so the core has no handle that could lead to a
        // later release; it is deleted here.
        platform::deletePersistentHandle(engineHandle);
        throw;
    }
}

void CoreLibWire::receiveCallbackMessage(const std::shared_ptr<const CoreEntryPoints>& entryPoints,
                                         const platform::PortMessage& message)
{
    const auto* list = std::get_if<platform::PortList>(&message);
    // Yields nothing for a message that is not a list, an index past the end or an item that is
    // not an integer. A kind that is present therefore also proves that list is not null, which
    // the size checks below rely on.
    const auto integerAt = [list](size_t index) -> std::optional<int64_t> {
        if (list == nullptr || index >= list->size()) {
            return std::nullopt;
        }
        const auto* value = std::get_if<std::int64_t>(&(*list)[index]);
        return value ? std::optional<int64_t>(*value) : std::nullopt;
    };
    const auto kind = integerAt(0);
    const auto handle = integerAt(1);

    // A call has exactly four items: kind, function handle, call id and the encoded input, for
    // example [2, 7, 31, bytes]. The size is checked before item 3 is read directly.
    if (kind == kCallMessage && handle && integerAt(2) && list->size() == 4 &&
        std::holds_alternative<QByteArray>((*list)[3])) {
        const auto callId = static_cast<int32_t>(*integerAt(2));
        // Two lookups lead to the adapter: the core turns its number into the persistent handle,
        // and the platform turns that into the object. The coroutine started below receives shared
        // ownership, so a release arriving while the function runs does not destroy the adapter.
        void* engineHandle = entryPoints->handleResolve(static_cast<uintptr_t>(*handle));
        auto* adapter =
            static_cast<CoreCallbackAdapter*>(platform::resolvePersistentHandle(engineHandle));
        if (adapter == nullptr) {
            // Answer anyway: the core thread that made the call waits for it.
            deliverFailure(*entryPoints, callId,
                           QStringLiteral("function handle %1 is not registered").arg(*handle));
            return;
        }
        (void)runCallback(adapter->shared_from_this(), entryPoints, callId,
                          std::get<QByteArray>((*list)[3]));
        return;
    }
    // A release has two items, for example [0, 7], and gets no answer because it carries no call
    // id.
    if (kind == kReleaseMessage && handle && list->size() == 2) {
        entryPoints->handleRelease(static_cast<uintptr_t>(*handle));
        return;
    }
    qCWarning(lcCoreLibWire).noquote()
        << QStringLiteral("Unsupported message: ") + describeMessage(message);
}

} // namespace mirt::core_bridge
