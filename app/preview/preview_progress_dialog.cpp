#include "preview/preview_progress_dialog.h"

#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_overlay.h"

#include <QHBoxLayout>
#include <QLabel>

namespace mirt::preview {

ui_kit::ModalOverlay* PreviewProgressDialog::open(QWidget* context, const QString& message)
{
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QString::fromLatin1(kObjectName));
    overlay->setBarrierColor(QColor(0, 0, 0, 138));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("PreviewProgressCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    const QColor surface = theme.scheme.surfaceContainerHigh.isValid() ? theme.scheme.surfaceContainerHigh
                                                                       : theme.scheme.surface;
    card->setStyleSheet(QStringLiteral("#PreviewProgressCard { background: %1; border-radius: 12px; } "
                                       "QLabel { color: %2; }")
                            .arg(surface.name(), theme.scheme.onSurface.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    auto* ring = new ui_kit::AppProgressRing(24, 3, card);
    ring->setColor(theme.scheme.primary);
    row->addWidget(ring);
    auto* label = new QLabel(message, card);
    label->setObjectName(QStringLiteral("PreviewProgressMessage"));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    overlay->setSurface(card, [](const QRect& area, const QWidget& surfaceWidget) {
        const QSize size = surfaceWidget.sizeHint();
        return QRect(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                     size.width(), size.height());
    });
    overlay->open();
    return overlay;
}

} // namespace mirt::preview
