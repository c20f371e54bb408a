/*
 * Paints the code field's viewport from the paragraphs the layout already holds and asks for
 * repaints when colours, highlights, hint or caret change. Painting goes from back to front, so
 * selections lie under the text and the carets over it, and it does not start a layout. Paragraph
 * positions are turned into viewport ones by subtracting the scroller's paint offset. Drawing the
 * text also collects the fold marks that foldedIndicatorAt searches, so after an invalidate that
 * search finds nothing until the next paint.
 */
#include "editor_engine/view/code_field_renderer.h"

#include "editor_engine/view/code_field.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace mirt::engine {

void CodeFieldRenderer::setHighlightSelections(const QList<CodeLineSelection>& selections)
{
    if (selections == m_highlightSelections)
        return;
    m_highlightSelections = selections;
    m_field.viewport()->update();
}

void CodeFieldRenderer::setColors(const QColor& selection, const QColor& highlight,
                                  const QColor& cursor)
{
    if (selection == m_selectionColor && highlight == m_highlightColor && cursor == m_cursorColor)
        return;
    m_selectionColor = selection;
    m_highlightColor = highlight;
    m_cursorColor = cursor;
    m_field.viewport()->update();
}

void CodeFieldRenderer::setBackgroundColor(const std::optional<QColor>& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    m_field.viewport()->update();
}

void CodeFieldRenderer::setCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    // Only the caret's own rectangle is drawn again; the text stays as it is.
    const CodeLineSelection& selection = m_field.selection();
    const CodeFieldLayout& layout = m_field.m_layout;
    // A caret whose line is not displayed needs no repaint.
    if (const auto paragraph = layout.findDisplayParagraphByLineIndex(selection.extentIndex)) {
        if (const auto offset = paragraph->getOffset(selection.extent().textPosition())) {
            const QPointF local = *offset + paragraph->offset - m_field.m_scroller.paintOffset();
            // paintCaret starts one pixel left of the position, so the area reaches a caret's
            // width to both sides of it.
            m_field.viewport()->update(QRectF(local.x() - CodeField::kCursorWidth, local.y(),
                                              CodeField::kCursorWidth * 2,
                                              layout.preferredLineHeight())
                                           .toAlignedRect());
        }
    }
}

void CodeFieldRenderer::setCaretOnlyWhenCollapsed(bool onlyCollapsed)
{
    if (onlyCollapsed == m_caretOnlyWhenCollapsed)
        return;
    m_caretOnlyWhenCollapsed = onlyCollapsed;
    m_field.viewport()->update();
}

void CodeFieldRenderer::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    m_field.viewport()->update();
    // A field with no name of its own is named by its hint.
    if (m_field.accessibleName().isEmpty()) {
        QAccessibleEvent event(&m_field, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void CodeFieldRenderer::invalidate()
{
    // The marks hold viewport rectangles of the old layout, which would answer clicks at the wrong
    // place.
    m_chunkIndicators.clear();
    m_field.viewport()->update();
}

// Takes viewport coordinates and returns the line index of the mark there, or -1.
int CodeFieldRenderer::foldedIndicatorAt(QPointF local) const
{
    for (const ChunkIndicator& indicator : m_chunkIndicators) {
        if (indicator.folded && indicator.rect.contains(local))
            return indicator.index;
    }
    return -1;
}

QRectF CodeFieldRenderer::floatingCursorDirtyRect(const CodeFloatingCursorState& state) const
{
    // The shadow reaches a few pixels beyond the caret.
    constexpr double kShadow = 8;
    const double height = m_field.m_layout.preferredLineHeight();
    QRectF dirty;
    for (const auto& offset : {state.floatingCursorOffset, state.previewCursorOffset}) {
        if (!offset)
            continue;
        // The margin of 8 covers the widest ring of paintFloatingCursor, which ends 6 pixels below
        // the caret: 4 of spread and 2 of shift. With neither offset set the result is an empty
        // rectangle.
        dirty |= QRectF(offset->x() - 1, offset->y(), CodeField::kCursorWidth, height)
                     .adjusted(-kShadow, -kShadow, kShadow, kShadow);
    }
    return dirty;
}

void CodeFieldRenderer::paint(QPainter& painter, const QRect& dirty)
{
    if (m_backgroundColor)
        painter.fillRect(m_field.viewport()->rect(), *m_backgroundColor);
    paintSelections(painter, {m_field.selection()}, m_selectionColor);
    paintSelections(painter, m_highlightSelections, m_highlightColor);
    paintText(painter, dirty);
    paintHint(painter);
    paintCaret(painter);
    paintFloatingCursor(painter);
}

void CodeFieldRenderer::paintSelections(QPainter& painter,
                                        const QList<CodeLineSelection>& selections,
                                        const QColor& color) const
{
    const QList<CodeLineRenderParagraph>& paragraphs = m_field.m_layout.displayParagraphs();
    // An invalid or fully transparent colour turns this layer off.
    if (!color.isValid() || color.alpha() == 0 || paragraphs.isEmpty())
        return;
    const QPointF scroll = m_field.m_scroller.paintOffset();
    for (const CodeLineSelection& selection : selections) {
        if (selection.isCollapsed())
            continue;
        const CodeLinePosition start = selection.start();
        const CodeLinePosition end = selection.end();
        for (const CodeLineRenderParagraph& paragraph : paragraphs) {
            if (paragraph.index < start.index || paragraph.index > end.index)
                continue;
            const int from = paragraph.index == start.index ? start.offset : 0;
            const int to = paragraph.index == end.index ? end.offset : paragraph.length();
            QList<QRectF> rects;
            // An empty line inside the selection has no range to measure. It gets a rectangle of
            // zero width, which the widening below makes visible.
            if (from == to) {
                if (const auto offset = paragraph.getOffset({from, TextAffinity::downstream}))
                    rects.append(QRectF(*offset, QSizeF(0, paragraph.preferredLineHeight())));
            } else {
                rects = paragraph.getRangeRects(from, to);
            }
            for (int i = 0; i < rects.size(); ++i) {
                QRectF rect = rects[i];
                // A line the selection continues past is widened by 5 pixels, showing that its
                // line break is selected. This test must come before the one for empty rectangles,
                // or selected empty lines would be skipped. On the selection's last line a zero
                // width stays and is dropped.
                if (i == rects.size() - 1 && paragraph.index < end.index)
                    rect.setRight(rect.right() + 5);
                else if (rect.left() >= rect.right() || rect.top() >= rect.bottom())
                    continue;
                painter.fillRect(rect.translated(paragraph.offset - scroll), color);
            }
        }
    }
}

void CodeFieldRenderer::paintText(QPainter& painter, const QRect& dirty)
{
    // Rebuilt from scratch at each paint, so marks do not pile up or outlive their lines.
    m_chunkIndicators.clear();
    const QList<CodeLineRenderParagraph>& paragraphs = m_field.m_layout.displayParagraphs();
    if (paragraphs.isEmpty())
        return;
    const CodeTextStyle& style = m_field.textStyle();
    painter.save();
    painter.setClipRect(m_field.viewport()->rect());
    painter.setPen(style.color.value_or(m_field.palette().color(QPalette::Text)));
    const QPointF scroll = m_field.m_scroller.paintOffset();
    const double h = m_field.m_layout.preferredLineHeight();
    const double viewportWidth = m_field.viewport()->width();
    for (const CodeLineRenderParagraph& paragraph : paragraphs) {
        const QPointF at = paragraph.offset - scroll;
        // The fold marks of every row are kept for hit testing; only dirty rows are drawn.
        const bool drawn = QRectF(0, at.y(), viewportWidth, paragraph.height()).intersects(dirty);
        if (drawn)
            paragraph.paragraph->draw(&painter, at);
        // The mark takes its colour from the text style; a style without one gets neither dots nor
        // a clickable mark.
        if (!paragraph.folded || !style.color)
            continue;
        QColor dots = *style.color;
        dots.setAlpha(128);
        if (dots == QColor(Qt::transparent))
            continue;
        const auto end = paragraph.getOffset({paragraph.length(), TextAffinity::downstream});
        if (!end)
            continue;
        const QPointF e = at + *end;
        // Starts 2 pixels after the text: for a line ending at x 300 the mark reaches from 302 to
        // 312, and the dots at 303, 306 and 309 lie within it.
        m_chunkIndicators.append({QRectF(e.x() + 2, e.y(), 10, h), paragraph.index, true});
        if (!drawn)
            continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dots);
        for (const double dx : {3.0, 6.0, 9.0})
            painter.drawEllipse(e + QPointF(dx, h / 2 + 1), 1.0, 1.0);
        painter.restore();
    }
    painter.restore();
}

void CodeFieldRenderer::paintCaret(QPainter& painter) const
{
    if (!m_cursorVisible || !m_cursorColor.isValid() || m_cursorColor.alpha() == 0)
        return;
    const CodeLineSelection& selection = m_field.selection();
    if (m_caretOnlyWhenCollapsed && !selection.isCollapsed())
        return;
    // Follows the extent, the moving end of the selection. There is no position when its line is
    // not displayed, and then no caret is drawn.
    const auto at = m_field.m_layout.laidOutViewportOffset(selection.extent());
    if (!at)
        return;
    const QPointF p = *at;
    const double height = m_field.m_layout.preferredLineHeight();
    const QWidget* viewport = m_field.viewport();
    // Skips a caret wholly outside the viewport; one partly in view is still drawn.
    if (p.x() + CodeField::kCursorWidth < 0 || p.x() >= viewport->width() || p.y() + height < 0 ||
        p.y() >= viewport->height())
        return;
    QPainterPath caret;
    caret.addRoundedRect(QRectF(p.x() - 1, p.y(), CodeField::kCursorWidth, height), 1, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(caret, m_cursorColor);
    painter.restore();
}

void CodeFieldRenderer::paintFloatingCursor(QPainter& painter) const
{
    const CodeFloatingCursorState& state = m_field.m_input.floatingCursorState();
    const auto& floating = state.floatingCursorOffset;
    if (!floating || !m_cursorColor.isValid() || m_cursorColor.alpha() == 0)
        return;
    const double height = m_field.m_layout.preferredLineHeight();
    const auto shape = [height](QPointF at) {
        QPainterPath path;
        path.addRoundedRect(QRectF(at.x() - 1, at.y(), CodeField::kCursorWidth, height), 1, 1);
        return path;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow of elevation 4: rings widening and fading, shifted down a little.
    const QPainterPath caret = shape(*floating);
    // The rings overlap, so their faint black adds up towards the caret: four layers close to it,
    // one at the outer edge. Ring 4 reaches 4 pixels to each side and, with the shift, 6 below,
    // while its top stays level with the caret's.
    for (int ring = 4; ring >= 1; --ring) {
        QPainterPath halo;
        halo.addRoundedRect(
            caret.boundingRect().translated(0, 2).adjusted(-ring, -ring * 0.5, ring, ring),
            1 + ring, 1 + ring);
        painter.fillPath(halo, QColor(0, 0, 0, 18));
    }
    painter.fillPath(caret, m_cursorColor);
    // The preview is drawn last and partly transparent, so the two carets can be told apart.
    if (const auto& preview = state.previewCursorOffset) {
        QColor faded = m_cursorColor;
        faded.setAlpha(150);
        painter.fillPath(shape(*preview), faded);
    }
    painter.restore();
}

void CodeFieldRenderer::paintHint(QPainter& painter) const
{
    const CodeLines& codes = m_field.codes();
    // Needs exactly one line, empty and without folded chunks: an empty line that hides folded
    // text is not an empty field.
    if (m_hint.isEmpty() || codes.length() != 1 || !codes.first().text().isEmpty() ||
        codes.first().hasChunks())
        return;
    const CodeTextStyle& style = m_field.textStyle();
    painter.save();
    painter.setFont(style.font);
    painter.setPen(style.color.value_or(m_field.palette().color(QPalette::Text)));
    // The hint is placed from the viewport's padded area with no scroll offset, so it does not
    // move with scrolling. It takes a single row, the height of a line of text.
    const QRectF area =
        QRectF(m_field.viewport()->rect()).marginsRemoved(QMarginsF(m_field.padding()));
    painter.drawText(
        QRectF(area.topLeft(), QSizeF(area.width(), m_field.m_layout.preferredLineHeight())),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_hint);
    painter.restore();
}

} // namespace mirt::engine
