/*
 * Builds a fixed-height bar as one row of leading widget, title and actions between two insets,
 * and paints its background from the current theme. Sizes are read once, in the constructor, while
 * the colour is looked up on each paint.
 */
#include "ui_kit/desktop_workspace_toolbar.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace mirt::ui_kit {

DesktopWorkspaceToolbar::DesktopWorkspaceToolbar(QWidget* leading, QWidget* title,
                                                 const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DesktopWorkspaceToolbar"));
    const DesktopCompactContext compact = DesktopCompactContext::of(parent ? parent : this);
    setFixedHeight(int(std::lround(compact.workspaceToolbarHeight())));
    // With its width hint ignored, the bar does not force its pane to be wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(int(std::lround(compact.workspaceToolbarLeadingInset())));
    if (leading)
        row->addWidget(leading);
    if (title) {
        // A long title may thus shrink below its natural width instead of pushing the actions out.
        title->setSizePolicy(QSizePolicy::Ignored, title->sizePolicy().verticalPolicy());
        row->addWidget(title, 1);
    } else {
        // Without a title, the stretch keeps the actions at the trailing end.
        row->addStretch(1);
    }
    compact.spacedToolbarActions(row, actions);
    row->addSpacing(int(std::lround(compact.workspaceToolbarTrailingInset())));
}

void DesktopWorkspaceToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeNotifier::of(this).scheme.surfaceContainerHigh);
}

} // namespace mirt::ui_kit
