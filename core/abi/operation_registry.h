#pragma once
// The table of operation handlers by operation number. Each operation family (one source file
// in core/ops/) registers its handlers with VESKO_CORE_OPERATIONS; the dispatcher looks them
// up here. See core/README.md, "Adding an operation".

#include "vesko/wire/operations.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>

namespace vesko::core {

class StreamSink;

// Reads the arguments (in wire order) and writes the success payload. Failing is throwing:
// see core/README.md, "Errors" for how an exception becomes the reply.
using CallHandler = std::function<void(wire::Reader& args, wire::Writer& result)>;
// Reads the arguments after the sink and emits events; returning ends the stream normally.
using StreamHandler = std::function<void(wire::Reader& args, StreamSink& sink)>;

// One registered operation: its table row and its handler.
struct RegisteredOperation {
    std::string name;
    int32_t number = 0;
    wire::OpKind kind = wire::OpKind::Async;
    wire::ErrorStyle errorStyle = wire::ErrorStyle::Message;
    std::variant<CallHandler, StreamHandler> handler;
};

// Operation handlers by number.
class OperationRegistry final {
public:
    // The registry of this core build, filled by every family on first use.
    [[nodiscard]] static OperationRegistry& instance();

    // An asynchronous or synchronous operation of the table.
    void add(wire::Op op, CallHandler handler);
    // A streaming operation of the table.
    void addStream(wire::Op op, StreamHandler handler);
    // An operation outside the table (test operations on numbers the application never uses).
    void addExtra(wire::OperationInfo info, std::variant<CallHandler, StreamHandler> handler);

    // The handler for a number, or null when this build has none.
    [[nodiscard]] const RegisteredOperation* find(int32_t number) const;
    [[nodiscard]] size_t size() const noexcept { return m_operations.size(); }

private:
    void insert(const wire::OperationInfo& info, std::variant<CallHandler, StreamHandler> handler);

    std::unordered_map<int32_t, RegisteredOperation> m_operations;
};

// Adds a family's registration function to the list that instance() runs; used through
// VESKO_CORE_OPERATIONS at namespace scope.
class OperationFamily final {
public:
    using RegisterFn = void (*)(OperationRegistry&);
    OperationFamily(const char* name, RegisterFn registerFn);
};

} // namespace vesko::core

// Declares a family's registration function; its body adds the family's operations to `ops`:
//     VESKO_CORE_OPERATIONS(notes)
//     {
//         ops.add(vesko::wire::Op::noteMaskAsPinned, [](Reader& in, Writer&) { ... });
//     }
// The source file must be linked whole (core/ops is), or the registration never runs.
#define VESKO_CORE_OPERATIONS(family)                                                              \
    static void veskoRegisterOperations_##family(::vesko::core::OperationRegistry& ops);           \
    static const ::vesko::core::OperationFamily veskoOperationFamily_##family{                     \
        #family, &veskoRegisterOperations_##family};                                               \
    static void veskoRegisterOperations_##family(::vesko::core::OperationRegistry& ops)
