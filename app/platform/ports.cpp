/*
 * Carries messages from threads of the native core to handlers on the registry's thread, and lets
 * the core hold application objects through opaque handles. A posted message is checked and
 * deep-copied on the calling thread, queued to the registry's event loop, and matched with its
 * handler only when the queued call runs. One mutex guards the handler table and the id counter.
 * Handles are separate from ports: each is a heap box around a shared pointer, counted from
 * creation to deletion.
 */
#include "platform/ports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <atomic>
#include <limits>

namespace mirt::platform {

namespace {

// Relaxed ordering is enough throughout because the number is only a tally; no other data is
// published through it.
std::atomic<std::int64_t> g_liveHandles{0};

// Boxing the shared pointer gives it a stable heap address that can cross the C interface as a
// plain void*.
struct PersistentHandle {
    std::shared_ptr<void> object;
};

// The argument is the address of a shared_ptr<void>, not of the object itself; dereferencing it
// makes the copy that the handle will own.
void* newHandleC(void* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    return newPersistentHandle(*static_cast<std::shared_ptr<void>*>(object));
}

const VeskoEngineApi kEngineApi{1, &newHandleC, &deletePersistentHandle, &resolvePersistentHandle};

} // namespace

std::optional<PortMessage> copyPortMessage(const VeskoMessage& message)
{
    const auto copyBytes = [](const uint8_t* data, int64_t len) -> std::optional<QByteArray> {
        // These checks must precede the cast and the copy. Null data with length 0 passes and
        // becomes an empty array, while null data with length 3 is refused.
        if (len < 0 || (data == nullptr && len > 0) ||
            len > std::numeric_limits<qsizetype>::max()) {
            return std::nullopt;
        }
        if (len == 0) {
            return QByteArray();
        }
        return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    };

    if (message.isList == 0) {
        auto bytes = copyBytes(message.data, message.len);
        if (!bytes) {
            return std::nullopt;
        }
        return PortMessage{std::move(*bytes)};
    }
    if (message.count < 0 || (message.items == nullptr && message.count > 0)) {
        return std::nullopt;
    }
    // The count is known to be non-negative here; cast to size_t, -1 would ask for an enormous
    // reservation.
    PortList list;
    list.reserve(static_cast<std::size_t>(message.count));
    for (int32_t i = 0; i < message.count; ++i) {
        const VeskoValue& item = message.items[i];
        if (item.kind == VESKO_VALUE_INT64) {
            list.emplace_back(item.integer);
        } else if (item.kind == VESKO_VALUE_BYTES) {
            auto bytes = copyBytes(item.data, item.len);
            if (!bytes) {
                return std::nullopt;
            }
            list.emplace_back(std::move(*bytes));
        } else {
            // One bad item discards the whole list, so a handler never sees a partial message.
            return std::nullopt;
        }
    }
    return PortMessage{std::move(list)};
}

PortRegistry::PortRegistry()
{
    // The registry may be first touched from a core thread; deliveries must run on the GUI
    // thread, so it moves there (allowed: it is pushed from the thread that created it).
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread()) {
        moveToThread(app->thread());
    }
}

PortRegistry& PortRegistry::instance()
{
    // Deliberately never destroyed: core threads may still post while the process exits.
    static auto* registry = new PortRegistry();
    return *registry;
}

std::int64_t PortRegistry::open(PortHandler handler)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QMutexLocker lock(&m_mutex);
    const std::int64_t id = m_nextId++;
    // Shared ownership lets a delivery in progress keep the handler alive after close() has
    // removed it from the table.
    m_handlers.insert(id, std::make_shared<PortHandler>(std::move(handler)));
    return id;
}

void PortRegistry::close(std::int64_t port)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QMutexLocker lock(&m_mutex);
    m_handlers.remove(port);
}

bool PortRegistry::isOpen(std::int64_t port) const
{
    QMutexLocker lock(&m_mutex);
    return m_handlers.contains(port);
}

int PortRegistry::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_handlers.size());
}

bool PortRegistry::post(std::int64_t port, PortMessage message)
{
    // The lock is released once this check returns, so the port may still close before delivery.
    // True therefore means queued, not handled; deliver() looks the port up again.
    if (!isOpen(port)) {
        return false;
    }
    // Queued calls from one thread to one receiver keep their order.
    return QMetaObject::invokeMethod(
        this, [this, port, message = std::move(message)] { deliver(port, message); },
        Qt::QueuedConnection);
}

void PortRegistry::deliver(std::int64_t port, const PortMessage& message)
{
    // This copy keeps the function object alive during the call even if the handler closes its own
    // port. A port closed in the meantime yields a null pointer, and the message is dropped.
    std::shared_ptr<PortHandler> handler;
    {
        QMutexLocker lock(&m_mutex);
        handler = m_handlers.value(port);
    }
    // Called without the lock: a handler may close its own port or open others.
    if (handler && *handler) {
        (*handler)(message);
    }
}

const VeskoEngineApi* engineApi()
{
    return &kEngineApi;
}

void* newPersistentHandle(std::shared_ptr<void> object)
{
    if (!object) {
        return nullptr;
    }
    g_liveHandles.fetch_add(1, std::memory_order_relaxed);
    return new PersistentHandle{std::move(object)};
}

void* resolvePersistentHandle(void* handle)
{
    // The result is borrowed: it adds no reference, so it may dangle once the handle is deleted
    // unless another owner remains.
    return handle == nullptr ? nullptr : static_cast<PersistentHandle*>(handle)->object.get();
}

void deletePersistentHandle(void* handle)
{
    if (handle == nullptr) {
        return;
    }
    delete static_cast<PersistentHandle*>(handle);
    g_liveHandles.fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t livePersistentHandleCount()
{
    return g_liveHandles.load(std::memory_order_relaxed);
}

} // namespace mirt::platform

extern "C" bool vesko_post_message(int64_t port, const VeskoMessage* message)
{
    if (message == nullptr) {
        return false;
    }
    auto& registry = mirt::platform::PortRegistry::instance();
    // Checking before the copy spares a closed port the cost of duplicating the payload; post()
    // repeats the check afterwards.
    if (!registry.isOpen(port)) {
        return false;
    }
    auto copy = mirt::platform::copyPortMessage(*message);
    if (!copy) {
        return false;
    }
    return registry.post(port, std::move(*copy));
}
