// getCommands (module cmd_registry) and runCommand (module cmd_executor): the script commands
// of the palette and the user-commands panel, and the run of one script against the open note
// through the application's text-command callback.

#include "abi/callback_function.h"
#include "abi/operation_registry.h"
#include "scripts/script_command_catalog.h"
#include "scripts/script_runner.h"

#include <memory>
#include <stdexcept>

using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// The only command kind the application asks for.
constexpr int32_t kUserCommandType = 0;
constexpr int32_t kCommandTypeCount = 1;

} // namespace

VESKO_CORE_OPERATIONS(scripts)
{
    ops.add(vesko::wire::Op::getCommands, [](Reader& in, Writer& out) {
        const QString documentsPath = in.readText();
        const int32_t type = in.readEnumIndex(kCommandTypeCount);
        const std::optional<QString> language = in.readOption([](Reader& r) { return r.readText(); });
        if (type != kUserCommandType)
            throw std::runtime_error("unknown command type");
        if (documentsPath.isEmpty())
            throw std::runtime_error("no documents folder to list commands from");
        const auto commands = vesko::scripts::ScriptCommandCatalog::list(
            documentsPath, language.value_or(QStringLiteral("en")));
        out.writeList(commands, [](Writer& w, const vesko::scripts::ScriptCommand& command) {
            w.writeText(command.id);
            w.writeText(command.title);
            w.writeOption(command.description, [](Writer& d, const QString& text) { d.writeText(text); });
            w.writeText(command.script);
        });
    });

    ops.add(vesko::wire::Op::runCommand, [](Reader& in, Writer& out) {
        const QString script = in.readText();
        // Shared with the script's thread, which may still be inside a call when a stopped
        // run is answered.
        const auto callback = std::make_shared<vesko::core::CallbackFunction>(
            vesko::core::CallbackFunction::fromArguments(in));
        const auto send = [callback](const QString& commandJson) -> std::optional<QString> {
            const QByteArray answer =
                callback->call([&commandJson](Writer& w) { w.writeText(commandJson); });
            Reader reader{QByteArrayView(answer)};
            std::optional<QString> text = reader.readOption([](Reader& r) { return r.readText(); });
            reader.expectEnd();
            return text;
        };
        const std::optional<QString> result = vesko::scripts::ScriptRunner::run(
            script, send, vesko::scripts::ScriptRunner::timeLimit(),
            [callback] { callback->abandon(); });
        out.writeOption(result, [](Writer& w, const QString& text) { w.writeText(text); });
    });
}
