/*
 * Collects registration functions in a list while static objects are constructed, then runs them
 * once to fill a map from operation number to handler. The first call of instance() hands the new
 * registry to each listed function, which calls back into add, addStream or addExtra; these check
 * the handler against the operation's kind and end in insert. A refused registration is logged and
 * dropped, and the rest go on. A family constructed after that first call only reaches the list,
 * not the map.
 */
#include "abi/operation_registry.h"

#include <QLoggingCategory>
#include <vector>

Q_LOGGING_CATEGORY(lcOperationRegistry, "vesko.core.registry")

namespace vesko::core {

namespace {

struct FamilyEntry {
    const char* name;
    OperationFamily::RegisterFn registerFn;
};

// Function-local so that families registering during static initialisation find it built.
std::vector<FamilyEntry>& families()
{
    static std::vector<FamilyEntry> list;
    return list;
}

const char* kindName(wire::OpKind kind)
{
    switch (kind) {
    case wire::OpKind::Async:
        return "async";
    case wire::OpKind::Sync:
        return "sync";
    case wire::OpKind::Stream:
        return "stream";
    }
    return "?";
}

} // namespace

OperationFamily::OperationFamily(const char* name, RegisterFn registerFn)
{
    families().push_back({name, registerFn});
}

OperationRegistry& OperationRegistry::instance()
{
    // Built on the first dispatch, after every family of the loaded library registered itself;
    // never destroyed, since worker threads may still look handlers up while the process exits.
    static OperationRegistry* registry = [] {
        // Other threads that call instance() meanwhile wait until the lambda has returned, so none
        // sees a half-filled map.
        auto* built = new OperationRegistry();
        for (const FamilyEntry& family : families()) {
            family.registerFn(*built);
        }
        return built;
    }();
    return *registry;
}

void OperationRegistry::add(wire::Op op, CallHandler handler)
{
    const wire::OperationInfo info = wire::operationInfo(op);
    if (info.kind == wire::OpKind::Stream) {
        qCCritical(lcOperationRegistry)
            << "stream operation registered as a call, ignored:" << info.name.data();
        return;
    }
    insert(info, std::move(handler));
}

void OperationRegistry::addStream(wire::Op op, StreamHandler handler)
{
    const wire::OperationInfo info = wire::operationInfo(op);
    if (info.kind != wire::OpKind::Stream) {
        qCCritical(lcOperationRegistry)
            << kindName(info.kind)
            << "operation registered as a stream, ignored:" << info.name.data();
        return;
    }
    insert(info, std::move(handler));
}

void OperationRegistry::addExtra(wire::OperationInfo info,
                                 std::variant<CallHandler, StreamHandler> handler)
{
    // Without this check an extra that came first would occupy the number, and insert would then
    // drop the table's own operation as the duplicate.
    if (wire::findOperation(info.number)) {
        qCCritical(lcOperationRegistry)
            << "extra operation on a number of the table, ignored:" << info.number;
        return;
    }
    // Both sides must agree: a Stream with a StreamHandler compares true with true and passes, an
    // Async with a StreamHandler compares false with true and is refused.
    if ((info.kind == wire::OpKind::Stream) != std::holds_alternative<StreamHandler>(handler)) {
        qCCritical(lcOperationRegistry)
            << "handler does not fit the operation's kind, ignored:" << info.name.data();
        return;
    }
    insert(info, std::move(handler));
}

void OperationRegistry::insert(const wire::OperationInfo& info,
                               std::variant<CallHandler, StreamHandler> handler)
{
    // emplace alone would also keep the first entry, but silently.
    if (m_operations.contains(info.number)) {
        qCCritical(lcOperationRegistry)
            << "operation registered twice, keeping the first:" << info.name.data();
        return;
    }
    m_operations.emplace(info.number,
                         RegisteredOperation{std::string(info.name), info.number, info.kind,
                                             info.errorStyle, std::move(handler)});
}

const RegisteredOperation* OperationRegistry::find(int32_t number) const
{
    // The returned pointer survives later insertions, since unordered_map does not move its
    // elements when it rehashes.
    const auto it = m_operations.find(number);
    return it == m_operations.end() ? nullptr : &it->second;
}

} // namespace vesko::core
