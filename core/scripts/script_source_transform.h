#pragma once

#include <QString>

namespace vesko::scripts {

// The script engine has generators but no async functions, so a script's body, which awaits
// at its top level, becomes the body of a generator: each `await X` turns into `(yield X)`,
// X being the unary expression that `await` applies to. Strings, template literals and
// comments are left alone. The runner drives the generator, resuming it with each settled
// value.
class ScriptSourceTransform final {
public:
    [[nodiscard]] static QString rewriteAwait(const QString& source);
};

} // namespace vesko::scripts
