/*
 * Shows the tag tree as a stack of three pages, one of which is picked from the controller's
 * state. Rows are not patched in place: a change of state, theme or language runs rebuild(), which
 * drops them and lets addRows() create them again. Taps flow the other way, from a row's signal to
 * the filter or the controller, and an expansion shows once the controller reports its change.
 * Controller and filter are held by reference and must outlive the widget.
 */
#include "spaces/tag_tree_widget.h"

#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/tag_tree_controller.h"
#include "spaces/tag_tree_row.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/drawer_helper.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirt::spaces {

TagTreeWidget::TagTreeWidget(platform::ProviderContainer& container,
                             std::function<void()> onNavigate, QWidget* parent)
    : QWidget(parent), m_controller(container.read(tagTreeControllerProvider)),
      m_filter(container.read(filterStateProvider)), m_container(&container),
      m_onNavigate(std::move(onNavigate))
{
    setObjectName(QStringLiteral("TagTreeWidget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ui_kit::AppProgressRing(24, 2, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("TagTreeEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(16, 16, 16, 16);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_empty);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("TagTreeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The stretch keeps a short tree at the top, and addRows() counts on it being the last item.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    // The scroll area fills what it holds; the tree shows the sidebar's surface instead.
    m_list->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    connect(&m_controller, &platform::NotifierBase::changed, this, &TagTreeWidget::rebuild);
    connect(&container.read(ui_kit::appThemeProvider), &platform::NotifierBase::changed, this,
            &TagTreeWidget::rebuild);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &TagTreeWidget::rebuild);
    rebuild();

    // After the first frame: a tree that has nothing and is not loading starts its top level.
    platform::defer(this, [this] {
        // The state is read when the deferred call runs, so a load begun in the meantime is seen.
        // A level that loaded empty looks the same here as one never loaded, so a new tree calls
        // loadRootTags() for it again.
        const TagTreeState& state = m_controller.state();
        if (!state.getRootNodes().isEmpty() || state.isLoading)
            return;
        // The pointer is passed as a parameter, not captured: a coroutine copies its parameters
        // into its frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<TagTreeController> controller) -> QCoro::Task<void> {
            try {
                if (controller)
                    co_await controller->loadRootTags();
            } catch (...) {
                // Logged by the load; the tree shows "No tags".
            }
        }(QPointer(&m_controller));
    });
}

QList<TagTreeRow*> TagTreeWidget::rows() const
{
    return m_rows;
}

bool TagTreeWidget::isShowingLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

bool TagTreeWidget::isShowingEmpty() const
{
    return m_stack->currentWidget() == m_empty;
}

void TagTreeWidget::rebuild()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_empty->setText(platform::localized("No tags", "暂无标签"));
    m_empty->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = m_empty->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_empty->setPalette(palette);

    // A row's own tap can lead here while its signal is still being emitted, so rows are deleted
    // later, not at once. Hiding them takes them out of the layout's space until then.
    for (TagTreeRow* row : std::exchange(m_rows, {})) {
        row->hide();
        row->deleteLater();
    }
    const TagTreeState& state = m_controller.state();
    const QList<TagNodeData> roots = state.getRootNodes();
    if (roots.isEmpty()) {
        m_stack->setCurrentWidget(state.isLoading ? m_loading : static_cast<QWidget*>(m_empty));
        return;
    }
    addRows(QString(), 0);
    m_stack->setCurrentWidget(m_scroll);
}

// Adds the rows depth first, children right below their parent: with a expanded to a/b and a
// sibling c, the rows are a (depth 0), a/b (1), c (0). A tag expanded but not loaded adds nothing
// below it, and expansions under a collapsed tag stay in the state unseen.
void TagTreeWidget::addRows(const QString& parentId, int depth)
{
    const TagTreeState& state = m_controller.state();
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    for (const TagNodeData& node : state.getChildren(parentId)) {
        const bool expanded = state.isExpanded(node.id);
        auto* row = new TagTreeRow(node, depth, expanded, theme, m_list);
        connect(row, &TagTreeRow::tagTapped, this, &TagTreeWidget::onTagTapped);
        connect(row, &TagTreeRow::expandTapped, this, &TagTreeWidget::onExpandTapped);
        // Before the closing stretch.
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows << row;
        if (expanded)
            addRows(node.id, depth + 1);
    }
}

void TagTreeWidget::onTagTapped(const QString& fullPath)
{
    m_filter.toggleTagFilter(fullPath);
    ui_kit::DrawerHelper::closeDrawerDelayed(this, true);
    // The callback may be empty, and calling an empty std::function throws.
    if (m_onNavigate)
        m_onNavigate();
}

void TagTreeWidget::onExpandTapped(const QString& id)
{
    // Never fails: a failed load leaves the tag collapsed.
    auto task = m_controller.toggleExpansion(id);
    // Dropping the task does not stop it: a QCoro coroutine runs on without its Task object.
    Q_UNUSED(task);
}

} // namespace mirt::spaces
