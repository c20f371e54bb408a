#pragma once

#include <QPointF>
#include <optional>

namespace mirt::engine {

// Where a host's selection toolbar points, in global coordinates; a primary anchor far off
// screen leaves only the secondary one.
struct CodeToolbarAnchors final {
    QPointF primaryAnchor;
    std::optional<QPointF> secondaryAnchor;

    [[nodiscard]] bool operator==(const CodeToolbarAnchors& other) const = default;
};

} // namespace mirt::engine
