/*
 * Shows the suggestion rows and the loading row and turns mouse events into the two callbacks. New
 * content fills the model, sets which of the two parts are shown and then passes the highlight to
 * the row delegate, which holds it; the content height is added up from those same parts for the
 * code that places the panel. An event filter on the list's viewport follows presses and movement
 * to drive the pressed row and the delayed tooltip.
 */
#include "spaces/tag_input_suggestions_panel.h"

#include "platform/localized_text.h"
#include "spaces/tag_suggestion_row_delegate.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/anchored_dropdown_menu_scroll_behavior.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::spaces {

TagInputSuggestionsPanel::TagInputSuggestionsPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("TagInputSuggestionsPanel"));
    // Neither the panel nor its list takes focus, so typing can go on in the tag field while rows
    // are clicked.
    setFocusPolicy(Qt::NoFocus);
    const QMarginsF padding =
        ui_kit::AppThemeNotifier::of(this).tokens().dropdownPanelPadding;

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("TagInputSuggestionsList"));
    platform::followLanguage(m_list, [list = m_list] {
        list->setAccessibleName(platform::localized("Tag suggestions", "标签建议"));
    });
    m_list->setModel(&m_model);
    m_delegate = new TagSuggestionRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // Equal heights spare the view from measuring each row. The content height relies on them too,
    // as it multiplies one row height by the row count.
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The highlighted row is kept in the delegate, so the view's own selection would only add a
    // second mark.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events arrive only while a button is held, and the tooltip needs
    // plain hovering.
    m_list->setMouseTracking(true);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    // A scroll area receives its mouse events on the viewport, so a filter on the list itself
    // would miss them.
    m_list->viewport()->installEventFilter(this);
    ui_kit::AnchoredDropdownMenuScrollBehavior::apply(m_list, /*scrollbars=*/false);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_callbacks.onSelected)
            m_callbacks.onSelected(index.row());
    });

    m_loadingRow = new QWidget;
    auto* loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->setContentsMargins(0, kLoadingPaddingV, 0, kLoadingPaddingV);
    m_spinner = new ui_kit::AppProgressRing(kSpinnerSize, kSpinnerStroke);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_loadingRow->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(std::lround(padding.left())), int(std::lround(padding.top())),
                               int(std::lround(padding.right())),
                               int(std::lround(padding.bottom())));
    column->setSpacing(0);
    // The stretch goes to the list, so when the panel is lower than its content the list gives way
    // and scrolls while the spinner row keeps its height.
    column->addWidget(m_list, 1);
    column->addWidget(m_loadingRow);

    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] { showPathTooltip(); });
}

void TagInputSuggestionsPanel::setContent(const std::vector<TagInputSuggestion>& suggestions,
                                          int highlighted, bool loading)
{
    m_model.setSuggestions(suggestions);
    m_list->setVisible(!suggestions.empty());
    m_loadingRow->setVisible(loading);
    // Comes after the model is filled, because the row is checked against the new row count before
    // scrolling to it.
    setHighlighted(highlighted);
}

void TagInputSuggestionsPanel::setHighlighted(int row)
{
    m_delegate->setHighlighted(row);
    if (row >= 0 && row < m_model.rowCount())
        m_list->scrollTo(m_model.index(row), QAbstractItemView::EnsureVisible);
    // The highlight is not model data, so no model signal asks the view to repaint.
    m_list->viewport()->update();
}

int TagInputSuggestionsPanel::highlighted() const
{
    return m_delegate->highlighted();
}

bool TagInputSuggestionsPanel::showsLoading() const
{
    // Asks for the row's own hidden flag, because the panel is measured while its chrome is still
    // hidden; isVisible would be false then and the spinner's height would be left out.
    return !m_loadingRow->isHidden();
}

int TagInputSuggestionsPanel::contentHeight() const
{
    const int rows = m_model.rowCount();
    if (rows == 0 && !showsLoading())
        return 0;
    const QMargins margins = layout()->contentsMargins();
    int height = margins.top() + margins.bottom();
    height += rows * TagSuggestionRowDelegate::rowHeight(this);
    // With no suggestions yet, the loading row alone gives 16 + 2 * 10 = 36 plus the margins.
    if (showsLoading())
        height += kSpinnerSize + 2 * kLoadingPaddingV;
    return height;
}

void TagInputSuggestionsPanel::showPathTooltip()
{
    // The list can be refilled with fewer rows while the timer runs, so the row is checked again.
    if (m_tooltipRow < 0 || m_tooltipRow >= m_model.rowCount())
        return;
    QToolTip::showText(m_tooltipPosition,
                       m_model.data(m_model.index(m_tooltipRow), Qt::DisplayRole).toString(),
                       m_list->viewport());
}

bool TagInputSuggestionsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Sent for a press anywhere in the viewport, even below the last row, where the index is
        // invalid and no row is marked as pressed.
        if (m_callbacks.onPointerInteract)
            m_callbacks.onPointerInteract();
        const QModelIndex index =
            m_list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        m_delegate->setPressedRow(index.isValid() ? index.row() : -1);
        m_list->viewport()->update();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_delegate->setPressedRow(-1);
        m_list->viewport()->update();
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        int row = -1;
        if (index.isValid()) {
            // Only a path the row cuts short needs the tooltip.
            const QFont font =
                ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::bodyMedium);
            const double needed = QFontMetricsF(font).horizontalAdvance(
                m_model.data(index, Qt::DisplayRole).toString());
            // A path that needs 210 in a title width of 180 arms the tooltip; one that fits leaves
            // the row at -1, as if no row were under the pointer.
            if (needed > TagSuggestionRowDelegate::titleWidth(this, m_list->viewport()->width()))
                row = index.row();
        }
        // Updated on each move, so the tooltip appears where the pointer came to rest and not
        // where it entered the row.
        m_tooltipPosition = mouse->globalPosition().toPoint();
        // Moves within one row do not restart the delay. Reaching another cut row hides the old
        // tooltip and starts the full delay again, since starting a running timer restarts it.
        if (row != m_tooltipRow) {
            m_tooltipRow = row;
            QToolTip::hideText();
            if (row >= 0)
                m_tooltipTimer.start();
            else
                m_tooltipTimer.stop();
        }
        break;
    }
    case QEvent::Leave:
        // Forgetting the row lets the delay start afresh when the pointer comes back to the same
        // one.
        m_tooltipRow = -1;
        m_tooltipTimer.stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        // The platform's own tooltip would come later and for every row.
        return true;
    default:
        break;
    }
    // The other events pass on unconsumed, so the list still does its own clicking and scrolling.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::spaces
