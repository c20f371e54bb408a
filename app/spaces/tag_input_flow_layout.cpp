#include "spaces/tag_input_flow_layout.h"

#include <QWidget>
#include <utility>

namespace mirt::spaces {

TagInputFlowLayout::TagInputFlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

TagInputFlowLayout::~TagInputFlowLayout()
{
    qDeleteAll(std::exchange(m_items, {}));
}

void TagInputFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // As the box layouts do: without it activate() keeps the old places, and a chip added on
    // a line that fits stays where it was made, over the field.
    invalidate();
}

QLayoutItem* TagInputFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TagInputFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

namespace {

// Decided by the widget's own policy: a chip whose inner row could grow keeps its width.
bool stretches(QLayoutItem* item)
{
    const QWidget* widget = item->widget();
    return widget != nullptr && (widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
}

// The size an item asks for on its line; one that stretches asks for its minimum width and
// takes whatever is left of the line once placed.
QSize basisSize(QLayoutItem* item)
{
    QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    if (stretches(item))
        size.setWidth(item->minimumSize().width());
    return size;
}

} // namespace

int TagInputFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize TagInputFlowLayout::sizeHint() const
{
    // One line of everything; the owner's width decides the wrapping.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = basisSize(item);
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    width += std::max(0, visible - 1) * kSpacing;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize TagInputFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TagInputFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TagInputFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QPoint at;
        QSize size;
    };
    QList<Placed> line;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    auto flush = [&] {
        if (apply) {
            for (const Placed& placed : std::as_const(line)) {
                const int dy = (lineHeight - placed.size.height()) / 2;
                placed.item->setGeometry(QRect(placed.at + QPoint(0, dy), placed.size));
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = basisSize(item);
        size.setWidth(std::min(size.width(), std::max(0, area.width())));
        if (!line.isEmpty() && x + size.width() > area.right() + 1) {
            flush();
            x = area.x();
            y += lineHeight + kSpacing;
            lineHeight = 0;
        }
        if (stretches(item))
            size.setWidth(std::min(std::max(size.width(), area.right() + 1 - x), item->maximumSize().width()));
        line.append({item, QPoint(x, y), size});
        x += size.width() + kSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    flush();
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace mirt::spaces
