/*
 * Wraps plain text into a limited number of lines and paints them one below the other. Both
 * heightForWidth() and paintEvent() get their lines from linesFor(), so the height asked for and
 * the lines drawn follow the same wrapping. A new text or font makes the layout ask for the size
 * again.
 */
#include "ui_kit/elided_text_block.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace mirt::ui_kit {

// A limit of zero or less counts as one line.
ElidedTextBlock::ElidedTextBlock(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedTextBlock::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QStringList ElidedTextBlock::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, two lines are wrapped as they come; when the list holds 2, the third
        // takes everything from its start. A limit of 1 gets here on the first pass.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedTextBlock::shownLines() const
{
    return linesFor(width());
}

int ElidedTextBlock::heightForWidth(int width) const
{
    // Empty text still takes the height of one line.
    const qsizetype count = std::max<qsizetype>(1, linesFor(width).size());
    return int(count) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedTextBlock::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 500 pixels wide on one line asks for 320 and the height of its wrapped lines; one of
    // 200 asks for 200.
    const int width = std::min(metrics.horizontalAdvance(m_text), 320);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize ElidedTextBlock::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ElidedTextBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

void ElidedTextBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace mirt::ui_kit
