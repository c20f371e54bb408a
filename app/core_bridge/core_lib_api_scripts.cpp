// The script command operations of CoreLibApiImpl (modules cmd_registry and cmd_executor).

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

QCoro::Task<QList<CommandOne>> CoreLibApiImpl::getCommands(QString documentsPath, QString language)
{
    return m_wire.callAsync(
        Op::getCommands,
        [documentsPath, language](Writer& w) {
            ScriptCommandWireArguments::writeGetCommands(w, documentsPath, language);
        },
        [](Reader& r) {
            QList<CommandOne> commands;
            for (CommandOne& command : r.readList([](Reader& in) { return CommandOne::read(in); }))
                commands << std::move(command);
            return commands;
        });
}

QCoro::Task<std::optional<QString>> CoreLibApiImpl::runCommand(QString script,
                                                               TextCommandCallback callback)
{
    // The handle is registered per run and released by the core when the run is over.
    const int64_t handle = m_wire.registerFunction<QString, std::optional<QString>>(
        std::move(callback), [](Reader& r) { return r.readText(); },
        &ScriptCommandWireArguments::writeCallbackAnswer);
    return m_wire.callAsync(
        Op::runCommand,
        [script, handle](Writer& w) {
            w.writeText(script);
            w.writeFunctionHandle(handle);
        },
        [](Reader& r) { return r.readOption([](Reader& in) { return in.readText(); }); });
}

} // namespace mirt::core_bridge
