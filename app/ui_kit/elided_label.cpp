/*
 * Keeps the full text apart from the text given to QLabel and shortens it anew after a text, size
 * or font change.
 */
#include "ui_kit/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace mirt::ui_kit {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The shown text depends on the width, so its own size hint must not drive the width in turn.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    refresh();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets a layout shrink the label below the text it shows.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refresh();
}

void ElidedLabel::refresh()
{
    const QString shown =
        fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, width()));
    if (shown != text())
        setText(shown);
    setToolTip(shown != m_fullText ? m_fullText : QString());
}

} // namespace mirt::ui_kit
