/*
 * Shows directories and tags in one filterable list and applies the chosen row to the note filter.
 * Changes of the space list, the filter and the tag section all end in rebuild(), which refills
 * the model, corrects the focus and picks the visible page. Keys and pointer moves go to m_focus,
 * and applyFocus() carries its index to the model and scrolls if m_gate holds a request.
 * Directories come first in the focus index and tags follow. Choosing a row changes the filter and
 * then calls close(), which reports to the owner once.
 */
#include "spaces/space_selector_content.h"

#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "spaces/space_selector_actions.h"
#include "spaces/space_selector_row_delegate.h"
#include "spaces/tag_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay_picker_list_container.h"
#include "ui_kit/picker_filter_bar.h"
#include "ui_kit/picker_key_map.h"
#include "ui_kit/picker_search_query_history.h"
#include "ui_kit/scroll_selected_into_view.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcSelectorContent, "mirt.spaces.SpaceSelectorContent")

namespace mirt::spaces {

namespace {

constexpr int kSelectorSpinnerSize = 24;
// Repaints the list about 20 times a second while the tags load.
constexpr int kLoadingTickMs = 50;
constexpr int kCancelTagIconSize = 18;

// The page starts without a parent and belongs to the stack once added there. The grid makes the
// child a child of the page, which rebuild() relies on to find the message's page.
QWidget* centred(QWidget* child)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(child, 0, 0, Qt::AlignCenter);
    return page;
}

// The filter's space id as it holds it: all notes may be none or "all", the inbox "" or
// "inbox"; each spelling has its own catalogue entry.
bool showsTrash(const FilterState& filter)
{
    return filter.type() == FilterType::trash;
}

} // namespace

// The space list is watched and not just read, because its provider releases it when nobody
// watches. The callback given to m_tags leads to rebuild(), which uses the widgets made below, so
// the tag section is opened only after they exist.
SpaceSelectorContent::SpaceSelectorContent(platform::ProviderContainer& container, Options options,
                                           QWidget* parent)
    : QWidget(parent), m_container(container), m_options(std::move(options)),
      m_spaceList(container.watch(spaceListNotifierProvider)),
      m_filter(container.read(filterStateProvider)), m_focus(m_options.profile),
      m_tags([this] { onTagSectionChanged(); })
{
    setObjectName(QStringLiteral("SpaceSelectorContent"));
    setFocusPolicy(Qt::StrongFocus);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);

    m_cancelTag = new QToolButton;
    m_cancelTag->setObjectName(QStringLiteral("SpaceSelectorCancelTag"));
    m_cancelTag->setAutoRaise(true);
    // Neither this button nor the list takes the focus on a click, so typing goes on in the filter
    // field.
    m_cancelTag->setFocusPolicy(Qt::NoFocus);
    m_cancelTag->setCursor(Qt::PointingHandCursor);
    m_cancelTag->setIcon(TagIcons::icon(true, theme.scheme.onSurfaceVariant, kCancelTagIconSize));
    m_cancelTag->setIconSize(QSize(kCancelTagIconSize, kCancelTagIconSize));
    m_cancelTag->setToolTip(platform::localized("Cancel tag selection", "取消选中标签"));
    // No hover or press tint: the icon alone is the button.
    m_cancelTag->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; padding: 4px; }"));
    connect(m_cancelTag, &QToolButton::clicked, this, [this] { cancelTagFilter(); });

    ui_kit::PickerFilterBar::Options bar;
    bar.hintText = platform::localized("Filter directories or tags…", "过滤目录或标签…");
    bar.showCloseButton = m_options.showCloseButton;
    bar.onClose = [this] { close(ui_kit::DesktopOverlayFocusRestoreReason::barrierDismiss); };
    bar.onSubmitted = [this] { activateFocused(); };
    bar.trailing = m_cancelTag;
    auto* filterBar = new ui_kit::PickerFilterBar(std::move(bar));
    m_bar = filterBar;
    m_field = filterBar->field();
    // Lets handleKey() see navigation keys before the line edit uses them to move its caret.
    m_field->installEventFilter(this);

    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("SpaceSelectorDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    divider->setPalette(dividerPalette);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("SpaceSelectorList"));
    platform::followLanguage(m_list, [list = m_list] {
        list->setAccessibleName(platform::localized("Spaces", "空间"));
    });
    m_list->setModel(&m_model);
    m_delegate = new SpaceSelectorRowDelegate(m_list, [this] { m_tags.retryLoad(); });
    m_list->setItemDelegate(m_delegate);
    // The view may measure one row and use its size for the rest, so the delegate must give every
    // row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The highlighted row is the model's focused index, set in applyFocus(), and not a selection
    // of the view.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events arrive only while a button is held, and those are the ones
    // onViewportMouseMove() ignores.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setContentsMargins(0, 4, 0, 6);
    // Mouse events of a list view are delivered to its viewport and key events to the view itself,
    // so the filter is installed on both.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A row without a focus index gives a negative number, and a click on it does nothing.
        const int focusIndex = m_model.focusIndexOfRow(index.row());
        if (focusIndex >= 0)
            activateAt(focusIndex);
    });
    m_listPage = new ui_kit::DesktopOverlayPickerListContainer(
        &m_focus, m_list, [this] { return m_model.selectableCount(); },
        [this] { applyFocus(); });

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("SpaceSelectorMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_spinnerPage = centred(new ui_kit::AppProgressRing(kSelectorSpinnerSize, 3));

    m_stack = new QStackedWidget;
    m_stack->addWidget(m_spinnerPage);
    m_stack->addWidget(centred(m_message));
    m_stack->addWidget(m_listPage);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(divider);
    column->addWidget(m_stack, 1);

    // A recalled query is written with setText, which emits textChanged, so it filters the list
    // just as typing does.
    m_history = std::make_unique<ui_kit::PickerFilterSearchHistoryHandle>(
        container.read(ui_kit::pickerSearchQueryHistoryProvider(
            ui_kit::PickerSearchHistoryScope::spaceSelector)),
        [this] { return m_field->text(); },
        [this](const QString& text) {
            m_field->setText(text);
            m_field->setCursorPosition(int(text.size()));
        });
    connect(m_field, &QLineEdit::textChanged, this, [this] { onFilterChanged(); });
    connect(m_spaceList.get(), &platform::NotifierBase::changed, this, [this] { rebuild(); });
    connect(&m_filter, &platform::NotifierBase::changed, this, [this] { rebuild(); });

    m_loadingTick.setInterval(kLoadingTickMs);
    connect(&m_loadingTick, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));

    // Fills the list before the first show with what the notifiers already hold; the tags are
    // asked for later.
    rebuild();
    // After the first frame: the keyboard profile types at once, the touch one waits for a tap.
    platform::defer(this, [this] {
        if (isDesktop())
            m_field->setFocus(Qt::OtherFocusReason);
        (void)startTagLoading();
    });
}

SpaceSelectorContent::~SpaceSelectorContent()
{
    // The history reads the text through m_field, so this comes first, while the field still
    // exists. The child widgets are destroyed only after this class's members, hence the
    // disconnect, and detach() lets go of the tag section, whose callback points at this object.
    m_history->commitIfNonEmpty();
    disconnect(m_field, nullptr, this, nullptr);
    m_tags.detach();
}

bool SpaceSelectorContent::isDesktop() const
{
    return m_options.profile == ui_kit::PickerInteractionProfile::desktopOverlay;
}

QLineEdit* SpaceSelectorContent::filterField() const
{
    return m_field;
}

QToolButton* SpaceSelectorContent::closeButton() const
{
    // The cast holds because the constructor puts nothing but a PickerFilterBar into m_bar.
    return static_cast<ui_kit::PickerFilterBar*>(m_bar)->closeButton();
}

QString SpaceSelectorContent::bodyMessage() const
{
    // The label keeps its last text when the body moves on to the list or the spinner, so the text
    // counts only in the two message states.
    return m_body == Body::failed || m_body == Body::noMatches ? m_message->text() : QString();
}

QCoro::Task<void> SpaceSelectorContent::startTagLoading()
{
    // A copy in the coroutine's frame: the filter may change during the wait without touching the
    // arguments passed below.
    const FilterState filter = m_filter.state();
    // The old value is kept with "or" because rebuild() may have asked for the tag focus already.
    m_focusSelectedTagWhenLoaded =
        m_focusSelectedTagWhenLoaded || (isDesktop() && filter.tagFullPath.has_value());
    try {
        // Nothing of this widget is touched after the await: it may be gone by then.
        co_await m_tags.open(filter.spaceId, filter.tagFullPath, showsTrash(filter));
    } catch (...) {
        // The section shows its own error row with Retry.
        qCDebug(lcSelectorContent).noquote()
            << "Loading the tag catalogue failed:"
            << platform::Logging::describe(std::current_exception());
    }
}

// Built anew from the current language, space list and field text on each call. rebuild() and
// alignFocusToSelectedTag() both take the directory count from here, so the offset of the tags is
// worked out the same way in both.
std::vector<SpaceSelectorDirectoryRow> SpaceSelectorContent::filteredDirectories() const
{
    const SpaceListValue& value = m_spaceList->state();
    return filterSpaceSelectorDirectoryRows(
        buildSpaceSelectorDirectoryRows(platform::ActiveLocalization::instance().kind(),
                                        value.valueOrNull()),
        m_field->text());
}

void SpaceSelectorContent::rebuild()
{
    const SpaceListValue& value = m_spaceList->state();
    const FilterState filter = m_filter.state();
    std::vector<SpaceSelectorDirectoryRow> directories = filteredDirectories();
    // Counted before the rows are moved into the model, which leaves the vector without a
    // dependable size.
    const int directoryCount = int(directories.size());
    m_model.setContent(std::move(directories), filter, m_tags.visibleRows());
    m_cancelTag->setVisible(filter.tagFullPath.has_value());

    const bool failed = value.hasError();
    // Only a load with nothing to show counts as loading. A silent reload that still holds the
    // previous value keeps the list in place.
    const bool loading = !failed && value.isLoading() && !value.hasValue();
    const int total = m_model.selectableCount();
    // The first focus waits for the spaces: a user space's row is not there before.
    if (isDesktop() && !m_initialFocusDone && !loading && m_field->text().isEmpty() &&
        total > 0) {
        // Set once, so later rebuilds do not pull the focus back from where the user has moved it.
        m_initialFocusDone = true;
        const std::optional<int> tagIndex =
            m_tags.globalFocusIndexForSelectedTag(directoryCount, filter.tagFullPath);
        m_focus.alignInitialFocus(tagIndex.value_or(m_model.initialSelectedIndex()), total);
        m_gate.setPending();
        // The selected tag is not in the list yet. The focus rests on the initial directory row
        // for now, and onTagSectionChanged() moves it when the tag appears.
        if (filter.tagFullPath && !tagIndex)
            m_focusSelectedTagWhenLoaded = true;
    }
    // The new content may have fewer rows than the old one, so the index is brought back into
    // range before applyFocus() hands it to the model.
    m_focus.clampToLength(total);

    const Body before = m_body;
    m_body = SpaceSelectorListModel::bodyFor(loading, failed, m_model.rowCount());
    // rebuild() runs again on each change, so the warning is written only on the step into the
    // failed state.
    if (m_body == Body::failed && before != Body::failed)
        qCWarning(lcSelectorContent).noquote() << "Loading the space list failed:" << value.error();
    switch (m_body) {
    case Body::spinner:
        m_stack->setCurrentWidget(m_spinnerPage);
        break;
    case Body::failed:
    case Body::noMatches: {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        m_message->setText(m_body == Body::failed ? SpaceSelectorListModel::failedText()
                                                  : SpaceSelectorListModel::noMatchesText());
        m_message->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
        QPalette palette = m_message->palette();
        palette.setColor(QPalette::WindowText, m_body == Body::failed
                                                   ? theme.scheme.error
                                                   : theme.scheme.onSurfaceVariant);
        m_message->setPalette(palette);
        // The parent is the page that centred() made around the label; the stack knows that page
        // and not the label.
        m_stack->setCurrentWidget(m_message->parentWidget());
        break;
    }
    case Body::list:
        m_stack->setCurrentWidget(m_listPage);
        break;
    }
    if (m_tags.isLoading())
        m_loadingTick.start();
    else
        m_loadingTick.stop();
    applyFocus();
}

void SpaceSelectorContent::applyFocus()
{
    m_model.setFocusedIndex(m_focus.focusedIndex().value_or(-1));
    // consume() stands first so that it is called on every pass, even when the pointer leads. A
    // row focused by the pointer is not scrolled to, which would move the list under it.
    if (!m_gate.consume() || m_focus.modality() != ui_kit::PickerInputModality::keyboard)
        return;
    const int row = m_model.rowOfFocusIndex(m_focus.focusedIndex().value_or(-1));
    if (row >= 0)
        m_list->scrollTo(m_model.index(row), QAbstractItemView::EnsureVisible);
}

void SpaceSelectorContent::onFilterChanged()
{
    m_history->onTextEditedByUser();
    // The section's change callback rebuilds the list.
    m_tags.setFilterQuery(m_field->text());
    // By now the list has been rebuilt for the new query, so the count is that of the filtered
    // rows.
    if (m_focus.onFilterChanged(m_model.selectableCount(), isDesktop()))
        m_gate.setPending();
    applyFocus();
}

void SpaceSelectorContent::onTagSectionChanged()
{
    // The model must hold the new rows first, since aligning the focus reads its selectable count.
    rebuild();
    if (m_focusSelectedTagWhenLoaded)
        alignFocusToSelectedTag();
}

void SpaceSelectorContent::alignFocusToSelectedTag()
{
    const int directoryCount = int(filteredDirectories().size());
    const std::optional<int> index =
        m_tags.globalFocusIndexForSelectedTag(directoryCount, m_filter.state().tagFullPath);
    // The flag stays set when the tag is not found, so the next change of the section tries again.
    if (!index)
        return;
    m_focus.alignInitialFocus(*index, m_model.selectableCount());
    m_gate.setPending();
    m_focusSelectedTagWhenLoaded = false;
    applyFocus();
}

// True means the key is used up, even if the focus could not move, for instance in an empty list.
// Only a key without a picker action returns false and goes on to the field as ordinary input.
bool SpaceSelectorContent::handleKey(QKeyEvent* event)
{
    const int total = m_model.selectableCount();
    bool moved = false;
    switch (ui_kit::PickerKeyMap::actionFor(*event)) {
    case ui_kit::PickerKeyAction::none:
        return false;
    case ui_kit::PickerKeyAction::moveDown:
        moved = m_focus.onKeyboardNavigateDelta(1, total);
        break;
    case ui_kit::PickerKeyAction::moveUp:
        moved = m_focus.onKeyboardNavigateDelta(-1, total);
        break;
    case ui_kit::PickerKeyAction::toStart:
        moved = m_focus.onKeyboardNavigateToStart(total);
        // The jump does not depend on moved: the list may be scrolled away while the focus is
        // already on the first row.
        ui_kit::jumpListScrollToBoundary(m_list, true);
        break;
    case ui_kit::PickerKeyAction::toEnd:
        moved = m_focus.onKeyboardNavigateToEnd(total);
        ui_kit::jumpListScrollToBoundary(m_list, false);
        break;
    case ui_kit::PickerKeyAction::historyOlder:
        m_history->navigateHistory(true);
        return true;
    case ui_kit::PickerKeyAction::historyNewer:
        m_history->navigateHistory(false);
        return true;
    case ui_kit::PickerKeyAction::take:
        activateFocused();
        return true;
    case ui_kit::PickerKeyAction::close:
        close(ui_kit::DesktopOverlayFocusRestoreReason::escape);
        return true;
    }
    if (moved) {
        m_gate.setPending();
        applyFocus();
    }
    return true;
}

void SpaceSelectorContent::activateFocused()
{
    const std::optional<int> focused = m_focus.focusedIndex();
    // Nothing happens without a focus or when the index lies past the current rows. Both Enter in
    // the filter bar and the take key arrive here; if one press triggers both, m_closed stops the
    // second in activateAt() once the first has closed the selector.
    if (!focused || *focused >= m_model.selectableCount())
        return;
    activateAt(*focused);
}

void SpaceSelectorContent::activateAt(int focusIndex)
{
    if (focusIndex < 0 || m_closed)
        return;
    m_history->commitIfNonEmpty();
    // With 5 directory rows, indexes 0 to 4 are directories and 5 and above are looked up as tags.
    // activateTagRow() closes the selector itself, hence the return without close().
    if (focusIndex >= m_model.directoryCount()) {
        if (const TagSelectorVisibleRow* row = m_model.tagAt(focusIndex))
            activateTagRow(*row);
        return;
    }
    const SpaceSelectorDirectoryRow* directory = m_model.directoryAt(focusIndex);
    if (directory == nullptr)
        return;
    // Copied before the filter changes: the change signal runs rebuild(), which replaces the
    // model's rows, and the log line below still needs the label.
    const QString label = directory->label;
    try {
        SpaceSelectorActions::activateDirectory(m_filter, *directory);
    } catch (...) {
        qCWarning(lcSelectorContent).noquote()
            << QStringLiteral("目录选择器激活失败: ") + label
            << platform::Logging::describe(std::current_exception());
        return;
    }
    // Also reached when the chosen directory was already shown, since activateDirectory() reports
    // no result.
    close(ui_kit::DesktopOverlayFocusRestoreReason::activate);
}

void SpaceSelectorContent::activateTagRow(const TagSelectorVisibleRow& row)
{
    if (!row.isSelectable())
        return;
    // A copy for the same reason as the directory label: the row belongs to the model, and the
    // toggle can replace the model's content.
    const QString path = row.item().fullPath;
    try {
        SpaceSelectorActions::activateTag(m_filter, path);
    } catch (...) {
        qCWarning(lcSelectorContent).noquote()
            << QStringLiteral("目录选择器激活标签失败: ") + path
            << platform::Logging::describe(std::current_exception());
        return;
    }
    close(ui_kit::DesktopOverlayFocusRestoreReason::activate);
}

void SpaceSelectorContent::cancelTagFilter()
{
    try {
        // Removing the tag comes first. If it throws, the selector stays open and the query is not
        // added to the history by this call.
        m_filter.removeTagFilter();
    } catch (...) {
        qCWarning(lcSelectorContent).noquote()
            << "Clearing the tag filter failed:"
            << platform::Logging::describe(std::current_exception());
        return;
    }
    m_history->commitIfNonEmpty();
    close(ui_kit::DesktopOverlayFocusRestoreReason::activate);
}

void SpaceSelectorContent::close(ui_kit::DesktopOverlayFocusRestoreReason reason)
{
    if (m_closed)
        return;
    // Set before the callback, so a close() made from inside it returns at once and the owner
    // hears only the first reason. Nothing here clears the flag, and no member is used after the
    // callback.
    m_closed = true;
    if (m_options.onClose)
        m_options.onClose(reason);
}

void SpaceSelectorContent::onViewportMouseMove(QMouseEvent* event)
{
    // Hover moves the focus only in the desktop profile and only with no button held, so a drag
    // leaves it alone.
    if (!isDesktop() || event->buttons() != Qt::NoButton)
        return;
    const QModelIndex index = m_list->indexAt(event->position().toPoint());
    const int focusIndex = index.isValid() ? m_model.focusIndexOfRow(index.row()) : -1;
    // Called for every move, also between rows, and kept apart from the row test so that neither
    // call is skipped. The global position does not change when the list scrolls under a resting
    // pointer.
    const bool moved = m_focus.onPointerMove(event->globalPosition());
    const bool entered =
        focusIndex >= 0 && m_focus.onPointerEnterRow(focusIndex, m_model.selectableCount());
    if (moved || entered)
        applyFocus();
}

bool SpaceSelectorContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_field || watched == m_list)) {
        if (handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove)
        onViewportMouseMove(static_cast<QMouseEvent*>(event));
    // Mouse moves are only observed and still reach the viewport, as do keys that handleKey()
    // turned down.
    return QWidget::eventFilter(watched, event);
}

void SpaceSelectorContent::keyPressEvent(QKeyEvent* event)
{
    // Serves keys that arrive while this widget itself has the focus, or that a child passed up
    // unhandled.
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mirt::spaces
