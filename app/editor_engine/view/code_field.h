#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_field_handle.h"
#include "editor_engine/model/code_line_range.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/line_height_cache.h"
#include "editor_engine/view/code_field_input_handler.h"
#include "editor_engine/view/code_field_layout.h"
#include "editor_engine/view/code_field_renderer.h"
#include "editor_engine/view/code_field_scroller.h"
#include "editor_engine/view/code_floating_cursor_state.h"
#include "editor_engine/view/code_line_render_paragraph.h"
#include "editor_engine/view/code_text_style.h"

#include <QAbstractScrollArea>
#include <QColor>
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
//
// The field holds the text, the selection and the settings and receives the widget's events;
// the work is done by its parts: the layout cache (`CodeFieldLayout`), the renderer
// (`CodeFieldRenderer`), the input side (`CodeFieldInputHandler`) and the scrolling
// (`CodeFieldScroller`). The methods below that only forward to a part are kept here so that
// callers see one widget.
class CodeField final : public QAbstractScrollArea, public CodeFieldHandle {
public:
    static constexpr int kScrollbarBand = 8;
    static constexpr int kCursorWidth = 2;
    static constexpr int kMaxTries = CodeFieldScroller::kMaxTries;
    static constexpr int kMaxLayoutAttempts = CodeFieldLayout::kMaxLayoutAttempts;

    using ParagraphsCallback = CodeFieldLayout::ParagraphsCallback;

    CodeField(CodeHighlighter* highlighter, QWidget* parent = nullptr);
    ~CodeField() override;

    [[nodiscard]] CodeFieldLayout& layout() { return m_layout; }
    [[nodiscard]] const CodeFieldLayout& layout() const { return m_layout; }
    [[nodiscard]] CodeFieldRenderer& renderer() { return m_renderer; }
    [[nodiscard]] CodeFieldInputHandler& input() { return m_input; }
    [[nodiscard]] CodeFieldScroller& scroller() { return m_scroller; }
    [[nodiscard]] const CodeFieldScroller& scroller() const { return m_scroller; }

    // Configuration; each setter does nothing for an unchanged value.
    void setEditorKey(std::shared_ptr<CodeEditorKey> key);
    void setHighlighter(CodeHighlighter* highlighter);
    void setCodes(const CodeLines& codes);
    void setSelection(const CodeLineSelection& selection);
    void setHighlightSelections(const QList<CodeLineSelection>& selections)
    {
        m_renderer.setHighlightSelections(selections);
    }
    void setTextStyle(const CodeTextStyle& style);
    void setReadOnly(bool readOnly);
    void setWordWrap(bool wordWrap);
    void setPadding(const QMargins& padding);
    void setColors(const QColor& selection, const QColor& highlight, const QColor& cursor)
    {
        m_renderer.setColors(selection, highlight, cursor);
    }
    void setBackgroundColor(const std::optional<QColor>& color)
    {
        m_renderer.setBackgroundColor(color);
    }
    void setCursorVisible(bool visible) { m_renderer.setCursorVisible(visible); }
    // While touch handles mark a range, the handles stand for its ends and no caret is drawn.
    void setCaretOnlyWhenCollapsed(bool onlyCollapsed)
    {
        m_renderer.setCaretOnlyWhenCollapsed(onlyCollapsed);
    }
    [[nodiscard]] bool caretOnlyWhenCollapsed() const
    {
        return m_renderer.caretOnlyWhenCollapsed();
    }
    // The floating caret follows this controller's state; null shows none.
    void setFloatingCursorController(CodeFloatingCursorController* controller)
    {
        m_input.setFloatingCursorController(controller);
    }
    // With it the floating caret scrolls at the field's border, else at the padded text area.
    void setFloatingCursorUseVisualBoundsForEdgeScroll(bool visual)
    {
        m_input.setFloatingCursorUseVisualBoundsForEdgeScroll(visual);
    }
    [[nodiscard]] bool floatingCursorUseVisualBoundsForEdgeScroll() const
    {
        return m_input.floatingCursorUseVisualBoundsForEdgeScroll();
    }
    [[nodiscard]] double floatingCursorHeight() const { return m_layout.preferredLineHeight(); }
    [[nodiscard]] const CodeFloatingCursorState& floatingCursorState() const
    {
        return m_input.floatingCursorState();
    }
    [[nodiscard]] const QColor& cursorColor() const { return m_renderer.cursorColor(); }

    // Where the selection handles hang, in the field widget's coordinates: the bottom of the
    // caret row of each selection end, kept inside the viewport; none when that end's line is
    // not laid out. The flags tell whether each end itself lies inside the viewport.
    [[nodiscard]] const std::optional<QPointF>& startHandleLeader() const
    {
        return m_input.startHandleLeader();
    }
    [[nodiscard]] const std::optional<QPointF>& endHandleLeader() const
    {
        return m_input.endHandleLeader();
    }
    [[nodiscard]] bool startHandleVisible() const { return m_input.startHandleVisible(); }
    [[nodiscard]] bool endHandleVisible() const { return m_input.endHandleVisible(); }
    // Told when a leader or a flag changes.
    void addHandleListener(const Listener& listener) { m_input.addHandleListener(listener); }
    void removeHandleListener(const Listener& listener) { m_input.removeHandleListener(listener); }
    void setHint(const QString& hint) { m_renderer.setHint(hint); }
    void setOnRenderParagraphsChanged(ParagraphsCallback callback)
    {
        m_layout.setOnRenderParagraphsChanged(std::move(callback));
    }
    void setEventHandler(CodeFieldEventHandler* handler) { m_input.setEventHandler(handler); }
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
    [[nodiscard]] bool cursorVisible() const { return m_renderer.cursorVisible(); }
    [[nodiscard]] mirt::platform::FrameScheduler& scheduler() const { return *m_scheduler; }

    // Layout.
    void markNeedsLayout() { m_layout.markNeedsLayout(); }
    // Lays out now when something changed since the last layout.
    void ensureLayout() { m_layout.ensureLayout(); }
    // Lays out, then runs the callbacks waiting for the next frame: what a painted frame does.
    void flushFrame();
    [[nodiscard]] double preferredLineHeight() const { return m_layout.preferredLineHeight(); }
    [[nodiscard]] const QList<CodeLineRenderParagraph>& displayParagraphs() const
    {
        return m_layout.displayParagraphs();
    }
    [[nodiscard]] const LineHeightCache& lineHeightCache() const
    {
        return m_layout.lineHeightCache();
    }
    [[nodiscard]] std::optional<double> maxVerticalScrollExtent() const
    {
        return m_layout.maxVerticalScrollExtent();
    }
    [[nodiscard]] std::optional<double> maxHorizontalScrollExtent() const
    {
        return m_layout.maxHorizontalScrollExtent();
    }
    [[nodiscard]] double wrapWidth() const { return m_layout.wrapWidth(); }
    [[nodiscard]] QPointF paintOffset() const { return m_scroller.paintOffset(); }
    [[nodiscard]] int verticalPixels() const { return m_scroller.verticalPixels(); }
    [[nodiscard]] int horizontalPixels() const { return m_scroller.horizontalPixels(); }
    void jumpVertical(double pixels) { m_scroller.jumpVertical(pixels); }
    void jumpHorizontal(double pixels) { m_scroller.jumpHorizontal(pixels); }
    // Layouts performed since creation, for tests.
    [[nodiscard]] int layoutCount() const { return m_layout.layoutCount(); }

    // Geometry queries on the current layout.
    [[nodiscard]] std::optional<CodeLineRenderParagraph>
    findDisplayParagraphByLineIndex(int line) const
    {
        return m_layout.findDisplayParagraphByLineIndex(line);
    }
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionViewportOffset(const CodeLinePosition& position)
    {
        return m_layout.calculateTextPositionViewportOffset(position);
    }
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionScreenOffset(const CodeLinePosition& position, bool bottom);
    [[nodiscard]] std::optional<CodeLinePosition> calculateTextPosition(QPointF local)
    {
        return m_layout.calculateTextPosition(local);
    }
    [[nodiscard]] bool isValidPointer(QPointF local) const
    {
        return m_layout.isValidPointer(local);
    }
    [[nodiscard]] bool isValidPointer2(QPointF global) const;
    [[nodiscard]] std::optional<CodeLineSelection> setPositionAt(QPointF global)
    {
        return m_layout.setPositionAt(global);
    }
    [[nodiscard]] std::optional<CodeLineRange> selectWord(QPointF global)
    {
        return m_layout.selectWord(global);
    }
    [[nodiscard]] int chunkIndicatorHitIndex(QPointF global);
    [[nodiscard]] std::optional<CodeLineSelection>
    extendPositionTo(bool dragging, const std::optional<CodeLineSelection>& anchor,
                     const CodeLineSelection& current, QPointF global)
    {
        return m_layout.extendPositionTo(dragging, anchor, current, global);
    }
    [[nodiscard]] std::optional<CodeLinePosition>
    getUpPosition(const CodeLinePosition& position) override
    {
        return m_layout.getUpPosition(position);
    }
    [[nodiscard]] std::optional<CodeLinePosition>
    getDownPosition(const CodeLinePosition& position) override
    {
        return m_layout.getDownPosition(position);
    }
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
    void makePositionVisible(const CodeLinePosition& position, int tryCount)
    {
        m_scroller.makePositionVisible(position, tryCount);
    }
    void makePositionTop(const CodeLinePosition& position, int tryCount)
    {
        m_scroller.makePositionTop(position, tryCount);
    }
    void makePositionCenterIfInvisible(const CodeLinePosition& position, int tryCount)
    {
        m_scroller.makePositionCenterIfInvisible(position, tryCount);
    }
    void autoScrollWhenDragging(QPointF global) { m_scroller.autoScrollWhenDragging(global); }
    // One auto-scroll step under a floating caret whose top-left is at `local`.
    void autoScrollWhenDraggingFloatingCursor(QPointF local)
    {
        m_scroller.autoScrollWhenDraggingFloatingCursor(local);
    }
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    [[nodiscard]] int firstVisibleLineIndex() { return m_scroller.firstVisibleLineIndex(); }
    [[nodiscard]] double firstVisibleLinePixelOffset()
    {
        return m_scroller.firstVisibleLinePixelOffset();
    }
    [[nodiscard]] double pixelOffsetForLine(int line, double residual)
    {
        return m_scroller.pixelOffsetForLine(line, residual);
    }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The parts read the field's text and settings and reach one another through it.
    friend class CodeFieldLayout;
    friend class CodeFieldRenderer;
    friend class CodeFieldInputHandler;
    friend class CodeFieldScroller;

    // Forgets what the last paint left for hit testing and asks for a new frame.
    void repaint() { m_renderer.invalidate(); }
    void updateMouseCursor(QPointF local);

    CodeHighlighter* m_highlighter;
    std::shared_ptr<CodeEditorKey> m_editorKey;
    mirt::platform::FrameScheduler* m_scheduler;

    CodeLines m_codes = CodeLines::initial();
    CodeLineSelection m_selection;
    CodeTextStyle m_textStyle;
    bool m_readOnly = false;
    bool m_wordWrap = true;
    QMargins m_padding;
    QWidget* m_gutter = nullptr;
    int m_separatorWidth = 0;

    CodeFieldLayout m_layout{*this};
    CodeFieldRenderer m_renderer{*this};
    CodeFieldInputHandler m_input{*this};
    CodeFieldScroller m_scroller{*this};
};

} // namespace mirt::engine
