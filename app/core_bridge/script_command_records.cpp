/*
 * Codes the listed script commands, the arguments of getCommands and the answer of the
 * text-command callback. Values cross without names, so CommandOne's read and write have to keep
 * the same order, and the argument encoders the order the core expects.
 */
#include "core_bridge/script_command_records.h"

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;

CommandOne CommandOne::read(Reader& r)
{
    CommandOne command;
    command.id = r.readText();
    command.title = r.readText();
    command.description = r.readOption([](Reader& in) { return in.readText(); });
    command.script = r.readText();
    return command;
}

void CommandOne::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(title);
    w.writeOption(description, [](Writer& out, const QString& text) { out.writeText(text); });
    w.writeText(script);
}

void ScriptCommandWireArguments::writeGetCommands(Writer& w, const QString& documentsPath,
                                                  const QString& language)
{
    w.writeText(documentsPath);
    // The kind is fixed here rather than passed in, yet it still has to stand between the path and
    // the language.
    w.writeEnum(CommandType::user);
    // Always present: the interface language tag.
    w.writeOption(std::optional<QString>(language),
                  [](Writer& out, const QString& text) { out.writeText(text); });
}

void ScriptCommandWireArguments::writeCallbackAnswer(Writer& w,
                                                     const std::optional<QString>& answer)
{
    // No answer is written too, as an absent option, which keeps it distinct from an answer with
    // empty text.
    w.writeOption(answer, [](Writer& out, const QString& text) { out.writeText(text); });
}

} // namespace mirt::core_bridge
