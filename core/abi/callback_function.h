#pragma once
// An application function that an operation received as a function-handle argument.

#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace vesko::core {

class CallbackRegistry;

// The application's function threw; what() is the text it delivered (its error's text form,
// two line feeds and its stack trace).
class CallbackFailed final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls an application function from an operation's thread. Destroying it tells the
// application that the core no longer needs the function.
//     auto callback = CallbackFunction::fromArguments(args);
//     QByteArray out = callback.call([&](Writer& w) { w.writeUtf8(command); });
//     Reader answer{QByteArrayView(out)};   // the success payload
class CallbackFunction final {
public:
    // Reads the function-handle argument (an int64) of the running operation.
    [[nodiscard]] static CallbackFunction fromArguments(wire::Reader& args);

    CallbackFunction(CallbackRegistry& registry, uintptr_t handle)
        : m_registry(&registry), m_handle(handle)
    {}
    ~CallbackFunction();
    CallbackFunction(CallbackFunction&& other) noexcept;
    CallbackFunction(const CallbackFunction&) = delete;
    CallbackFunction& operator=(const CallbackFunction&) = delete;
    CallbackFunction& operator=(CallbackFunction&&) = delete;

    // Calls the function with the input that writeInput writes and blocks until it answers.
    // Returns the success payload; throws CallbackFailed when the function threw, and
    // OperationAborted when the call cannot be made (closed port, shutdown, sync operation).
    [[nodiscard]] QByteArray call(const std::function<void(wire::Writer&)>& writeInput);
    // The raw output: kind byte and payload, as the application delivered it.
    [[nodiscard]] QByteArray callRaw(const std::function<void(wire::Writer&)>& writeInput);

    // Stops waiting for the application: a call waiting now, and every later one, throws
    // OperationAborted. Safe from any thread.
    void abandon();

    [[nodiscard]] uintptr_t handle() const noexcept { return m_handle; }

private:
    CallbackRegistry* m_registry;
    uintptr_t m_handle;
};

} // namespace vesko::core
