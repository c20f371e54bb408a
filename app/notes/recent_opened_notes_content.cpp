/*
 * Builds the filter bar and the list under it, and keeps the rows in step with the notes, the
 * filter text and the keyboard focus. Changes of the notes or the field end in rebuild, which
 * filters anew and replaces every row, while a mere move of the focus goes through
 * refreshRowStates, which restyles the rows in place. Rows, row scrollers and filtered notes share
 * one index, so they must change together. Keys arrive from the field's event filter or from the
 * widget itself and meet in handleKey; a tap, a submit or the take key ends in activateAt.
 */
#include "notes/recent_opened_notes_content.h"

#include "notes/recent_opened_notes_filter.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_picker_list_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay_picker_list_container.h"
#include "ui_kit/desktop_overlay_picker_row.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/picker_filter_bar.h"
#include "ui_kit/picker_key_map.h"
#include "ui_kit/scroll_selected_into_view.h"
#include "ui_kit/theme_binding.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::notes {

namespace {

// The row's note icon, in the colour of a row that is the current note or holds the keyboard.
void setRowIcon(QLabel* icon, const ui_kit::AppColorScheme& scheme, bool highlighted, int size)
{
    ui_kit::ThemeBinding::setLabelIcon(
        icon,
        ui_kit::AppIcons::icon(ui_kit::AppIcon::note,
                               ui_kit::AppPickerListItem::leadingIconColor(scheme, highlighted),
                               size),
        size);
}

} // namespace

using platform::localized;
using ui_kit::DesktopOverlayFocusRestoreReason;
using ui_kit::PickerInteractionProfile;

// The focus controller reads the profile from m_options because the parameter has been moved from
// by then. This relies on m_options being declared before m_focus in the class.
RecentOpenedNotesContent::RecentOpenedNotesContent(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_focus(m_options.profile)
{
    setObjectName(QStringLiteral("recent-opened-notes-content"));
    setFocusPolicy(Qt::StrongFocus);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent ? parent : this);

    m_clear = new QPushButton(localized("Clear", "清空"), this);
    m_clear->setObjectName(QStringLiteral("recent-notes-clear"));
    m_clear->setFlat(true);
    m_clear->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 10px; }"));
    // Without a focus policy a click on Clear leaves the keyboard in the filter field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::PointingHandCursor);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_options.notes) {
            (void)m_options.notes->clear();
        }
    });

    m_bar = new ui_kit::PickerFilterBar(
        ui_kit::PickerFilterBar::Options{
            .hintText = localized("Filter recently opened…", "过滤最近打开…"),
            .showCloseButton = m_options.showCloseButton,
            .onClose =
                [this] {
                    if (m_options.onDismiss) {
                        m_options.onDismiss(DesktopOverlayFocusRestoreReason::barrierDismiss);
                    }
                },
            .onSubmitted =
                [this] {
                    if (const std::optional<int> index = m_focus.focusedIndex()) {
                        activateAt(*index);
                    }
                },
            .trailing = m_clear,
            .leadingInset = {},
            .trailingInset = {}},
        this);
    QLineEdit* field = m_bar->field();
    // The filter sees the field's key presses before the line edit does, so the list's keys work
    // while the user types.
    field->installEventFilter(this);

    // The handle reaches the field only through these two functions. Setting the text emits
    // textChanged, so a recalled query filters the list as a typed one does; the caret goes to the
    // end, ready for more typing.
    if (m_options.history) {
        m_historyHandle = std::make_unique<ui_kit::PickerFilterSearchHistoryHandle>(
            *m_options.history, [field] { return field->text(); },
            [field](const QString& text) {
                field->setText(text);
                field->setCursorPosition(static_cast<int>(text.size()));
            });
    }

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    divider->setPalette(dividerPalette);

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("recent-notes-list"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    m_rowsColumn = new QVBoxLayout(m_rowsHost);
    m_rowsColumn->setContentsMargins(0, 4, 0, 4);
    m_rowsColumn->setSpacing(0);
    // The stretch stays behind the rows, which are inserted by index before it, so a short list is
    // packed at the top.
    m_rowsColumn->addStretch(1);
    m_area->setWidget(m_rowsHost);
    // The rows lie on the card's own surface (setting the widget turned its fill on).
    m_rowsHost->setAutoFillBackground(false);
    // The count is asked for at each call, so the container follows m_filtered through every
    // rebuild without being told.
    m_container = new ui_kit::DesktopOverlayPickerListContainer(
        &m_focus, m_area, [this] { return static_cast<int>(m_filtered.size()); },
        [this] { refreshRowStates(); }, this);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("recent-notes-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    QPalette emptyPalette = m_empty->palette();
    emptyPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_empty->setPalette(emptyPalette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(divider);
    // The list and the empty label have the same stretch, and rebuild shows just one of them, so
    // whichever is visible fills the space under the divider.
    column->addWidget(m_container, 1);
    column->addWidget(m_empty, 1);

    connect(field, &QLineEdit::textChanged, this, &RecentOpenedNotesContent::onFieldValueChanged);
    connect(field, &QLineEdit::cursorPositionChanged, this,
            &RecentOpenedNotesContent::onFieldValueChanged);
    if (m_options.notes) {
        connect(m_options.notes, &platform::NotifierBase::changed, this,
                &RecentOpenedNotesContent::rebuild);
    }
    // The first fill comes last because rebuild uses the bar, the container, the empty label and
    // the Clear button, all created above.
    rebuild();
}

RecentOpenedNotesContent::~RecentOpenedNotesContent()
{
    // The field is still alive here: child widgets are deleted by the QWidget destructor, which
    // runs after this body and after the members are destroyed. The handle can therefore still
    // read the text.
    if (m_historyHandle) {
        m_historyHandle->commitIfNonEmpty();
    }
}

QLineEdit* RecentOpenedNotesContent::filterField() const
{
    return m_bar->field();
}

void RecentOpenedNotesContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The panel is keyboard driven: the field takes the focus once shown. The sheet leaves it,
    // so that no on-screen keyboard covers the list until the field is tapped.
    if (!m_focusedOnce && m_options.profile == PickerInteractionProfile::desktopOverlay) {
        // Set once and not reset, so hiding and showing the panel again does not pull the focus
        // back to the field.
        m_focusedOnce = true;
        // The zero timer waits until the show event has been dealt with. With this as its context
        // it is dropped if the content goes first, and the QPointer covers a field deleted
        // earlier.
        QTimer::singleShot(0, this, [field = QPointer<QLineEdit>(filterField())] {
            if (field) {
                field->setFocus(Qt::PopupFocusReason);
            }
        });
    }
}

// Filters the current notes and builds all rows anew. The focus is clamped to the new length
// before any row is made, as each row takes its focused state from the controller.
void RecentOpenedNotesContent::rebuild()
{
    const RecentOpenedNoteList all =
        m_options.notes ? m_options.notes->state() : RecentOpenedNoteList();
    m_filtered = RecentOpenedNotesFilter::apply(all, filterField()->text());
    m_focus.clampToLength(static_cast<int>(m_filtered.size()));

    for (ui_kit::DesktopOverlayPickerRow* row : m_rows) {
        // Deletion waits for the event loop, so a row whose own handler led here is not destroyed
        // under it. Until then the old row is still in the layout; hiding it frees its space at
        // once.
        row->deleteLater();
        row->hide();
    }
    m_rows.clear();
    m_rowScrollers.clear();
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const int iconSize = static_cast<int>(ui_kit::AppPickerListItem::iconSize(theme));
    const int count = static_cast<int>(m_filtered.size());
    const bool hover = m_options.profile == PickerInteractionProfile::desktopOverlay;
    for (int i = 0; i < count; ++i) {
        const RecentOpenedNote& note = m_filtered.at(i);
        const bool current = m_options.currentNoteId && *m_options.currentNoteId == note.noteId;
        // An empty focused index equals no i, so no row is marked while nothing holds the focus.
        const bool focused = m_focus.focusedIndex() == i;
        auto* icon = new QLabel;
        setRowIcon(icon, theme.scheme, current || focused, iconSize);
        icon->setFixedSize(iconSize, iconSize);
        auto* title = new ui_kit::ElidedLabel(RecentOpenedNotesFilter::displayTitle(note));
        QLabel* check = nullptr;
        if (current) {
            check = new QLabel;
            ui_kit::ThemeBinding::setLabelIcon(
                check, ui_kit::AppIcons::icon(ui_kit::AppIcon::check, theme.scheme.primary, iconSize),
                iconSize);
        }
        auto* row = new ui_kit::DesktopOverlayPickerRow(
            ui_kit::DesktopOverlayPickerRow::Options{
                .focusController = &m_focus,
                .index = i,
                .itemCount = count,
                .isSelected = current,
                .isFocused = focused,
                .pointerFocusEnabled = hover,
                .onFocusChanged = [this] { refreshRowStates(); },
                .onTap = [this, i] { activateAt(i); },
                .leading = icon,
                .title = title,
                .trailing = check},
            m_rowsHost);
        // Inserting at i puts the new rows at 0 to count - 1, ahead of old rows awaiting deletion
        // and of the stretch.
        m_rowsColumn->insertWidget(i, row);
        m_rows.append(row);
        auto* scroller = new ui_kit::ScrollSelectedIntoView(row, &m_scrollGate);
        scroller->update(focused, m_focus.modality() == ui_kit::PickerInputModality::keyboard);
        m_rowScrollers.append(scroller);
    }

    const bool empty = m_filtered.isEmpty();
    m_container->setVisible(!empty);
    m_empty->setVisible(empty);
    // The unfiltered list picks the message: with no notes at all it is "No recent notes", with
    // five notes and a query matching none of them "No matching notes".
    m_empty->setText(all.isEmpty() ? localized("No recent notes", "暂无最近笔记")
                                   : localized("No matching notes", "无匹配笔记"));
    m_clear->setEnabled(!empty);
}

// Brings the existing rows up to date after a focus change, with no filtering and no new widgets.
// It indexes m_filtered and m_rowScrollers by row number, which holds because rebuild fills all
// three to the same length.
void RecentOpenedNotesContent::refreshRowStates()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const int count = static_cast<int>(m_rows.size());
    const bool keyboard = m_focus.modality() == ui_kit::PickerInputModality::keyboard;
    for (int i = 0; i < count; ++i) {
        const bool current = m_options.currentNoteId &&
                             *m_options.currentNoteId == m_filtered.at(i).noteId;
        const bool focused = m_focus.focusedIndex() == i;
        m_rows[i]->setState(current, focused, count);
        m_rowScrollers[i]->update(focused, keyboard);
        // Relies on the leading icon being the first QLabel the search finds in the row. Its width
        // is the size rebuild fixed, so the redrawn icon keeps its size.
        if (auto* icon = m_rows[i]->findChild<QLabel*>())
            setRowIcon(icon, theme.scheme, current || focused, icon->width());
    }
}

void RecentOpenedNotesContent::onFieldValueChanged()
{
    if (m_historyHandle) {
        m_historyHandle->onTextEditedByUser();
    }
    // The matches are counted afresh because m_filtered still holds the previous query's result:
    // when a query cuts five rows to two, the controller must hear two. It must also hear it
    // before rebuild, which draws the rows from its focus.
    const int matches =
        static_cast<int>(RecentOpenedNotesFilter::apply(
                             m_options.notes ? m_options.notes->state() : RecentOpenedNoteList(),
                             filterField()->text())
                             .size());
    // A change of text or caret starts the list over at the first match in the panel; the
    // sheet keeps its row.
    m_focus.onFilterChanged(matches,
                            m_options.profile == PickerInteractionProfile::desktopOverlay);
    rebuild();
}

// Commits the query, closes the switcher, then hands the id on, in that order. An index outside
// the list does nothing: with three rows, -1 and 3 both return early.
void RecentOpenedNotesContent::activateAt(int index)
{
    if (index < 0 || index >= m_filtered.size()) {
        return;
    }
    const QString noteId = m_filtered.at(index).noteId;
    if (m_historyHandle) {
        m_historyHandle->commitIfNonEmpty();
    }
    // Closing may delete this content: everything needed afterwards is copied first.
    const auto onSelected = m_options.onSelected;
    if (m_options.onDismiss) {
        m_options.onDismiss(DesktopOverlayFocusRestoreReason::activate);
    }
    if (onSelected) {
        // The function and the id are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures would die with this temporary lambda at the end of the
        // statement. The selection can thus go on after the content is gone.
        [](std::function<QCoro::Task<void>(QString)> select, QString id) -> QCoro::Task<void> {
            co_await select(std::move(id));
        }(onSelected, noteId);
    }
}

// Returns whether the key belongs to the list. False lets the caller pass it on, so ordinary
// typing still reaches the field; a list key counts as used even when it changes nothing.
bool RecentOpenedNotesContent::handleKey(const QKeyEvent& event)
{
    using ui_kit::PickerKeyAction;
    const int count = static_cast<int>(m_filtered.size());
    bool moved = false;
    switch (ui_kit::PickerKeyMap::actionFor(event)) {
    case PickerKeyAction::none:
        return false;
    case PickerKeyAction::moveDown:
        moved = m_focus.onKeyboardNavigateDelta(1, count);
        break;
    case PickerKeyAction::moveUp:
        moved = m_focus.onKeyboardNavigateDelta(-1, count);
        break;
    case PickerKeyAction::toStart:
    case PickerKeyAction::toEnd: {
        const bool start = ui_kit::PickerKeyMap::actionFor(event) == PickerKeyAction::toStart;
        moved = start ? m_focus.onKeyboardNavigateToStart(count)
                      : m_focus.onKeyboardNavigateToEnd(count);
        // The list jumps only when the focus really moved.
        if (moved) {
            ui_kit::jumpListScrollToBoundary(m_area, start);
        }
        break;
    }
    case PickerKeyAction::historyOlder:
    case PickerKeyAction::historyNewer:
        if (m_historyHandle) {
            m_historyHandle->navigateHistory(
                ui_kit::PickerKeyMap::actionFor(event) == PickerKeyAction::historyOlder);
        }
        // Used up even without a history, so the key does not go on to the field.
        return true;
    case PickerKeyAction::take:
        if (const std::optional<int> index = m_focus.focusedIndex()) {
            // This may delete the content through onDismiss, so the code returns without touching
            // a member again; the same holds for the close key.
            activateAt(*index);
        }
        return true;
    case PickerKeyAction::close:
        if (m_options.onDismiss) {
            m_options.onDismiss(DesktopOverlayFocusRestoreReason::escape);
        }
        return true;
    }
    if (moved) {
        // The gate is armed before the rows refresh because their scrollers hold the same gate.
        // Whether it is still to be consumed after that decides if the row is scrolled to here.
        m_scrollGate.setPending();
        refreshRowStates();
        if (const std::optional<int> index = m_focus.focusedIndex();
            index && *index < m_rows.size()) {
            // The row is built already: bring it into view now that the gate is armed.
            if (m_scrollGate.consume()) {
                ui_kit::ScrollSelectedIntoView::ensureVisible(m_rows[*index]);
            }
        }
    }
    return true;
}

void RecentOpenedNotesContent::keyPressEvent(QKeyEvent* event)
{
    // The keys a sheet's list hears before its filter is tapped.
    if (handleKey(*event)) {
        event->accept();
        return;
    }
    // The base class ignores the key, which lets it travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

bool RecentOpenedNotesContent::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps a key the list has used from the line edit; other events take their
    // normal way.
    if (watched == filterField() && event->type() == QEvent::KeyPress &&
        handleKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::notes
