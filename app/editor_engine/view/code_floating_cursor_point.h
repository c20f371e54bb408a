#pragma once

#include <QPointF>

namespace mirt::engine {

// One step of a floating-cursor gesture. An update's offset is measured from where the
// gesture started; start and end carry none.
struct CodeFloatingCursorPoint final {
    enum class Phase { start, update, end };

    Phase phase = Phase::start;
    QPointF offset;

    [[nodiscard]] static CodeFloatingCursorPoint start() { return {Phase::start, {}}; }
    [[nodiscard]] static CodeFloatingCursorPoint update(QPointF offset)
    {
        return {Phase::update, offset};
    }
    [[nodiscard]] static CodeFloatingCursorPoint end() { return {Phase::end, {}}; }
};

} // namespace mirt::engine
