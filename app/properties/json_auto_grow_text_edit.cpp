#include "properties/json_auto_grow_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <cmath>

namespace mirt::properties {

namespace {
constexpr int kVerticalInset = 2;
}

JsonAutoGrowTextEdit::JsonAutoGrowTextEdit(QWidget* parent) : JsonKeyHandledField<QPlainTextEdit>(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    // The plain text layout draws its first line high in the viewport: the room goes on top so
    // that one line sits on the same centre as a line edit's.
    setViewportMargins(0, 2 * kVerticalInset, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &JsonAutoGrowTextEdit::fitHeight);
    fitHeight();
}

int JsonAutoGrowTextEdit::contentHeight() const
{
    // The plain text layout measures in lines.
    const double lines = std::max(1.0, document()->documentLayout()->documentSize().height());
    const QMargins margins = contentsMargins();
    return static_cast<int>(std::ceil(lines * fontMetrics().lineSpacing())) + margins.top() + margins.bottom() +
           2 * frameWidth() + 2 * kVerticalInset;
}

QSize JsonAutoGrowTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), contentHeight()};
}

QSize JsonAutoGrowTextEdit::minimumSizeHint() const
{
    return {20, contentHeight()};
}

void JsonAutoGrowTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void JsonAutoGrowTextEdit::fitHeight()
{
    const int height = contentHeight();
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace mirt::properties
