/*
 * Draws one row of the site list and turns mouse input into the signals tapped and
 * actionsRequested. The model is set at construction and not changed here, so a row with new data
 * is a new tile. A left press starts a single-shot timer, and whether it runs out before the
 * release decides between a long press and a tap. The background follows the model's selected and
 * menuOpen flags.
 */
#include "publish/sites/publish_site_list_tile.h"

#include "platform/localized_text.h"
#include "publish/preview/deploy_in_progress_indicator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_label.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::publish {

PublishSiteListTile::PublishSiteListTile(PublishSiteListTileModel model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("PublishSiteListTile"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_model.site.title);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, &PublishSiteListTile::longPress);

    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 12, 10);
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto* title = new ui_kit::ElidedLabel(m_model.site.title);
    title->setObjectName(QStringLiteral("PublishSiteListTileTitle"));
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleMedium);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    // The stretch gives the title the spare width, so a long title is elided and the indicator
    // keeps its place at the right.
    titleRow->addWidget(title, 1);
    if (m_model.deployRunning) {
        auto* indicator = new DeployInProgressIndicator(
            platform::localized("Deploy in progress — tap to view", "部署进行中，点击查看"), {});
        // No action of its own: a press on it previews the site like the rest of the row.
        indicator->setEnabled(true);
        indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleRow->addWidget(indicator);
    }
    column->addLayout(titleRow);
    auto* subtitle = new ui_kit::ElidedLabel(subtitleText());
    subtitle->setObjectName(QStringLiteral("PublishSiteListTileSubtitle"));
    subtitle->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    subtitle->setStyleSheet(QStringLiteral("color:%1;background:transparent;")
                                .arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(subtitle);
}

QString PublishSiteListTile::subtitleText() const
{
    QString text = m_model.spaceLabel + QStringLiteral(" · ") + m_model.site.theme;
    const auto& root = m_model.site.contentTagRoot;
    // A root of blanks only is left out, but trimming serves the test alone and the root is shown
    // as stored. Space "Inbox", theme "plain" and root "blog" give "Inbox · plain · blog".
    if (root && !root->trimmed().isEmpty())
        text += QStringLiteral(" · ") + *root;
    return text;
}

void PublishSiteListTile::longPress()
{
    // Set before the signal, because directly connected receivers run inside the emit; the release
    // that follows must find the flag and not count as a tap.
    m_longPressFired = true;
    if (m_model.wide)
        emit actionsRequested(mapToGlobal(rect().center()));
    else
        emit actionsRequested(std::nullopt);
}

void PublishSiteListTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // A default QColor is invalid and stays so for a row that is neither selected nor has its menu
    // open, which skips the fill below. Selected wins when both flags are set.
    QColor background;
    if (m_model.selected) {
        background = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer
                                                             : theme.scheme.primary;
        background.setAlphaF(0.30f);
    } else if (m_model.menuOpen) {
        background = theme.scheme.primary;
        background.setAlphaF(0.07f);
    }
    if (background.isValid())
        painter.fillRect(rect(), background);
    // The divider is painted last so that the tint does not cover it; in a row 56 pixels high it
    // lies at y 55.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.scheme.outlineVariant);
}

void PublishSiteListTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_longPressFired = false;
    m_longPress->start();
    event->accept();
}

void PublishSiteListTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press that this tile took itself.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_longPress->stop();
    // Qt sends the release to the pressed widget even when the pointer has left it, so the
    // position is checked: letting go outside the row cancels the tap.
    if (!m_longPressFired && rect().contains(event->position().toPoint()))
        emit tapped();
    event->accept();
}

void PublishSiteListTile::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted on narrow windows too, where nothing is emitted, so the event does not travel on to
    // the parent widget.
    event->accept();
    if (m_model.wide)
        emit actionsRequested(event->globalPos());
}

} // namespace mirt::publish
