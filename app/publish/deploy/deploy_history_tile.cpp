/*
 * Draws one past deploy as a row with a status mark, a summary line, an optional detail and, for a
 * successful deploy with an address, actions for that address. The constructor derives texts, icon
 * and colours from the entry once; afterwards only the hover and focus wash changes. A left click
 * or one of the activation keys runs the tap callback, and other input goes on to QWidget.
 */
#include "publish/deploy/deploy_history_tile.h"

#include "platform/localized_text.h"
#include "publish/deploy/deploy_icons.h"
#include "publish/deploy/deploy_platform_kind.h"
#include "publish/deploy/deploy_progress_format.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_text_block.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mirt::publish {

namespace {

// Used for drawing the icon and for the label that shows it, so the two sizes agree.
constexpr int kHistoryMarkSize = 22;

} // namespace

// Picks the detail by status. Interrupted and cancelled runs get a fixed explanation in place of
// their stored message; a failed run, an unknown status, or a success without an address falls
// through to the stored message, which may be empty.
QString DeployHistoryTile::detailFor(const core_bridge::DeployLogEntry& entry)
{
    if (entry.status == QLatin1String("success") && !entry.deployUrl.isEmpty()) {
        return entry.deployUrl;
    }
    if (entry.status == QLatin1String("interrupted")) {
        return platform::localized(
            "The deploy was interrupted because the app restarted or the session expired.",
            "部署因应用重启或会话过期而中断，请重新部署。");
    }
    if (entry.status == QLatin1String("cancelled")) {
        return deployCancelledText();
    }
    return entry.errorMessage;
}

DeployHistoryTile::DeployHistoryTile(core_bridge::DeployLogEntry entry, int64_t nowMs,
                                     platform::AddressOpener& opener, std::function<void()> onTap,
                                     QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("DeployHistoryTile"));
    setCursor(Qt::PointingHandCursor);
    // Lets the tile take focus by Tab as well as by click, without which keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    const auto language = platform::ActiveLocalization::instance().kind();
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const bool success = m_entry.status == QLatin1String("success");
    // A run cut short or stopped by the user did not fail: it is paused, not in error.
    const bool interrupted = m_entry.status == QLatin1String("interrupted") ||
                             m_entry.status == QLatin1String("cancelled");
    // Matches this one status exactly and decides the detail's colour. The mark works by exclusion
    // instead, so an unknown status gets the error mark but a detail in the normal muted colour.
    const bool failed = m_entry.status == QLatin1String("failed");

    // The age is worked out against the time passed in and stays fixed for the life of the tile;
    // newer wording comes with a newly built tile.
    m_firstLine = m_entry.remoteSiteName + QStringLiteral(" · ") +
                  deployPlatformWireDisplayName(language, m_entry.platform) +
                  QStringLiteral(" · ") +
                  formatDeployRelativeTime(language, nowMs, m_entry.startedAt);
    m_detail = detailFor(m_entry);
    setAccessibleName(m_firstLine);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("DeployHistoryMark"));
    const DeployIcons::Kind kind = success       ? DeployIcons::Kind::checkCircleFilled
                                   : interrupted ? DeployIcons::Kind::pauseCircle
                                                 : DeployIcons::Kind::errorCircle;
    const QColor markColor = success       ? theme.scheme.primary
                             : interrupted ? theme.scheme.outline
                                           : theme.scheme.error;
    mark->setProperty("markKind", int(kind));
    ui_kit::ThemeBinding::setLabelIcon(mark, DeployIcons::icon(kind, markColor, kHistoryMarkSize),
                                       kHistoryMarkSize);
    row->addWidget(mark, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* first = new QLabel(m_firstLine);
    first->setObjectName(QStringLiteral("DeployHistoryFirstLine"));
    first->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    first->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
    column->addWidget(first);
    // Without a detail the row is left out altogether, so no empty line or spacing remains.
    if (!m_detail.isEmpty()) {
        auto* detailRow = new QHBoxLayout;
        detailRow->setContentsMargins(0, 0, 0, 0);
        detailRow->setSpacing(4);
        auto* detail = new ui_kit::ElidedTextBlock(m_detail, 2);
        detail->setObjectName(QStringLiteral("DeployHistoryDetail"));
        detail->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText,
                         failed ? theme.scheme.error : theme.scheme.onSurfaceVariant);
        detail->setPalette(palette);
        detailRow->addWidget(detail, 1);
        // This is the same condition under which detailFor returns the address, so the actions
        // stand beside the very text they act on.
        if (success && !m_entry.deployUrl.isEmpty()) {
            detailRow->addWidget(new DeployUrlIconActions(m_entry.deployUrl, opener), 0,
                                 Qt::AlignVCenter);
        }
        column->addLayout(detailRow);
    }
    // The stretch gives the spare width to the texts, while the mark keeps its own size.
    row->addLayout(column, 1);
}

QString DeployHistoryTile::firstLine() const
{
    return m_firstLine;
}

QString DeployHistoryTile::detailText() const
{
    return m_detail;
}

void DeployHistoryTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // bounds check lets the user call off a click by dragging away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap) {
        // The callback may lead to this tile being destroyed, and m_onTap with it. The local copy
        // keeps the running function alive, and no member is touched after the call.
        const auto onTap = m_onTap;
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DeployHistoryTile::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onTap) {
        // Copied for the same reason as in mouseReleaseEvent.
        const auto onTap = m_onTap;
        onTap();
        return;
    }
    // The base class ignores keys it does not use, which passes them on to the parent widget.
    QWidget::keyPressEvent(event);
}

// Child widgets paint after their parent, so the wash lies behind the mark and the texts.
void DeployHistoryTile::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_hovered && !hasFocus()) {
        return;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    QColor wash = theme.scheme.onSurface;
    // Focus wins over hover: a tile with both gets the stronger 0.10 wash, not the sum of the two.
    wash.setAlphaF(hasFocus() ? 0.10F : 0.06F);
    painter.fillRect(rect(), wash);
}

void DeployHistoryTile::enterEvent(QEnterEvent* event)
{
    // paintEvent reads this flag in the repaint that update() schedules. Focus needs no such
    // handler, as QWidget repaints itself when focus comes or goes.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DeployHistoryTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace mirt::publish
