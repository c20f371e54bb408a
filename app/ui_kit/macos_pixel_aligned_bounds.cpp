#include "ui_kit/macos_pixel_aligned_bounds.h"

#include <cmath>
#include <limits>

namespace mirt::ui_kit {

MacosPixelAlignedBounds::MacosPixelAlignedBounds(QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child)
{
    if (m_child)
        m_child->setParent(this);
}

double MacosPixelAlignedBounds::snapToDevicePixels(double value, double devicePixelRatio)
{
    return std::round(value * devicePixelRatio) / devicePixelRatio;
}

QSizeF MacosPixelAlignedBounds::alignedSize(QSizeF offered, double devicePixelRatio)
{
    if (!std::isfinite(offered.width()) || !std::isfinite(offered.height()) ||
        devicePixelRatio <= 0)
        return offered;
    const double w = snapToDevicePixels(offered.width(), devicePixelRatio);
    const double h = snapToDevicePixels(offered.height(), devicePixelRatio);
    if (w == offered.width() && h == offered.height())
        return offered;
    // Only values that snap downwards shrink the child; it never outgrows the space.
    return QSizeF(std::min(w, offered.width()), std::min(h, offered.height()));
}

void MacosPixelAlignedBounds::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_child)
        return;
    // Widget sizes are whole logical pixels; at fractional ratios they can still miss the
    // device grid, and the snapped size is then floored to stay inside the space.
    const QSizeF aligned = alignedSize(QSizeF(size()), devicePixelRatioF());
    m_child->setGeometry(0, 0, int(std::floor(aligned.width())), int(std::floor(aligned.height())));
}

} // namespace mirt::ui_kit
