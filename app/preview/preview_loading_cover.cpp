#include "preview/preview_loading_cover.h"

#include "ui_kit/app_progress_ring.h"

#include <QPainter>
#include <QVBoxLayout>

namespace mirt::preview {

PreviewLoadingCover::PreviewLoadingCover(ui_kit::AppBrightness brightness, QWidget* parent)
    : QWidget(parent), m_brightness(brightness)
{
    auto* layout = new QVBoxLayout(this);
    m_ring = new ui_kit::AppProgressRing(28, 3, this);
    layout->addWidget(m_ring, 0, Qt::AlignCenter);
    setBrightness(brightness);
}

void PreviewLoadingCover::setBrightness(ui_kit::AppBrightness brightness)
{
    m_brightness = brightness;
    m_ring->setColor(brightness == ui_kit::AppBrightness::dark ? QColor(0xE6, 0xED, 0xF3)
                                                               : QColor(0x57, 0x60, 0x6A));
    update();
}

QColor PreviewLoadingCover::backgroundColor() const
{
    return m_brightness == ui_kit::AppBrightness::dark ? QColor(Qt::black)
                                                       : QColor::fromRgba(kLightBackground);
}

void PreviewLoadingCover::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), backgroundColor());
}

} // namespace mirt::preview
