/*
 * Shows the publish sites as rows and leads clicks on them back into the list notifier. Changes in
 * the site list, the space list or the deploy registry each run rebuild, which discards the rows
 * and makes new ones from the current states. The view itself remembers only which site's menu is
 * open. A tap goes to previewSite; a request for actions goes to showSiteActions, which leads on
 * to the edit flow or to deleteSite. Both coroutines hold a QPointer, because the view may be
 * destroyed while they wait.
 */
#include "publish/sites/publish_site_list_view.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "publish/sites/publish_site_edit_flow.h"
#include "publish/sites/publish_site_form_dialog.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/sites/publish_site_list_tile.h"
#include "publish/sites/publish_site_space_mapping.h"
#include "spaces/space_list_notifier.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcSiteListView, "mirt.publish.site_list_view")

namespace mirt::publish {

namespace {
// These values are page indexes of m_body, so their order must match the order in which the
// constructor adds the pages: spinner 0, hint 1, rows 2.
enum SiteListBodyPage { kSiteListSpinnerPage, kSiteListEmptyPage, kSiteListRowsPage };
}

// The container is kept by reference and must outlive the view. The widgets are built before the
// signals are connected, because rebuild uses the error label, the page stack and the row layout
// without testing them for null.
PublishSiteListView::PublishSiteListView(platform::ProviderContainer& container, bool wide,
                                         Services services, QWidget* parent)
    : QWidget(parent), m_container(container), m_wide(wide), m_services(std::move(services))
{
    setObjectName(QStringLiteral("PublishSiteListView"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_wide) {
        const ui_kit::DesktopCompactContext compact(theme, 1200);
        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("PublishSiteListHeader"));
        header->setFixedHeight(qRound(compact.workspaceToolbarHeight()));
        // A plain child widget does not paint its palette's window colour unless this is on.
        header->setAutoFillBackground(true);
        QPalette palette = header->palette();
        palette.setColor(QPalette::Window, theme.scheme.surfaceContainerHigh);
        header->setPalette(palette);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(qRound(compact.workspaceToolbarLeadingInset()), 0,
                                qRound(compact.workspaceToolbarTrailingInset()), 0);
        auto* title = new QLabel(header);
        platform::followLanguage(title, [title] {
            title->setText(platform::localized("Publish sites", "发布站点"));
        });
        QFont titleFont = theme.font(ui_kit::AppTextRole::titleMedium);
        titleFont.setWeight(QFont::Medium);
        title->setFont(titleFont);
        row->addWidget(title, 1);
        auto* add = new QToolButton(header);
        add->setObjectName(QStringLiteral("PublishSiteCreateButton"));
        add->setAutoRaise(true);
        platform::followLanguage(add, [add] {
            add->setToolTip(platform::localized("New publish site", "新建发布站点"));
            add->setAccessibleName(add->toolTip());
        });
        add->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::add, theme.scheme.onSurfaceVariant, 20));
        connect(add, &QToolButton::clicked, this, [this] {
            if (m_services.createSite)
                m_services.createSite(this);
            else
                (void)openPublishSiteCreateFlow(this);
        });
        row->addWidget(add);
        column->addWidget(header);
    }

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("PublishSiteListError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(16, 8, 16, 8);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, theme.scheme.error);
    m_error->setPalette(errorPalette);
    m_error->hide();
    // The error sits above the page stack rather than in a page of its own, so a failure can be
    // read while the rows stay visible.
    column->addWidget(m_error);

    m_body = new QStackedWidget(this);
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ui_kit::AppProgressRing(28, 3), 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);
    m_empty = new QLabel;
    platform::followLanguage(m_empty, [empty = m_empty] {
        empty->setText(platform::localized("No publish sites yet. Tap + to create one.",
                                           "暂无发布站点，点击 + 创建"));
    });
    m_empty->setObjectName(QStringLiteral("PublishSiteListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_empty);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays the last item, as rebuild inserts the rows in front of it; it keeps a
    // short list at the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rows);
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    // A row combines all three sources: the site itself, the label of its space and the mark of a
    // running deploy. Passing this as context ends the connections with the view.
    connect(&container.read(publishSiteListProvider), &platform::NotifierBase::changed, this,
            &PublishSiteListView::rebuild);
    connect(&container.read(spaces::spaceListNotifierProvider), &platform::NotifierBase::changed,
            this, &PublishSiteListView::rebuild);
    connect(&container.read(publishDeployRegistryProvider), &platform::NotifierBase::changed, this,
            &PublishSiteListView::rebuild);
    // The signals report later changes only, so the states as they are now have to be drawn once
    // by hand.
    rebuild();
}

void PublishSiteListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the view appears again; the flag limits the check for a
    // first load to one per view.
    if (m_firstShown)
        return;
    m_firstShown = true;
    // After the first frame: load once when nothing was loaded yet.
    QPointer<PublishSiteListView> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        auto& list = guard->m_container.read(publishSiteListProvider);
        // The state is read when the timer runs, so a load begun in the meantime is not started
        // twice. An empty list counts as not loaded: while there are no sites, each new view asks
        // again.
        if (list.state().items.isEmpty() && !list.state().isLoading)
            (void)list.refresh();
    });
}

std::optional<int32_t> PublishSiteListView::highlightedSiteId() const
{
    const PublishSiteListState& state = m_container.read(publishSiteListProvider).state();
    // While a preview loads or has failed, the site it was meant for is marked, otherwise the
    // active one. With site 3 active and 5 selected, row 5 is marked during loading, and row 3 if
    // loading ends without an error and 3 is still active.
    if (state.selectedSiteId && (state.isPreviewLoading || state.previewError))
        return state.selectedSiteId;
    return state.activeSiteId;
}

QString PublishSiteListView::spaceLabel(const QString& spaceId) const
{
    const QString inbox = platform::localized("Inbox", "收件箱");
    const auto& spaces = m_container.read(spaces::spaceListNotifierProvider).state();
    const auto* loaded = spaces.valueOrNull();
    // A present value is not enough: while the space list loads or has an error, the label is made
    // from the id without it.
    if (loaded != nullptr && !spaces.isLoading() && !spaces.hasError())
        return PublishSiteSpaceMapping::displayLabelForSpaceId(inbox, spaceId, *loaded);
    return PublishSiteSpaceMapping::labelWithoutList(inbox, spaceId);
}

// Goes through the layout and not the children of m_rows, since discarded tiles remain children
// until they are deleted. The trailing stretch has no widget, so the cast yields null and skips
// it.
QList<PublishSiteListTile*> PublishSiteListView::tiles() const
{
    QList<PublishSiteListTile*> result;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* tile = qobject_cast<PublishSiteListTile*>(m_rowsLayout->itemAt(i)->widget()))
            result << tile;
    }
    return result;
}

void PublishSiteListView::rebuild()
{
    const PublishSiteListState& state = m_container.read(publishSiteListProvider).state();
    m_error->setVisible(state.errorMessage.has_value());
    m_error->setText(state.errorMessage.value_or(QString()));
    // The spinner appears only when there is nothing to show; a reload with items present leaves
    // the rows in place.
    if (state.items.isEmpty())
        m_body->setCurrentIndex(state.isLoading ? kSiteListSpinnerPage : kSiteListEmptyPage);
    else
        m_body->setCurrentIndex(kSiteListRowsPage);

    // Rebuild can run inside a signal of one of these tiles, as when a long press reaches
    // showSiteActions, so deleting them at once would destroy the sender during its own call. They
    // are hidden because they stay in m_rows until the event loop deletes them. The loop walks a
    // separate list, so taking items out of the layout does not disturb it.
    for (PublishSiteListTile* tile : tiles()) {
        m_rowsLayout->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    const auto highlighted = highlightedSiteId();
    const QSet<int32_t> deploying =
        m_container.read(publishDeployRegistryProvider).state().runningSiteIds();
    int index = 0;
    for (const auto& site : state.items) {
        PublishSiteListTileModel model;
        model.site = site;
        model.spaceLabel = spaceLabel(site.spaceId);
        model.wide = m_wide;
        // An empty optional is unequal to any id, so no row is marked when nothing is highlighted;
        // the menu check works the same way.
        model.selected = highlighted == site.id;
        model.menuOpen = m_menuOpenSiteId == site.id;
        model.deployRunning = deploying.contains(site.id);
        auto* tile = new PublishSiteListTile(std::move(model), m_rows);
        // The slots run long after this loop, so they capture copies of the id and the site, not
        // references into the list.
        const int32_t siteId = site.id;
        connect(tile, &PublishSiteListTile::tapped, this, [this, siteId] { previewSite(siteId); });
        connect(tile, &PublishSiteListTile::actionsRequested, this,
                [this, site](std::optional<QPoint> position) {
                    (void)showSiteActions(site, position);
                });
        m_rowsLayout->insertWidget(index++, tile);
    }
}

// The task of startPreview is dropped: a QCoro task starts at once and runs on without its handle.
// It returns no value, so the view learns the outcome through the notifier's state.
void PublishSiteListView::previewSite(int32_t siteId)
{
    auto& list = m_container.read(publishSiteListProvider);
    if (!m_wide)
        list.beginNarrowPreviewSurface(siteId);
    (void)list.startPreview(siteId);
}

// The site is taken by value because a coroutine keeps its parameters across suspensions, while a
// reference could outlive the slot that passed it. A rebuild during the wait therefore does not
// affect it.
QCoro::Task<void> PublishSiteListView::showSiteActions(core_bridge::PublishSiteListItem site,
                                                       std::optional<QPoint> globalPos)
{
    QPointer<PublishSiteListView> guard(this);
    m_menuOpenSiteId = site.id;
    // Tints the row before the menu opens. This replaces the tile that sent the request, so
    // nothing after this point may rely on it.
    rebuild();
    std::optional<PublishSiteListAction> action;
    // A wide window needs a position for its menu, and the dereference below relies on this check.
    // The mark is taken back before leaving, or the row would stay tinted.
    if (m_wide && !globalPos) {
        qCWarning(lcSiteListView).noquote()
            << QStringLiteral("宽屏发布站点操作菜单缺少锚点 siteId=%1").arg(site.id);
        m_menuOpenSiteId.reset();
        rebuild();
        co_return;
    }
    try {
        if (m_wide)
            action = co_await PublishSiteListActions::showContextMenu(this, *globalPos);
        else
            action = co_await PublishSiteListActions::showActionsSheet(this, m_container, site);
    } catch (...) {
        platform::Logging::logFailure(
            lcSiteListView(), QStringLiteral("打开发布站点操作菜单失败 siteId=%1").arg(site.id),
            std::current_exception());
        // A failure to open ends like a menu closed without a choice: the mark is still cleared
        // below and no action runs.
        action.reset();
    }
    if (!guard)
        co_return;
    // Cleared before the choice is looked at, so that closing the menu, editing and deleting all
    // leave the row unmarked.
    m_menuOpenSiteId.reset();
    rebuild();
    if (!action)
        co_return;
    if (*action == PublishSiteListAction::edit) {
        if (m_services.editSite)
            co_await m_services.editSite(this, site);
        else
            co_await openPublishSiteEditFlow(this, m_container, site);
        co_return;
    }
    // After the sheet or menu has gone.
    QTimer::singleShot(0, this, [guard, site] {
        if (guard)
            (void)guard->deleteSite(site);
    });
}

QCoro::Task<void> PublishSiteListView::deleteSite(core_bridge::PublishSiteListItem site)
{
    QPointer<PublishSiteListView> guard(this);
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, platform::localized("Delete publish site?", "删除发布站点？"),
        platform::localized(QStringLiteral("Delete \"%1\"? This cannot be undone."),
                            QStringLiteral("确定删除「%1」？此操作不可撤销。"))
            .arg(site.title),
        {{QStringLiteral("no"), platform::localized("Cancel", "取消")},
         {QStringLiteral("yes"), platform::localized("Delete", "删除"),
          ui_kit::AppAlertActionStyle::filled}});
    // Only the key "yes" goes on; "no" or any other answer leaves the site alone. The view is
    // tested first because the container is reached through it.
    if (!guard || answer != QLatin1String("yes"))
        co_return;
    const bool deleted = co_await m_container.read(publishSiteListProvider).deleteSite(site.id);
    // The view may have gone while the deletion ran, so it is tested again before the toast is
    // attached to it. A result of false shows no toast.
    if (deleted && guard)
        ui_kit::showToast(guard, platform::localized("Publish site deleted", "已删除发布站点"),
                          ui_kit::ToastKind::success);
}

} // namespace mirt::publish
