/*
 * Turns a flat JSON object into a chord map and back, passing the values on as text without
 * parsing them as chords here.
 */
#include "commands/command_shortcuts_file.h"

#include <nlohmann/json.hpp>

namespace mirt::commands {

CommandShortcutsFile CommandShortcutsFile::fromJson(const nlohmann::ordered_json& object)
{
    CommandShortcutsFile file;
    if (!object.is_object())
        return file;
    for (const auto& [name, value] : object.items()) {
        // dump() would keep the quotes around a string, so strings are fetched as plain text.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        file.bindings.set(QString::fromStdString(name), QString::fromStdString(text));
    }
    return file;
}

nlohmann::ordered_json CommandShortcutsFile::toJson() const
{
    // Starting from an explicit object makes an empty map come out as {} and not as null.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [id, chord] : bindings)
        object[id.toStdString()] = chord.toStdString();
    return object;
}

QString CommandShortcutsFile::toString() const
{
    return QStringLiteral("CommandShortcutsFile(bindings: ") + bindings.toString() +
           QLatin1Char(')');
}

} // namespace mirt::commands
