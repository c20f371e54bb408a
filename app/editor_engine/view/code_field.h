#pragma once

#include "editor_engine/model/code_field_handle.h"
#include "editor_engine/model/code_line_range.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/line_height_cache.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_floating_cursor_state.h"
#include "editor_engine/view/code_line_render_paragraph.h"
#include "editor_engine/view/code_text_style.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QInputMethodEvent;
class QTouchEvent;
namespace mirt::platform {
class FrameScheduler;
}

namespace mirt::engine {

class CodeHighlighter;
class CodeEditorKey;
class CodeFloatingCursorController;

// Receives the field's input events; the editor routes them to its shortcuts, input
// connection and selection gestures. Mouse positions are in viewport coordinates.
class CodeFieldEventHandler {
public:
    virtual ~CodeFieldEventHandler() = default;

    // True when the editor binds the key and would consume it.
    virtual bool shortcutOverride(QKeyEvent* event) = 0;
    virtual void keyPress(QKeyEvent* event) = 0;
    virtual void inputMethod(QInputMethodEvent* event) = 0;
    [[nodiscard]] virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const = 0;
    virtual void mousePress(QMouseEvent* event) = 0;
    virtual void mouseMove(QMouseEvent* event) = 0;
    virtual void mouseRelease(QMouseEvent* event) = 0;
    // Touch-screen input; the field accepts it, so no mouse events are synthesised from it.
    virtual void touch(QTouchEvent* event) = 0;
    virtual void focusChanged(bool focused) = 0;
};

// The code field: a scroll area that lays out and paints only the lines that intersect its
// viewport. Each visible line is one paragraph from the highlighter, placed at the content
// offset the line height cache gives it; the document's height comes from that cache, where a
// line never laid out counts one row. It answers the geometry questions of the caret moves, the
// gestures and the input connection, and scrolls itself on request. Local coordinates are the
// viewport's; content coordinates add the scroll offsets (the paint offset).
class CodeField final : public QAbstractScrollArea, public CodeFieldHandle {
public:
    static constexpr int kScrollbarBand = 8;
    static constexpr int kCursorWidth = 2;
    static constexpr int kMaxTries = 10;
    static constexpr int kMaxLayoutAttempts = 8;

    using ParagraphsCallback = std::function<void(const QList<CodeLineRenderParagraph>&)>;

    CodeField(CodeHighlighter* highlighter, QWidget* parent = nullptr);
    ~CodeField() override;

    // Configuration; each setter does nothing for an unchanged value.
    void setEditorKey(std::shared_ptr<CodeEditorKey> key);
    void setHighlighter(CodeHighlighter* highlighter);
    void setCodes(const CodeLines& codes);
    void setSelection(const CodeLineSelection& selection);
    void setHighlightSelections(const QList<CodeLineSelection>& selections);
    void setTextStyle(const CodeTextStyle& style);
    void setReadOnly(bool readOnly);
    void setWordWrap(bool wordWrap);
    void setPadding(const QMargins& padding);
    void setColors(const QColor& selection, const QColor& highlight, const QColor& cursor);
    void setBackgroundColor(const std::optional<QColor>& color);
    void setCursorVisible(bool visible);
    // While touch handles mark a range, the handles stand for its ends and no caret is drawn.
    void setCaretOnlyWhenCollapsed(bool onlyCollapsed);
    [[nodiscard]] bool caretOnlyWhenCollapsed() const { return m_caretOnlyWhenCollapsed; }
    // The floating caret follows this controller's state; null shows none.
    void setFloatingCursorController(CodeFloatingCursorController* controller);
    // With it the floating caret scrolls at the field's border, else at the padded text area.
    void setFloatingCursorUseVisualBoundsForEdgeScroll(bool visual)
    {
        m_floatingCursorUseVisualBounds = visual;
    }
    [[nodiscard]] bool floatingCursorUseVisualBoundsForEdgeScroll() const
    {
        return m_floatingCursorUseVisualBounds;
    }
    [[nodiscard]] double floatingCursorHeight() const { return m_preferredLineHeight; }
    [[nodiscard]] const CodeFloatingCursorState& floatingCursorState() const
    {
        return m_floatingState;
    }
    [[nodiscard]] const QColor& cursorColor() const { return m_cursorColor; }

    // Where the selection handles hang, in the field widget's coordinates: the bottom of the
    // caret row of each selection end, kept inside the viewport; none when that end's line is
    // not laid out. The flags tell whether each end itself lies inside the viewport.
    [[nodiscard]] const std::optional<QPointF>& startHandleLeader() const
    {
        return m_startLeader;
    }
    [[nodiscard]] const std::optional<QPointF>& endHandleLeader() const { return m_endLeader; }
    [[nodiscard]] bool startHandleVisible() const { return m_startHandleVisible; }
    [[nodiscard]] bool endHandleVisible() const { return m_endHandleVisible; }
    // Told when a leader or a flag changes.
    void addHandleListener(const Listener& listener) { m_handleNotifier.addListener(listener); }
    void removeHandleListener(const Listener& listener)
    {
        m_handleNotifier.removeListener(listener);
    }
    void setHint(const QString& hint);
    void setOnRenderParagraphsChanged(ParagraphsCallback callback);
    void setEventHandler(CodeFieldEventHandler* handler) { m_eventHandler = handler; }
    // Places a widget (the line-number gutter) in the viewport's left margin, followed by a
    // separator of the given width.
    void setGutter(QWidget* gutter, int separatorWidth);
    // Recomputes the left margin after the gutter's width changed.
    void updateGutterGeometry();

    [[nodiscard]] const CodeLines& codes() const { return m_codes; }
    [[nodiscard]] const CodeLineSelection& selection() const { return m_selection; }
    [[nodiscard]] const CodeTextStyle& textStyle() const { return m_textStyle; }
    [[nodiscard]] bool readOnly() const { return m_readOnly; }
    [[nodiscard]] bool wordWrap() const { return m_wordWrap; }
    [[nodiscard]] const QMargins& padding() const { return m_padding; }
    [[nodiscard]] bool cursorVisible() const { return m_cursorVisible; }
    [[nodiscard]] mirt::platform::FrameScheduler& scheduler() const { return *m_scheduler; }

    // Layout.
    void markNeedsLayout();
    // Lays out now when something changed since the last layout.
    void ensureLayout();
    // Lays out, then runs the callbacks waiting for the next frame: what a painted frame does.
    void flushFrame();
    [[nodiscard]] double preferredLineHeight() const { return m_preferredLineHeight; }
    [[nodiscard]] const QList<CodeLineRenderParagraph>& displayParagraphs() const
    {
        return m_displayParagraphs;
    }
    [[nodiscard]] const LineHeightCache& lineHeightCache() const { return m_lineHeightCache; }
    [[nodiscard]] std::optional<double> maxVerticalScrollExtent() const { return m_maxVertical; }
    [[nodiscard]] std::optional<double> maxHorizontalScrollExtent() const
    {
        return m_maxHorizontal;
    }
    [[nodiscard]] double wrapWidth() const;
    [[nodiscard]] QPointF paintOffset() const;
    [[nodiscard]] int verticalPixels() const;
    [[nodiscard]] int horizontalPixels() const;
    void jumpVertical(double pixels);
    void jumpHorizontal(double pixels);
    // Layouts performed since creation, for tests.
    [[nodiscard]] int layoutCount() const { return m_layoutCount; }

    // Geometry queries on the current layout.
    [[nodiscard]] std::optional<CodeLineRenderParagraph>
    findDisplayParagraphByLineIndex(int line) const;
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionViewportOffset(const CodeLinePosition& position);
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionScreenOffset(const CodeLinePosition& position, bool bottom);
    [[nodiscard]] std::optional<CodeLinePosition> calculateTextPosition(QPointF local);
    [[nodiscard]] bool isValidPointer(QPointF local) const;
    [[nodiscard]] bool isValidPointer2(QPointF global) const;
    [[nodiscard]] std::optional<CodeLineSelection> setPositionAt(QPointF global);
    [[nodiscard]] std::optional<CodeLineRange> selectWord(QPointF global);
    [[nodiscard]] int chunkIndicatorHitIndex(QPointF global);
    [[nodiscard]] std::optional<CodeLineSelection>
    extendPositionTo(bool dragging, const std::optional<CodeLineSelection>& anchor,
                     const CodeLineSelection& current, QPointF global);
    [[nodiscard]] std::optional<CodeLinePosition>
    getUpPosition(const CodeLinePosition& position) override;
    [[nodiscard]] std::optional<CodeLinePosition>
    getDownPosition(const CodeLinePosition& position) override;
    // The caret rectangle at a position, in the field widget's own coordinates.
    [[nodiscard]] std::optional<QRectF> caretRect(const CodeLinePosition& position);

    // Scrolling.
    void makePositionVisible(const CodeLinePosition& position) override
    {
        makePositionVisible(position, 0);
    }
    void makePositionTop(const CodeLinePosition& position) override
    {
        makePositionTop(position, 0);
    }
    void makePositionCenterIfInvisible(const CodeLinePosition& position) override
    {
        makePositionCenterIfInvisible(position, 0);
    }
    void makePositionVisible(const CodeLinePosition& position, int tryCount);
    void makePositionTop(const CodeLinePosition& position, int tryCount);
    void makePositionCenterIfInvisible(const CodeLinePosition& position, int tryCount);
    void autoScrollWhenDragging(QPointF global);
    // One auto-scroll step under a floating caret whose top-left is at `local`.
    void autoScrollWhenDraggingFloatingCursor(QPointF local);
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    [[nodiscard]] int firstVisibleLineIndex();
    [[nodiscard]] double firstVisibleLinePixelOffset();
    [[nodiscard]] double pixelOffsetForLine(int line, double residual);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Paints at once when keys have been handled for a while with no frame between.
    void paintIfFrameOverdue();
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct ChunkIndicator {
        QRectF rect;
        int index;
        bool folded;
    };

    void performLayout();
    bool buildDisplayParagraphs(int start);
    [[nodiscard]] int lineHeightStartIndex(double pixels) const;
    [[nodiscard]] std::optional<CodeLineRenderParagraph>
    findDisplayParagraph(QPointF content, bool clamp) const;
    void repaint();
    void paintSelections(QPainter& painter, const QList<CodeLineSelection>& selections,
                         const QColor& color) const;
    void paintText(QPainter& painter);
    void paintCaret(QPainter& painter) const;
    void paintFloatingCursor(QPainter& painter) const;
    void onFloatingCursorChanged();
    void updateHandleLeaders();
    [[nodiscard]] QRectF floatingCursorDirtyRect(const CodeFloatingCursorState& state) const;
    void paintHint(QPainter& painter) const;
    void updateMouseCursor(QPointF local);
    [[nodiscard]] std::shared_ptr<const CodeParagraph> paragraphForLine(int line);
    void alignTopEdge(double target);
    void alignBottomEdge(double target);
    void later(std::function<void()> step);

    CodeHighlighter* m_highlighter;
    std::shared_ptr<CodeEditorKey> m_editorKey;
    CodeFieldEventHandler* m_eventHandler = nullptr;
    mirt::platform::FrameScheduler* m_scheduler;

    CodeLines m_codes = CodeLines::initial();
    CodeLineSelection m_selection;
    QList<CodeLineSelection> m_highlightSelections;
    CodeTextStyle m_textStyle;
    bool m_readOnly = false;
    bool m_wordWrap = true;
    QMargins m_padding;
    QColor m_selectionColor;
    QColor m_highlightColor;
    QColor m_cursorColor;
    std::optional<QColor> m_backgroundColor;
    bool m_cursorVisible = false;
    bool m_caretOnlyWhenCollapsed = false;
    CodeFloatingCursorController* m_floatingController = nullptr;
    Listener m_floatingListener;
    CodeFloatingCursorState m_floatingState;
    bool m_floatingCursorUseVisualBounds = false;
    std::optional<QPointF> m_startLeader;
    std::optional<QPointF> m_endLeader;
    bool m_startHandleVisible = true;
    bool m_endHandleVisible = true;
    ChangeNotifier m_handleNotifier;
    QString m_hint;
    ParagraphsCallback m_onRenderParagraphsChanged;
    QWidget* m_gutter = nullptr;
    int m_separatorWidth = 0;

    double m_preferredLineHeight = 0;
    LineHeightCache m_lineHeightCache;
    QList<CodeLineRenderParagraph> m_displayParagraphs;
    QList<ChunkIndicator> m_chunkIndicators;
    std::optional<double> m_maxVertical;
    std::optional<double> m_maxHorizontal;
    bool m_needsLayout = true;
    bool m_inLayout = false;
    // Since the first key or input that no painted frame shows yet; invalid when painted.
    QElapsedTimer m_unpaintedSince;
    int m_layoutCount = 0;
};

} // namespace mirt::engine
