#pragma once
// The records of the script command operations (getCommands, runCommand) and their argument
// and callback encoders, apart from the wrappers so that the bytes can be checked without a
// core.

#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace mirt::core_bridge {

// The kind of commands getCommands lists; the application only asks for `user`.
enum class CommandType : int32_t { user = 0 };

// One script command as the core lists it.
struct CommandOne {
    QString id;
    QString title;
    std::optional<QString> description;
    QString script;

    static CommandOne read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const CommandOne&) const = default;
};

// The open editor's text-command callback: one JSON command in, its JSON answer (none: no
// answer) out; a failure reaches the script as the failure of that command.
using TextCommandCallback = std::function<QCoro::Task<std::optional<QString>>(QString)>;

class ScriptCommandWireArguments {
public:
    static void writeGetCommands(vesko::wire::Writer& w, const QString& documentsPath,
                                 const QString& language);
    // The callback's answer after the kind byte: option of text.
    static void writeCallbackAnswer(vesko::wire::Writer& w, const std::optional<QString>& answer);
};

} // namespace mirt::core_bridge
