#pragma once

#include "editor_engine/model/code_line_range.h"
#include "editor_engine/model/code_line_selection.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/model/line_height_cache.h"
#include "editor_engine/view/code_line_render_paragraph.h"

#include <QList>
#include <QPointF>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::engine {

class CodeField;
class CodeParagraph;

// The code field's layout cache: the wrapped-row counts of every line, the paragraphs of the
// lines intersecting the viewport and the scroll extents they give, and the hit tests on them.
// Local coordinates are the viewport's; content coordinates add the scroll offsets.
class CodeFieldLayout final {
public:
    static constexpr int kMaxLayoutAttempts = 8;

    using ParagraphsCallback = std::function<void(const QList<CodeLineRenderParagraph>&)>;

    explicit CodeFieldLayout(CodeField& field) : m_field(field) {}
    CodeFieldLayout(const CodeFieldLayout&) = delete;
    CodeFieldLayout& operator=(const CodeFieldLayout&) = delete;

    // Row heights counted so far survive an edit when the cache matches the old text.
    void reconcile(const CodeLines& before, const CodeLines& after);
    // A new row height drops every row count.
    void setPreferredLineHeight(double height);
    void resetHorizontalExtent() { m_maxHorizontal.reset(); }
    void setOnRenderParagraphsChanged(ParagraphsCallback callback)
    {
        m_onRenderParagraphsChanged = std::move(callback);
    }

    // Lays the lines out again at the next frame and draws the whole viewport.
    void markNeedsLayout();
    // After an edit or a caret move: lays the lines out again before the next frame and draws
    // only the rows that changed on screen, so a keystroke repaints its own line, not the page.
    void markTextChanged();
    // Lays out now when something changed since the last layout.
    void ensureLayout();
    [[nodiscard]] bool inLayout() const { return m_inLayout; }
    // Layouts performed since creation, for tests.
    [[nodiscard]] int layoutCount() const { return m_layoutCount; }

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
    // The first line at or below a vertical scroll offset.
    [[nodiscard]] int lineHeightStartIndex(double pixels) const;

    [[nodiscard]] std::optional<CodeLineRenderParagraph>
    findDisplayParagraphByLineIndex(int line) const;
    // Where a position sits in the viewport on the current layout, without laying out first.
    [[nodiscard]] std::optional<QPointF>
    laidOutViewportOffset(const CodeLinePosition& position) const;
    [[nodiscard]] std::optional<QPointF>
    calculateTextPositionViewportOffset(const CodeLinePosition& position);
    [[nodiscard]] std::optional<CodeLinePosition> calculateTextPosition(QPointF local);
    [[nodiscard]] bool isValidPointer(QPointF local) const;
    [[nodiscard]] std::optional<CodeLineSelection> setPositionAt(QPointF global);
    [[nodiscard]] std::optional<CodeLineRange> selectWord(QPointF global);
    [[nodiscard]] std::optional<CodeLineSelection>
    extendPositionTo(bool dragging, const std::optional<CodeLineSelection>& anchor,
                     const CodeLineSelection& current, QPointF global);
    [[nodiscard]] std::optional<CodeLinePosition> getUpPosition(const CodeLinePosition& position);
    [[nodiscard]] std::optional<CodeLinePosition> getDownPosition(const CodeLinePosition& position);

private:
    void performLayout();
    bool buildDisplayParagraphs(int start);
    // Asks for a repaint of what differs between the last layout and this one.
    void updateChangedRows(const QList<CodeLineRenderParagraph>& before);
    [[nodiscard]] std::optional<CodeLineRenderParagraph> findDisplayParagraph(QPointF content,
                                                                              bool clamp) const;
    [[nodiscard]] std::shared_ptr<const CodeParagraph> paragraphForLine(int line);

    CodeField& m_field;
    ParagraphsCallback m_onRenderParagraphsChanged;
    double m_preferredLineHeight = 0;
    LineHeightCache m_lineHeightCache;
    QList<CodeLineRenderParagraph> m_displayParagraphs;
    std::optional<double> m_maxVertical;
    std::optional<double> m_maxHorizontal;
    bool m_needsLayout = true;
    bool m_inLayout = false;
    bool m_layoutQueued = false;
    // What the last layout drew from: rows are compared against it.
    QPointF m_laidOutScroll;
    QSize m_laidOutViewport;
    CodeLineSelection m_laidOutSelection;
    bool m_laidOutEmpty = true;
    int m_layoutCount = 0;
};

} // namespace mirt::engine
