#pragma once

#include "editor_engine/model/code_line_position.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace mirt::engine {

class CodeField;

// Moves the code field's scroll area: the scroll offsets themselves, the requests to bring a
// position into view (retried after the next frames while its line is not laid out yet), the
// auto-scroll of a drag or a floating caret at an edge, and the first-visible-line queries.
class CodeFieldScroller final {
public:
    static constexpr int kMaxTries = 10;

    explicit CodeFieldScroller(CodeField& field) : m_field(field) {}
    CodeFieldScroller(const CodeFieldScroller&) = delete;
    CodeFieldScroller& operator=(const CodeFieldScroller&) = delete;

    [[nodiscard]] int verticalPixels() const;
    [[nodiscard]] int horizontalPixels() const;
    // The scroll offsets that turn content coordinates into local ones.
    [[nodiscard]] QPointF paintOffset() const;
    void jumpVertical(double pixels);
    void jumpHorizontal(double pixels);

    void makePositionVisible(const CodeLinePosition& position, int tryCount);
    // makePositionVisible for the caret after an edit or a move, done when the layout is next
    // used (the frame, a hit test, a caret query, a pointer event) rather than at once, so keys
    // handled together lay the lines out once; a later request replaces an earlier one.
    void requestPositionVisible(const CodeLinePosition& position);
    [[nodiscard]] bool hasPendingVisible() const { return m_pendingVisible.has_value(); }
    void resolvePendingVisible();
    void makePositionTop(const CodeLinePosition& position, int tryCount);
    void makePositionCenterIfInvisible(const CodeLinePosition& position, int tryCount);
    void autoScrollWhenDragging(QPointF global);
    // One auto-scroll step under a floating caret whose top-left is at `local`.
    void autoScrollWhenDraggingFloatingCursor(QPointF local);

    [[nodiscard]] int firstVisibleLineIndex();
    [[nodiscard]] double firstVisibleLinePixelOffset();
    [[nodiscard]] double pixelOffsetForLine(int line, double residual);

private:
    void alignTopEdge(double target);
    void alignBottomEdge(double target);
    // Runs a step after the next frame, unless the field is gone by then.
    void later(std::function<void()> step);

    CodeField& m_field;
    std::optional<CodeLinePosition> m_pendingVisible;
    bool m_visibleQueued = false;
};

} // namespace mirt::engine
