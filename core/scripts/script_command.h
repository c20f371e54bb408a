#pragma once

#include <QString>
#include <optional>

namespace vesko::scripts {

// One script command as the palette and the user-commands panel list it; title and
// description already in the asked language.
struct ScriptCommand {
    QString id;
    QString title;
    std::optional<QString> description;
    QString script;
};

} // namespace vesko::scripts
