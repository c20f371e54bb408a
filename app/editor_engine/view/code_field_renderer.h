#pragma once

#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/view/code_floating_cursor_state.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace mirt::engine {

class CodeField;

// Paints the code field's laid-out lines: background, selection and highlight ranges, text with
// the fold marks of folded lines, the hint of an empty text, the caret and the floating caret.
// It remembers where it drew the fold marks, so the pointer can hit them.
class CodeFieldRenderer final {
public:
    explicit CodeFieldRenderer(CodeField& field) : m_field(field) {}
    CodeFieldRenderer(const CodeFieldRenderer&) = delete;
    CodeFieldRenderer& operator=(const CodeFieldRenderer&) = delete;

    // Each setter does nothing for an unchanged value and repaints only what it changes.
    void setHighlightSelections(const QList<CodeLineSelection>& selections);
    void setColors(const QColor& selection, const QColor& highlight, const QColor& cursor);
    void setBackgroundColor(const std::optional<QColor>& color);
    void setCursorVisible(bool visible);
    // While touch handles mark a range, the handles stand for its ends and no caret is drawn.
    void setCaretOnlyWhenCollapsed(bool onlyCollapsed);
    void setHint(const QString& hint);

    [[nodiscard]] const QString& hint() const { return m_hint; }
    [[nodiscard]] bool cursorVisible() const { return m_cursorVisible; }
    [[nodiscard]] bool caretOnlyWhenCollapsed() const { return m_caretOnlyWhenCollapsed; }
    [[nodiscard]] const QColor& cursorColor() const { return m_cursorColor; }

    // Forgets the fold marks and asks for a new frame.
    void invalidate();
    // Paints what lies in `dirty` (local coordinates); rows outside it are skipped.
    void paint(QPainter& painter, const QRect& dirty);
    // The line whose fold mark is at a local point, or -1.
    [[nodiscard]] int foldedIndicatorAt(QPointF local) const;
    // What the floating caret in a state covers, its shadow included, in local coordinates.
    [[nodiscard]] QRectF floatingCursorDirtyRect(const CodeFloatingCursorState& state) const;

private:
    struct ChunkIndicator {
        QRectF rect;
        int index;
        bool folded;
    };

    void paintSelections(QPainter& painter, const QList<CodeLineSelection>& selections,
                         const QColor& color) const;
    void paintText(QPainter& painter, const QRect& dirty);
    void paintCaret(QPainter& painter) const;
    void paintFloatingCursor(QPainter& painter) const;
    void paintHint(QPainter& painter) const;

    CodeField& m_field;
    QList<CodeLineSelection> m_highlightSelections;
    QColor m_selectionColor;
    QColor m_highlightColor;
    QColor m_cursorColor;
    std::optional<QColor> m_backgroundColor;
    bool m_cursorVisible = false;
    bool m_caretOnlyWhenCollapsed = false;
    QString m_hint;
    QList<ChunkIndicator> m_chunkIndicators;
};

} // namespace mirt::engine
