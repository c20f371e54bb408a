#pragma once

#include <QString>

namespace mirt::commands {

enum class FootnoteContextKind { none, addDefinition, gotoDefinition, gotoReference };

// What the caret's footnote offers: the move and the footnote's label (empty with none).
struct FootnoteContextState final {
    FootnoteContextKind kind = FootnoteContextKind::none;
    QString label;

    bool operator==(const FootnoteContextState&) const = default;
};

} // namespace mirt::commands
