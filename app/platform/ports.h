#pragma once
// The port layer: receive ports on the GUI thread, the thread-safe posting hook handed to the
// native core, and the engine interface table with persistent handles to application objects.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>
#include <vesko/abi.h>

namespace mirt::platform {

// One item of a list message.
using PortValue = std::variant<std::int64_t, QByteArray>;
using PortList = std::vector<PortValue>;
// What a port receives: a byte array or a list of integers and byte arrays, always a copy.
using PortMessage = std::variant<QByteArray, PortList>;
using PortHandler = std::function<void(const PortMessage&)>;

// Copies a message out of the poster's memory; none when it is malformed (negative lengths,
// null data with a length, unknown item kinds).
[[nodiscard]] std::optional<PortMessage> copyPortMessage(const VeskoMessage& message);

// The process-wide table of receive ports. Ports are opened and closed on the GUI thread and
// their handlers run there; posting is allowed from any thread. Ids start at 1 and are never
// reused, so a late message for a closed port can never reach a newer one.
class PortRegistry final : public QObject {
    Q_OBJECT
public:
    // The one registry; it lives in the application's main thread.
    [[nodiscard]] static PortRegistry& instance();

    // GUI thread only.
    [[nodiscard]] std::int64_t open(PortHandler handler);
    void close(std::int64_t port);
    [[nodiscard]] bool isOpen(std::int64_t port) const;
    [[nodiscard]] int openCount() const;

    // Any thread. Queues the message for the port's handler; false when the port is not open.
    // A message whose port closes before delivery is dropped. Messages posted from one thread
    // arrive in the order they were posted.
    bool post(std::int64_t port, PortMessage message);

private:
    PortRegistry();
    void deliver(std::int64_t port, const PortMessage& message);

    mutable QMutex m_mutex;
    QHash<std::int64_t, std::shared_ptr<PortHandler>> m_handlers;
    std::int64_t m_nextId = 1;
};

// The engine interface table handed to the core (core_init_engine_api). Its persistent
// handles keep an application object alive until deleted:
//   newPersistentHandle(object): `object` points to a std::shared_ptr<void> owned by the
//     caller; the handle keeps its own copy. Returns an opaque handle (null for null object).
//   resolvePersistentHandle(handle): the object's address (shared_ptr::get()), null for null.
//   deletePersistentHandle(handle): drops the handle's copy; null is ignored.
// All three are thread-safe.
[[nodiscard]] const VeskoEngineApi* engineApi();

// C++ spellings of the same handle operations.
[[nodiscard]] void* newPersistentHandle(std::shared_ptr<void> object);
[[nodiscard]] void* resolvePersistentHandle(void* handle);
void deletePersistentHandle(void* handle);
// Handles created and not yet deleted; lets tests find leaks.
[[nodiscard]] std::int64_t livePersistentHandleCount();

} // namespace mirt::platform

// The posting hook of VeskoPostFn: copies the message and queues it to the port's handler on
// the GUI thread. Thread-safe; false when the port is not open or the message is malformed.
extern "C" bool vesko_post_message(int64_t port, const VeskoMessage* message);
