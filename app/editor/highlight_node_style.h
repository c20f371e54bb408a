#pragma once

#include <QTextCharFormat>
#include <optional>

namespace mirt::editor {

// One theme entry: the properties it sets (unset ones inherit) and an alpha that dims the
// colour inherited from the enclosing kinds.
struct HighlightNodeStyle {
    QTextCharFormat style;
    std::optional<double> alpha;
};

} // namespace mirt::editor
