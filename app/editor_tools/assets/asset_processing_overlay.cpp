/*
 * Lays a translucent black sheet with a centred spinner card over a window and swallows no events
 * of that window. The constructor does the whole setup, including showing itself, so creating the
 * object is enough to display it and deleting it takes it away. An event filter on the window
 * keeps the sheet at the window's size.
 */
#include "editor_tools/assets/asset_processing_overlay.h"

#include "ui_kit/app_progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirt::editor_tools {

namespace {

constexpr int kOverlayCardRadius = 12;
constexpr int kOverlaySpinnerSize = 18;

} // namespace

AssetProcessingOverlay::AssetProcessingOverlay(QWidget* window, const QString& text)
    : QWidget(window), m_text(text), m_card(new QWidget(this))
{
    setObjectName(QStringLiteral("AssetProcessingOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_card->setObjectName(QStringLiteral("AssetProcessingCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The colours are read once here, so a later palette change does not reach a card already
    // shown.
    const QPalette palette = window->palette();
    m_card->setStyleSheet(QStringLiteral("#AssetProcessingCard { background: %1; border-radius: %2px; }")
                              .arg(palette.color(QPalette::Window).name())
                              .arg(kOverlayCardRadius));
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    auto* spinner = new ui_kit::AppProgressRing(kOverlaySpinnerSize, 2, m_card);
    spinner->setColor(palette.color(QPalette::Highlight));
    row->addWidget(spinner);
    auto* label = new QLabel(text, m_card);
    label->setObjectName(QStringLiteral("AssetProcessingText"));
    row->addWidget(label);
    auto* centre = new QVBoxLayout(this);
    centre->addStretch();
    centre->addWidget(m_card, 0, Qt::AlignHCenter);
    centre->addStretch();
    setGeometry(window->rect());
    window->installEventFilter(this);
    // A child added to a visible window starts hidden and needs an explicit show(); raise() puts
    // it above its siblings.
    raise();
    show();
}

bool AssetProcessingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The resize event arrives after the window has its new size, so rect() is already current.
    // The event is then passed on, and the window still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void AssetProcessingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = Qt::black;
    scrim.setAlphaF(kScrimOpacity);
    painter.fillRect(rect(), scrim);
}

} // namespace mirt::editor_tools
