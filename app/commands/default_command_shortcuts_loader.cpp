/*
 * Reads the default chord map: load registers the compiled-in resources, opens the file and hands
 * its bytes to parse, which decodes the JSON and lets CommandShortcutsFile build the map.
 * Malformed JSON throws out of parse, and load turns that, like a failed open, into a log entry
 * and an empty map.
 */
#include "commands/default_command_shortcuts_loader.h"

#include "commands/command_shortcuts_file.h"
#include "platform/logging.h"

#include <QFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

// The resources are compiled into a static library; naming them here keeps the linker from
// dropping them. Must stand outside any namespace.
static void initCommandsResources()
{
    Q_INIT_RESOURCE(commands_assets);
}

MIRT_LOGGING_CATEGORY(lcDefaultShortcuts, "mirt.commands.DefaultCommandShortcutsLoader")

namespace mirt::commands {

CommandChordMap DefaultCommandShortcutsLoader::parse(const QByteArray& text)
{
    const auto json = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
    // Tested here because fromJson would turn an array or a number into an empty map without a
    // word.
    if (!json.is_object()) {
        qCWarning(lcDefaultShortcuts).noquote()
            << QStringLiteral("Default shortcut configuration is not a JSON object, ignored");
        return {};
    }
    return CommandShortcutsFile::fromJson(json).bindings;
}

CommandChordMap DefaultCommandShortcutsLoader::load(const QString& path)
{
    // A local static is initialised once, before the first open needs the resources.
    static const bool initialised = [] {
        initCommandsResources();
        return true;
    }();
    (void)initialised;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        return parse(file.readAll());
    } catch (...) {
        platform::Logging::logFailure(
            lcDefaultShortcuts(),
            QStringLiteral("Reading the default shortcut configuration failed:"),
            std::current_exception());
        return {};
    }
}

} // namespace mirt::commands
