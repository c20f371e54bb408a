#pragma once

#include "scripts/script_command.h"

#include <QList>
#include <QString>

namespace vesko::scripts {

// Reads the installed built-in commands ("cache/system_commands.yaml") and the user's own
// ("user/user_commands.yaml") under a documents root. Both files share one format:
//     commands:
//       - id: insert_date
//         title: {en: ..., zh-CN: ...}   # or a plain text
//         description: {en: ..., zh-CN: ...}
//         script: |
//           await editor.send("insertText", {text: "x"});
class ScriptCommandCatalog final {
public:
    static inline const QString kSystemFile = QStringLiteral("cache/system_commands.yaml");
    static inline const QString kUserFile = QStringLiteral("user/user_commands.yaml");

    // Built-ins first, then the user's in file order; a missing file lists nothing. Throws
    // std::runtime_error naming the file, line and column when a file is malformed.
    [[nodiscard]] static QList<ScriptCommand> list(const QString& documentsRoot,
                                                   const QString& languageTag);

    // The commands of one file's text; `fileName` only names it in errors.
    [[nodiscard]] static QList<ScriptCommand> parse(const QByteArray& yaml, const QString& fileName,
                                                    const QString& languageTag);
};

} // namespace vesko::scripts
