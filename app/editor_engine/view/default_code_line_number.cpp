/*
 * Paints a column of line numbers beside a code field and turns a click on a number into a line
 * selection. Two sources feed it: the controller gives the line count and the code lines, the
 * notifier gives the laid-out paragraphs with their vertical positions. A change in either one
 * repaints the column, and a controller change also asks for a new width when the number of digits
 * moved. Painting and hit testing both read the notifier's current value and do nothing useful
 * while it is empty.
 */
#include "editor_engine/view/default_code_line_number.h"

#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_indicator_notifier.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace mirt::engine {

namespace {

// Counts by dividing by ten until one digit is left: 1000 goes 100, 10, 1 and gives 4. Zero gives
// 1, as the count starts there.
int decimalDigits(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

// Both pointers must stay valid for the widget's whole life: the line count is read here at once,
// and the destructor calls both objects again.
DefaultCodeLineNumber::DefaultCodeLineNumber(CodeLineEditingController* controller,
                                             CodeIndicatorNotifier* notifier, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_notifier(notifier),
      m_lineCount(controller->lineCount())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::ArrowCursor);
    m_controllerListener = makeListener([this] { onControllerChanged(); });
    m_notifierListener = makeListener([this] { update(); });
    m_controller->addListener(m_controllerListener);
    m_notifier->addListener(m_notifierListener);
}

DefaultCodeLineNumber::~DefaultCodeLineNumber()
{
    // The listeners capture `this`, so one left registered would call into a deleted widget. They
    // are kept as members so that the same objects can be handed back here.
    m_controller->removeListener(m_controllerListener);
    m_notifier->removeListener(m_notifierListener);
}

void DefaultCodeLineNumber::setTextStyle(const CodeTextStyle& style)
{
    if (style == m_textStyle)
        return;
    m_textStyle = style;
    updateGeometry();
    update();
}

void DefaultCodeLineNumber::setFocusedTextStyle(const CodeTextStyle& style)
{
    if (style == m_focusedTextStyle)
        return;
    m_focusedTextStyle = style;
    updateGeometry();
    update();
}

void DefaultCodeLineNumber::setMinNumberCount(int count)
{
    if (count == m_minNumberCount)
        return;
    m_minNumberCount = count;
    updateGeometry();
    update();
}

void DefaultCodeLineNumber::setBackgroundColor(const std::optional<QColor>& color)
{
    m_backgroundColor = color;
    update();
}

int DefaultCodeLineNumber::digitCount() const
{
    // With the default minimum of 3, a text of 42 lines still reserves 3 digits, while 1000 lines
    // need 4.
    return qMax(m_minNumberCount, decimalDigits(m_lineCount));
}

QSize DefaultCodeLineNumber::sizeHint() const
{
    const QFontMetricsF metrics(m_textStyle.font);
    // The width is measured on a run of zeros and rounded up, so a fractional advance does not cut
    // the last digit.
    return {qCeil(metrics.horizontalAdvance(QString(digitCount(), u'0'))), 0};
}

void DefaultCodeLineNumber::onControllerChanged()
{
    // digitCount() depends on m_lineCount, so the old value has to be taken before the count is
    // refreshed. Going from 999 to 1000 lines asks for a new layout; going from 1000 to 1001 only
    // repaints.
    const int before = digitCount();
    m_lineCount = m_controller->lineCount();
    if (digitCount() != before)
        updateGeometry();
    update();
}

void DefaultCodeLineNumber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundColor)
        painter.fillRect(rect(), *m_backgroundColor);
    const auto& value = m_notifier->value();
    if (!value || value->paragraphs.isEmpty())
        return;
    painter.setClipRect(rect());
    const CodeLines& lines = m_controller->codeLines();
    // Zero-based number of the first laid-out paragraph; one is added when it is drawn. Later
    // numbers are summed up from here instead of being looked up again.
    int number = lines.index2lineIndex(value->paragraphs.first().index);
    for (const CodeLineRenderParagraph& paragraph : value->paragraphs) {
        const bool focused = paragraph.index == value->focusedIndex;
        const CodeTextStyle& style = focused ? m_focusedTextStyle : m_textStyle;
        painter.setFont(style.font);
        painter.setPen(style.color.value_or(palette().color(QPalette::Text)));
        const QRectF row(0, paragraph.top(), width(), paragraph.preferredLineHeight());
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, QString::number(number + 1));
        // A folded paragraph advances by all the lines it holds: if it is drawn as 10 and spans 5
        // lines, the next number is 15. An index past the end of the current code lines counts as
        // one line.
        number += paragraph.index < lines.length() ? lines.at(paragraph.index).lineCount() : 1;
    }
}

int DefaultCodeLineNumber::paragraphIndexAt(double y) const
{
    const auto& value = m_notifier->value();
    if (!value)
        return -1;
    for (const CodeLineRenderParagraph& paragraph : value->paragraphs) {
        // Both bounds are exclusive, so a position exactly on an edge belongs to no paragraph and
        // can yield -1.
        if (y > paragraph.top() && y < paragraph.bottom())
            return paragraph.index;
    }
    return -1;
}

void DefaultCodeLineNumber::mousePressEvent(QMouseEvent* event)
{
    const int index = paragraphIndexAt(event->position().y());
    if (index >= 0) {
        m_pressedLine = index;
        m_pressPosition = event->position();
    }
    event->accept();
}

void DefaultCodeLineNumber::mouseMoveEvent(QMouseEvent* event)
{
    // Moving more than kPressSlop away drops the press for good; coming back before the release
    // does not restore it.
    if (m_pressedLine && QLineF(m_pressPosition, event->position()).length() > kPressSlop)
        m_pressedLine.reset();
}

void DefaultCodeLineNumber::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must hit the paragraph that was pressed. A miss gives -1, which never matches
    // because only indexes from 0 up are stored.
    if (m_pressedLine && paragraphIndexAt(event->position().y()) == *m_pressedLine)
        m_controller->selectLine(*m_pressedLine);
    m_pressedLine.reset();
}

} // namespace mirt::engine
