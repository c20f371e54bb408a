/*
 * Lets a running operation call a function that lives in the application. The handle comes out of
 * the operation's arguments and is tied to the callback registry of the runtime current on that
 * thread. A call blocks in the registry until raw output arrives, then drops its kind byte or
 * turns a failure into an exception. A null registry pointer marks a moved-from object, so one
 * object posts the release.
 */
#include "abi/callback_function.h"

#include "abi/callback_registry.h"
#include "abi/core_runtime.h"
#include "abi/operation_error.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/reply.h"

#include <utility>

namespace vesko::core {

CallbackFunction CallbackFunction::fromArguments(wire::Reader& args)
{
    const int64_t handle = args.readFunctionHandle();
    CoreRuntime* runtime = CoreRuntime::current();
    if (runtime == nullptr) {
        throw OperationAborted("a function argument was read outside a running operation");
    }
    return CallbackFunction(runtime->callbacks(), static_cast<uintptr_t>(handle));
}

CallbackFunction::~CallbackFunction()
{
    if (m_registry != nullptr) {
        m_registry->postRelease(m_handle);
    }
}

// The handle number stays behind in the source, but its registry becomes null, so its destructor
// posts no release while this object is still using the function.
CallbackFunction::CallbackFunction(CallbackFunction&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_handle(other.m_handle)
{}

void CallbackFunction::abandon()
{
    if (m_registry != nullptr) {
        m_registry->abandon(m_handle);
    }
}

QByteArray CallbackFunction::callRaw(const std::function<void(wire::Writer&)>& writeInput)
{
    if (CoreRuntime::inSyncOperation()) {
        // The application's interface thread is blocked in this very call.
        throw OperationAborted("a synchronous operation cannot call back into the application");
    }
    wire::Writer input;
    writeInput(input);
    return m_registry->call(m_handle, input.toByteArray());
}

QByteArray CallbackFunction::call(const std::function<void(wire::Writer&)>& writeInput)
{
    const QByteArray output = callRaw(writeInput);
    wire::Reader reader{QByteArrayView(output)};
    // CallbackFailed is an ordinary runtime_error that an operation may catch; if it escapes,
    // writeFailureReply can answer it in the operation's error style. The other failures become
    // OperationAborted, which is answered as a fault.
    try {
        const wire::ReplyKind kind = wire::readReplyKind(reader, wire::ErrorStyle::Message);
        if (kind != wire::ReplyKind::Success) {
            throw OperationAborted("the application's callback answered an end of stream");
        }
    } catch (const wire::CoreCallException& failed) {
        throw CallbackFailed(failed.message().toStdString());
    } catch (const wire::CoreError& other) {
        throw OperationAborted(std::string("the application's callback failed: ") + other.what());
    } catch (const wire::WireError& malformed) {
        throw OperationAborted(std::string("malformed callback output: ") + malformed.what());
    }
    // The offset now stands behind the kind byte: four bytes of output with a one-byte kind give a
    // three-byte payload.
    return output.mid(static_cast<qsizetype>(reader.offset()));
}

} // namespace vesko::core
