/*
 * Puts a turning progress ring inside a tool button and runs the given callback on each click.
 */
#include "publish/preview/deploy_in_progress_indicator.h"

#include "ui_kit/app_progress_ring.h"

#include <QHBoxLayout>

namespace mirt::publish {

DeployInProgressIndicator::DeployInProgressIndicator(const QString& tooltip,
                                                     std::function<void()> onPressed,
                                                     QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("DeployInProgressIndicator"));
    setAutoRaise(true);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setMinimumSize(32, 32);
    auto* ring = new ui_kit::AppProgressRing(16, 1.5, this);
    // The ring covers the middle of the button; letting the mouse through keeps clicks there
    // reaching the button.
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    // An empty std::function throws when called, so without a callback nothing is connected.
    setEnabled(bool(onPressed));
    if (onPressed)
        connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
}

} // namespace mirt::publish
