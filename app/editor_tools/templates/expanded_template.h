#pragma once

#include "editor_tools/templates/template_hole.h"

#include <QList>
#include <QString>

namespace mirt::editor_tools {

// A template source with its author holes turned into numbered placeholders, ready to insert;
// the holes' offsets are relative to the start of `text`.
struct ExpandedTemplate final {
    QString text;
    QList<TemplateHole> holes;

    bool operator==(const ExpandedTemplate&) const = default;
};

} // namespace mirt::editor_tools
