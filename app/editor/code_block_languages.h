#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace mirt::editor {

// The languages fenced code is coloured in: 66 names (as written after the fence, matched
// lower-cased and trimmed) for 35 grammars of the source-code highlighter.
class CodeBlockLanguages final {
public:
    // The grammar of a language name, none for a language that is not coloured.
    [[nodiscard]] static std::optional<QString> grammarFor(QStringView language);
    // Every grammar, once each, in the order they are registered.
    [[nodiscard]] static const QStringList& grammars();
    // Every accepted language name.
    [[nodiscard]] static QStringList names();
};

} // namespace mirt::editor
