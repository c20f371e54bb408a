/*
 * Shows a search field over a filtered list of commands and turns keys and clicks into selection
 * moves, activation or closing. The field's text goes to the controller as the query, and refresh
 * copies the controller's filtered rows and selected index into the list model whenever the
 * controller or the merged rows report a change. The selection lives in the controller, not in the
 * list view. Activation closes the route first and dispatches the command on a later turn. Once
 * m_closing is set, the panel no longer takes activations, starts a recorder, or asks for focus or
 * layout when one ends.
 */
#include "commands/editor_command_palette_overlay.h"

#include "commands/command_palette_bus.h"
#include "commands/command_palette_controller.h"
#include "commands/command_palette_list_model.h"
#include "commands/command_palette_merged_rows_notifier.h"
#include "commands/command_palette_row_delegate.h"
#include "commands/command_palette_shortcut_recording_notifier.h"
#include "commands/command_shortcut_recording_overlay.h"
#include "commands/command_shortcut_recording_popup.h"
#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/picker_filter_search_history_handle.h"
#include "ui_kit/picker_search_query_history.h"
#include "ui_kit/scroll_selected_into_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace mirt::commands {

namespace {

constexpr int kFieldHeight = 42;
constexpr int kPadding = 10;
// Space between the recorder card and the palette's edges.
constexpr int kRecorderMargin = 16;

} // namespace

// The controller is held by reference and must outlive the overlay. The container is held through
// a QPointer and tested before each use after construction.
EditorCommandPaletteOverlay::EditorCommandPaletteOverlay(platform::ProviderContainer& container,
                                                         CommandPaletteController& controller,
                                                         ui_kit::DesktopOverlayRoute route,
                                                         std::function<void()> requestEditorFocus,
                                                         QWidget* parent)
    : QWidget(parent), m_container(&container), m_controller(controller),
      m_route(std::move(route)), m_requestEditorFocus(std::move(requestEditorFocus))
{
    setObjectName(QStringLiteral("command-palette"));
    setAttribute(Qt::WA_StyledBackground, false);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parentWidget() ? parentWidget() : this);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("command-palette-search"));
    m_field->setPlaceholderText(platform::localized("Search commands", "搜索命令"));
    m_field->setFixedHeight(kFieldHeight);
    m_field->setClearButtonEnabled(false);
    // HexArgb keeps the alpha channel, which style sheets read as #AARRGGBB.
    const auto hex = [](QColor color) { return color.name(QColor::HexArgb); };
    QColor fill = theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest
                                                                : theme.scheme.surface;
    // The focused border is one pixel wider and its padding one pixel smaller, so the text stays
    // put: 1 + 12 and 2 + 11 both give 13.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 0 12px; font-size: 15px; }"
                       "QLineEdit:focus { border: 2px solid %4; padding: 0 11px; }")
            .arg(hex(fill), hex(theme.scheme.onSurface), hex(theme.scheme.outlineVariant),
                 hex(theme.scheme.primary)));

    m_model = new CommandPaletteListModel(this);
    m_delegate = new CommandPaletteRowDelegate(*m_model, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("command-palette-list"));
    platform::followLanguage(m_list, [list = m_list] {
        list->setAccessibleName(platform::localized("Commands", "命令"));
    });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list never takes the focus, so typing and the arrow keys keep arriving at the search
    // field, where handleKey sees them.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    // Rows must all have the same height; preferredHeight relies on this too when it multiplies
    // the row count by kRowHeight.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // An item view gets its mouse events on the viewport, so the filter has to sit there and not
    // on the list itself.
    m_list->viewport()->installEventFilter(this);

    m_empty = new QLabel(platform::localized("No matching commands", "无匹配命令"), this);
    m_empty->setObjectName(QStringLiteral("command-palette-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(hex(theme.scheme.onSurfaceVariant)));

    // The list and the empty label both stretch over the same space, and refresh shows exactly one
    // of them. The margins and spacing are counted again in preferredHeight, so change both
    // together.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kPadding - 2);
    column->addWidget(m_field);
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1);

    // The query history of the palette, shared by every opening.
    m_history = std::make_unique<ui_kit::PickerFilterSearchHistoryHandle>(
        container.read(
            ui_kit::pickerSearchQueryHistoryProvider(ui_kit::PickerSearchHistoryScope::commandPalette)),
        [this] { return m_field->text(); },
        [this](const QString& text) { writeSearchQueryFromHistory(text); });
    // The controller's query is put in before textChanged is connected, so restoring it does not
    // count as an edit. The history handle must already exist by then, because the connected
    // lambda uses it unchecked.
    m_field->setText(m_controller.query());
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_history->onTextEditedByUser();
        m_controller.setQuery(text);
    });
    m_field->installEventFilter(this);
    connect(&m_controller, &CommandPaletteController::changed, this,
            &EditorCommandPaletteOverlay::refresh);

    // A copy of the merged rows is kept in m_allRows, so typing filters that copy without reading
    // the provider again.
    auto& rows = container.read(commandPaletteMergedRowsProvider);
    m_allRows = rows.state();
    connect(&rows, &platform::NotifierBase::changed, this, [this, &rows] {
        m_allRows = rows.state();
        refresh();
        // The selection follows a list that changed under it, a turn later.
        platform::defer(this, [this] {
            // The rows are filtered again when this runs, so the clamp uses the length the list
            // has by then, not the one at the time of the change.
            m_controller.clampSelectionToFilteredLength(static_cast<int>(filteredRows().size()));
        });
    });
    refresh();
    // Focus once the panel is on screen.
    platform::defer(this, [this] { m_field->setFocus(Qt::OtherFocusReason); });
}

EditorCommandPaletteOverlay::~EditorCommandPaletteOverlay()
{
    // Going: nothing is placed or focused again.
    m_closing = true;
    // Matters when the overlay is destroyed without dismiss: the recording notifier would
    // otherwise stay active. After dismiss it does nothing, because m_recording is already null.
    endShortcutRecording();
    if (m_history)
        m_history->commitIfNonEmpty();
}

// Width and height shrink to fit the area less a margin on both sides, and stop at 0: an area 40
// wide gives 40 - 48, hence 0.
QRect EditorCommandPaletteOverlay::panelRect(const QRect& area, int preferredHeight)
{
    const int width = std::max(0, std::min(kMaxWidth, area.width() - 2 * kMargin));
    const int height =
        std::max(0, std::min({kMaxHeight, area.height() - 2 * kMargin, preferredHeight}));
    const int left = area.left() + (area.width() - width) / 2;
    const int free = area.height() - 2 * kMargin - height;
    // kAlignmentY runs from -1 (top) to 1 (bottom), with 0 in the middle. For an area at the
    // origin, 1000 by 800, and a preferred height of 300, the free space is 800 - 48 - 300 = 452,
    // of which 0.65 / 2 is about 147. The top is then 24 + 147 = 171 and the left (1000 - 580) / 2
    // = 210.
    const int top = area.top() + kMargin +
                    static_cast<int>(std::lround(std::max(0, free) * (1 + kAlignmentY) / 2));
    return {left, top, width, height};
}

QList<CommandPaletteDisplayRow> EditorCommandPaletteOverlay::filteredRows() const
{
    return m_controller.filtered(m_allRows);
}

int EditorCommandPaletteOverlay::preferredHeight() const
{
    // Uses the model's rows, not a fresh filtering, so the height matches what the list shows;
    // refresh has to fill the model before it asks for a new layout.
    const auto count = static_cast<int>(m_model->rows().size());
    const int body = count == 0 ? kEmptyHeight : count * CommandPaletteRowDelegate::kRowHeight + 4;
    // Padding, field and gap take 20 + 42 + 8 = 70, so an empty list gives 70 + 96 = 166.
    int height = 2 * kPadding + kFieldHeight + (kPadding - 2) + body;
    // A recorder lies inside the palette: a short list grows to hold it.
    if (m_recording)
        height = std::max(height, m_recording->popup()->sizeHint().height() + 2 * kRecorderMargin);
    return std::min(kMaxHeight, height);
}

void EditorCommandPaletteOverlay::refresh()
{
    const QList<CommandPaletteDisplayRow> rows = filteredRows();
    // Read before setRows replaces the model's rows; afterwards the old count would be lost and no
    // change of height noticed.
    const int previousCount = static_cast<int>(m_model->rows().size());
    m_model->setRows(rows, m_controller.query());
    m_model->setSelectedIndex(m_controller.selectedIndex());
    m_list->setVisible(!rows.isEmpty());
    m_empty->setVisible(rows.isEmpty());
    // The gate is consumed even when the list is empty, since it stands first in the condition.
    // The index is clamped because the selection can still lie past a list that has just shrunk: 5
    // in a list of 3 scrolls to row 2.
    if (m_controller.keyboardScrollGate().consume() && !rows.isEmpty())
        m_list->scrollTo(m_model->index(std::clamp(m_controller.selectedIndex(), 0,
                                                   static_cast<int>(rows.size()) - 1)));
    // The preferred height depends on the number of rows, so a new selection or a query with as
    // many matches needs no layout.
    if (previousCount != rows.size()) {
        if (ui_kit::ModalOverlay* overlay = m_route.overlay())
            overlay->relayout();
    }
    m_list->viewport()->update();
}

void EditorCommandPaletteOverlay::writeSearchQueryFromHistory(const QString& text)
{
    // A text that differs from the current one fires textChanged, so a recalled query reaches the
    // controller by the same path as a typed one.
    m_field->setText(text);
    m_field->setCursorPosition(static_cast<int>(text.size()));
}

// Serves both Enter and a click, which sets the selection first. The query is committed to the
// history before the row is checked, so a disabled row still records it, but leaves the palette
// open.
void EditorCommandPaletteOverlay::activateCurrentSelection()
{
    const QList<CommandPaletteDisplayRow> rows = filteredRows();
    if (rows.isEmpty() || m_closing)
        return;
    m_history->commitIfNonEmpty();
    // Enter can arrive before the deferred clamp has run, so the index is brought into range here
    // as well.
    const CommandPaletteDisplayRow row =
        rows.at(std::clamp(m_controller.selectedIndex(), 0, static_cast<int>(rows.size()) - 1));
    if (!row.enabled)
        return;
    if (!m_container)
        return;
    // The bus is looked up before the palette closes. The deferred call uses this pointer only
    // after finding the container still alive.
    CommandPaletteBus* bus = &m_container->read(commandPaletteBusProvider);
    dismiss(ui_kit::DesktopOverlayFocusRestoreReason::activate);
    // Closing the palette has already done what the toggle command asks for; dispatching it too
    // would toggle once more.
    if (row.commandId == QLatin1String(kToggleCommandId))
        return;
    // The command runs with the palette gone and the focus back where it belongs.
    QPointer<platform::ProviderContainer> container = m_container;
    platform::defer(container, [container, bus, id = row.commandId] {
        if (container)
            bus->dispatch(CommandExecuteRequest{.commandId = id});
    });
}

void EditorCommandPaletteOverlay::dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason)
{
    if (m_closing)
        return;
    // Set before the recorder is ended, so that endShortcutRecording neither focuses the search
    // field nor lays out a panel that is about to close. It also makes a second dismiss do
    // nothing.
    m_closing = true;
    endShortcutRecording();
    m_route.close(reason, m_requestEditorFocus);
}

void EditorCommandPaletteOverlay::startShortcutRecording(const QString& commandId)
{
    if (!m_container || m_closing)
        return;
    // At most one recorder exists. The old one goes first, because ending it sets the notifier to
    // inactive, which must not follow the setActive(true) below.
    endShortcutRecording();
    m_container->read(commandPaletteShortcutRecordingProvider).setActive(true);
    // Over the palette's own card, which grows for as long as it holds the recorder.
    m_recording = new CommandShortcutRecordingOverlay(
        *m_container, commandId, [this] { platform::defer(this, [this] { endShortcutRecording(); }); },
        this);
    m_recording->setCornerRadius(kCardRadius);
    m_recording->show();
    m_recording->raise();
    // Asked for after m_recording is set, because preferredHeight makes room for the recorder only
    // then.
    if (ui_kit::ModalOverlay* overlay = m_route.overlay())
        overlay->relayout();
}

void EditorCommandPaletteOverlay::endShortcutRecording()
{
    // Remembered first, since m_recording is cleared below and the remaining steps apply only if
    // there was a recorder.
    const bool wasRecording = !m_recording.isNull();
    if (CommandShortcutRecordingOverlay* overlay = m_recording.data()) {
        // Cleared before the layout at the end, so the panel shrinks back to the height of its
        // rows. deleteLater keeps the object valid until control returns to the event loop.
        m_recording = nullptr;
        overlay->hide();
        overlay->deleteLater();
    }
    if (wasRecording && m_container)
        m_container->read(commandPaletteShortcutRecordingProvider).setActive(false);
    if (wasRecording && !m_closing && m_field)
        m_field->setFocus(Qt::OtherFocusReason);
    if (wasRecording && !m_closing) {
        if (ui_kit::ModalOverlay* overlay = m_route.overlay())
            overlay->relayout();
    }
}

void EditorCommandPaletteOverlay::onRowPressed(const QPoint& viewportPos)
{
    const QModelIndex index = m_list->indexAt(viewportPos);
    if (!index.isValid())
        return;
    const CommandPaletteDisplayRow& row = m_model->rows().at(index.row());
    if (!row.enabled)
        return;
    // The gear is tested before activation, so a press on it opens the recorder and leaves the
    // palette up. Disabled rows have returned by now, so their gear does not respond either.
    if (CommandPaletteRowDelegate::gearRect(m_list->visualRect(index)).contains(viewportPos)) {
        emit shortcutSettingsRequested(row.commandId);
        startShortcutRecording(row.commandId);
        return;
    }
    // activateCurrentSelection takes its row from the controller, so the pressed row must become
    // the selection first.
    m_controller.jumpToFilteredIndex(index.row(), filteredRows());
    activateCurrentSelection();
}

// Returns true for keys the palette uses, which keeps them from the line edit. The rest, such as
// letters, Left and Right, return false and edit the query as usual.
bool EditorCommandPaletteOverlay::handleKey(QKeyEvent& event)
{
    const QList<CommandPaletteDisplayRow> rows = filteredRows();
    // The mask drops the keypad flag, so keypad arrows count as unmodified. The comparisons below
    // are exact: Control+Shift+Down matches neither special case and moves by one row.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                             Qt::MetaModifier);
    // Control here is the Command key on macOS.
    const bool toBoundary = mods == Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Down:
        if (mods == Qt::AltModifier)
            m_history->navigateHistory(false);
        else if (toBoundary)
            m_controller.moveSelectionToEnd(rows);
        else
            m_controller.moveSelection(1, rows);
        break;
    case Qt::Key_Up:
        if (mods == Qt::AltModifier)
            m_history->navigateHistory(true);
        else if (toBoundary)
            m_controller.moveSelectionToStart(rows);
        else
            m_controller.moveSelection(-1, rows);
        break;
    // Home and End go to the list, not to the text cursor, whatever modifiers are held. The scroll
    // position is moved explicitly to the matching end.
    case Qt::Key_Home:
        m_controller.moveSelectionToStart(rows);
        if (!rows.isEmpty())
            ui_kit::jumpListScrollToBoundary(m_list, true);
        break;
    case Qt::Key_End:
        m_controller.moveSelectionToEnd(rows);
        if (!rows.isEmpty())
            ui_kit::jumpListScrollToBoundary(m_list, false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateCurrentSelection();
        break;
    case Qt::Key_Escape:
        dismiss(ui_kit::DesktopOverlayFocusRestoreReason::escape);
        break;
    default:
        return false;
    }
    return true;
}

bool EditorCommandPaletteOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent&>(*event));
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            const int row = index.isValid() ? index.row() : -1;
            // Repaints only when the pointer enters another row, not on each mouse move; -1 stands
            // for no row.
            if (row != m_delegate->hoveredRow()) {
                m_delegate->setHoveredRow(row);
                m_list->viewport()->update();
            }
            break;
        }
        case QEvent::Leave:
            m_delegate->setHoveredRow(-1);
            m_list->viewport()->update();
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                onRowPressed(mouse->position().toPoint());
                // Swallows the press, so the list view does not handle it as well. Other buttons
                // fall through to the default handling.
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditorCommandPaletteOverlay::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = theme.scheme.surfaceContainerHigh.isValid()
                               ? theme.scheme.surfaceContainerHigh
                               : theme.scheme.surface;
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.setBrush(surface);
    // The half-pixel inset centres the one-pixel outline on pixel centres; along the widget's
    // edge, half of it would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

} // namespace mirt::commands
