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
// the work is done by its parts, which callers reach directly: the layout cache (`layout()`,
// a `CodeFieldLayout`), the renderer (`renderer()`, a `CodeFieldRenderer`), the input side
// (`input()`, a `CodeFieldInputHandler`) and the scrolling (`scroller()`, a `CodeFieldScroller`).
class CodeField final : public QAbstractScrollArea, public CodeFieldHandle {
public:
    static constexpr int kScrollbarBand = 8;
    static constexpr int kCursorWidth = 2;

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
    void setCodes(const CodeLines& codes);
    void setSelection(const CodeLineSelection& selection);
    void setTextStyle(const CodeTextStyle& style);
    void setReadOnly(bool readOnly);
    void setWordWrap(bool wordWrap);
    void setPadding(const QMargins& padding);
    // Places a widget (the line-number gutter) in the viewport's left margin, followed by a
    // separator of the given width.
    void setGutter(QWidget* gutter, int separatorWidth);

    [[nodiscard]] const CodeLines& codes() const { return m_codes; }
    [[nodiscard]] const CodeLineSelection& selection() const { return m_selection; }
    [[nodiscard]] const CodeTextStyle& textStyle() const { return m_textStyle; }
    [[nodiscard]] bool readOnly() const { return m_readOnly; }
    [[nodiscard]] bool wordWrap() const { return m_wordWrap; }
    [[nodiscard]] const QMargins& padding() const { return m_padding; }
    [[nodiscard]] mirt::platform::FrameScheduler& scheduler() const { return *m_scheduler; }

    // Lays out, then runs the callbacks waiting for the next frame: what a painted frame does.
    void flushFrame();

    // Geometry queries on the current layout that map to the screen or the widget.
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionScreenOffset(const CodeLinePosition& position, bool bottom);
    // The line whose fold mark is under a global point, or -1.
    [[nodiscard]] int chunkIndicatorHitIndex(QPointF global);
    // The caret rectangle at a position, in the field widget's own coordinates.
    [[nodiscard]] std::optional<QRectF> caretRect(const CodeLinePosition& position);

    // The controllers' handle: scrolling requests and the positions one visual row away.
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
    void makePositionVisible(const CodeLinePosition& position) override
    {
        m_scroller.resolvePendingVisible();
        m_scroller.makePositionVisible(position, 0);
    }
    void makeCaretVisible(const CodeLinePosition& position) override
    {
        m_scroller.requestPositionVisible(position);
    }
    void makePositionTop(const CodeLinePosition& position) override
    {
        m_scroller.makePositionTop(position, 0);
    }
    void makePositionCenterIfInvisible(const CodeLinePosition& position) override
    {
        m_scroller.makePositionCenterIfInvisible(position, 0);
    }

    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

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

    // Recomputes the left margin after the gutter's width changed.
    void updateGutterGeometry();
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
