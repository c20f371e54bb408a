/*
 * Builds the note list column and keeps it in step with shared notifiers for the rows, filter,
 * opened note, selection and search. Taps, keys, swipes and toolbar buttons change those
 * notifiers, dispatch a command id or navigate, and the notifiers' change signals then lead back
 * to updateArea, updateChrome and updateSelectionBars, which redraw the parts from the current
 * state. Search text passes through a debounce before it becomes the applied query that every
 * refresh and further page uses. The highlighted row is separate from the selection and changes
 * through setHighlight. Work that waits, such as a menu, a deletion or a refresh, runs in
 * coroutines that check a shared alive flag before touching the view again.
 */
#include "notes/note_list_view.h"

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "commands/app_command_palette_bus.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "notes/note_list_action_icons.h"
#include "notes/note_list_global_key_filter.h"
#include "notes/note_list_item_delegate.h"
#include "notes/note_list_model.h"
#include "notes/note_list_panel_texts.h"
#include "notes/note_list_pull_refresh.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_session_notifier.h"
#include "notes/note_list_selection_header.h"
#include "notes/note_list_selection_toolbar.h"
#include "notes/note_list_swipe_to_open.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "spaces/tag_utils.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/toast.h"
#include "ui_kit/theme_binding.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcNoteListView, "mirt.notes.list_view")

namespace mirt::notes {

using platform::localized;
using spaces::FilterType;

namespace {

// All list views share this one key, so the view destroyed last decides where the next one starts.
const QString kOffsetKey = QStringLiteral("note_list_main");
constexpr int kFabSize = 48;
constexpr int kFabMargin = 16;

// Scroll offsets kept for the life of the process, so a list view built again (after the wide
// column showed another tab) comes back where it was.
QHash<QString, int>& storedOffsets()
{
    // Created on first use and handed out by reference, so the constructor, the destructor and
    // forgetScrollPlaces work on the same table. There is no lock: it belongs to the GUI thread
    // like the views.
    static QHash<QString, int> offsets;
    return offsets;
}

QLabel* centredLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A scrollable that fills the viewport with a centred panel: the empty and error states can
// still be pulled to refresh.
QScrollArea* fillViewport(QWidget* panel, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the holder grow to the viewport's size, which gives the two stretches room to centre
    // the panel. Without it the holder would stay at its own size hint.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setProperty("pullByMouse", true);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    // The bottom margin is 56 px larger than the top one, so the panel sits 28 px above the true
    // centre. The 80 px also exceed the 48 + 16 = 64 px that the floating button takes up in the
    // corner.
    column->setContentsMargins(24, 24, 24, 80);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The area takes ownership of the parentless holder. setWidget also turns the holder's
    // background filling on, so switching it off has to come after this call.
    area->setWidget(holder);
    area->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    return area;
}

QLabel* iconLabel(ui_kit::AppIcon icon, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    ui_kit::ThemeBinding::setLabelIcon(label, ui_kit::AppIcons::icon(icon, color, size), size);
    return label;
}

// The navigation panel mark: a window with its left pane, the pane filled while it is open.
QIcon sidebarIcon(bool open, const QColor& color)
{
    constexpr int kSize = 20;
    // Twice the logical size with a device pixel ratio of 2: everything below is drawn in 20 x 20
    // units and stays sharp on dense screens. The ratio has to be set before the painter is
    // opened.
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(3, 4, 14, 12);
    const QRectF pane(frame.left(), frame.top(), 5, frame.height());
    // The fill is a plain rectangle, so it is clipped to the rounded outline to keep its left
    // corners from sticking out. Clipping ends before the outline is drawn, or the outer half of
    // the 1.4 wide stroke would be cut away.
    if (open) {
        QPainterPath path;
        path.addRoundedRect(frame, 2, 2);
        painter.setClipPath(path);
        painter.fillRect(pane, color);
        painter.setClipping(false);
    }
    painter.setPen(QPen(color, 1.4));
    painter.drawRoundedRect(frame, 2, 2);
    // The divider runs at x = 3 + 5 = 8, the pane's right edge, in both the open and the closed
    // mark.
    painter.drawLine(pane.topRight(), pane.bottomRight());
    return QIcon(pixmap);
}

} // namespace

// Gathers what the view needs from the container. The initialiser is positional, so its entries
// have to stay in the order in which Services declares its members.
NoteListView::Services
NoteListView::servicesFrom(platform::ProviderContainer& container,
                           std::function<void(const QString&)> goToLocation,
                           std::function<std::optional<QString>(const std::optional<QString>&)>
                               spaceName,
                           NoteListEditorLink editor)
{
    // The dispatch function may be called after the container is gone; the guard turns such a call
    // into nothing. The notifiers get no such guard: the view uses them by reference and they have
    // to outlive it.
    QPointer<platform::ProviderContainer> guard(&container);
    return Services{
        container.read(noteListProvider),
        container.read(spaces::filterStateProvider),
        container.read(openedNoteIdProvider),
        container.read(selectedNoteIdsProvider),
        container.read(noteSelectionModeProvider),
        container.read(noteListSearchSessionProvider),
        container.read(noteListSearchFocusRequestProvider),
        container.read(commands::commandShortcutFocusScopeProvider),
        container.read(analytics::analyticsServiceProvider),
        [guard](const QString& commandId) {
            if (guard) {
                commands::AppCommandPaletteBus::dispatch(*guard, commandId);
            }
        },
        std::move(goToLocation),
        std::move(spaceName),
        std::move(editor),
    };
}

// The order of the steps matters. The panels must exist before the stack and the pull wrapper use
// them, the pull wrapper before the swipe wrapper takes it as its body, and the header before it
// enters the column. The updates at the end touch all of these parts. The last filter and focus
// tick start at the present values, so a signal that brings no new value is ignored.
NoteListView::NoteListView(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_registration(m_services.notes.registerMountedView()),
      m_model(new NoteListModel({m_services.notes, m_services.openedNote,
                                 m_services.selectedNotes, m_services.selectionMode},
                                this)),
      m_delegate(new NoteListItemDelegate(*m_model, m_services.filter, this)),
      m_search(new NoteListSearchField(this)), m_divider(new QWidget(this)),
      m_area(new QStackedWidget), m_list(new QListView), m_fab(new QToolButton(this)),
      m_debounce(new QTimer(this)), m_loadingTick(new QTimer(this)),
      m_longPress(new QTimer(this)),
      m_lastFilter(m_services.filter.state()),
      m_lastFocusTick(m_services.searchFocusRequest.state())
{
    setObjectName(QStringLiteral("NoteListKey"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);

    m_list->setObjectName(QStringLiteral("note-list-rows"));
    platform::followLanguage(m_list, [list = m_list] {
        list->setAccessibleName(localized("Notes", "笔记"));
    });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The selection lives in the selectedNotes notifier, not in Qt's selection model. Of that
    // model the view uses the current index alone, which setHighlight moves.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(false);
    // The stored offset, kLoadMoreDistance and the jumps to either end count in pixels. With
    // scrolling per item the bar's value would be a row number and none of them would fit.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setResizeMode(QListView::Adjust);
    // One pass over the cached row heights: a batched layout would shrink the scroll range
    // while it grows back, and the clamped offset would look like a scroll to the end.
    m_list->setLayoutMode(QListView::SinglePass);
    // Both the list and its viewport are watched because Qt sends keys and focus changes to the
    // list itself, but mouse and wheel events to the viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->installEventFilter(this);

    buildPanels();
    m_area->addWidget(m_list);
    m_area->addWidget(m_emptyPanel);
    m_area->addWidget(m_errorPanel);

    // The callback returns the refresh as a task, so the wrapper can tell when it has ended.
    m_pull = new NoteListPullRefresh([this] { return handleNoteListPullRefresh(); }, m_area, this);
    m_pull->watch(m_list);
    m_pull->watch(m_emptyPanel);
    m_pull->watch(m_errorPanel);

    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    m_divider->setPalette(dividerPalette);

    // The swipe watches after the view's own viewport filter is in place, so it sees every
    // press and release first and never misses one the view reacts to.
    m_swipe = new NoteListSwipeToOpen(m_pull, this);
    // Qt runs event filters from the last installed to the first, which is what puts this watcher
    // ahead of the filter installed on the viewport above.
    m_swipe->watch(m_list->viewport());
    m_swipe->watch(m_emptyPanel->viewport());
    m_swipe->watch(m_errorPanel->viewport());
    m_swipe->setOnOpen([this] { triggerSwipeOpen(); });

    m_selectionHeader = new NoteListSelectionHeader(this);
    m_toolbar = new NoteListSelectionToolbar(this);

    buildHeader();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_selectionHeader);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 6, 10, 8);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addWidget(m_divider);
    column->addWidget(m_swipe, 1);
    // The list's bottom inset in selection mode is the bar itself.
    column->addWidget(m_toolbar);

    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    // An empty press id means the press was not on a note. The flag is raised before the handler
    // runs, so that a tap reported when the finger lifts is dropped instead of toggling the note
    // just selected.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressId.isEmpty()) {
            m_longPressFired = true;
            handleNoteLongPress(m_pressId);
        }
    });
    // Animating the bar's value emits valueChanged at every step, so onScroll runs during a jump
    // too and asks isBoundaryScrollRunning to tell the jump from a user's scroll.
    m_boundaryScroll = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    m_boundaryScroll->setDuration(kBoundaryScrollMs);
    m_boundaryScroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_selectionHeader, &NoteListSelectionHeader::closeRequested, this, [this] {
        m_services.selectionMode.disable();
        m_services.selectedNotes.clear();
    });
    // Selects the rows loaded so far; notes on pages that have not been fetched are not included.
    connect(m_selectionHeader, &NoteListSelectionHeader::selectAllRequested, this,
            [this] { m_services.selectedNotes.replace(m_services.notes.state().items.ids()); });
    connect(m_selectionHeader, &NoteListSelectionHeader::clearSelectionRequested, this,
            [this] { m_services.selectedNotes.clear(); });
    connect(m_toolbar, &NoteListSelectionToolbar::pinRequested, this, [this](bool pinned) {
        // A copy, so the ids acted on and the count in the message agree even if the selection
        // changes while the action runs. The text is put together now but shown after success.
        const QStringList ids = m_services.selectedNotes.state();
        const QString count = QString::number(ids.size());
        const QString text = pinned ? localized("Pinned ", "已置顶 ") + count +
                                          localized(" notes", " 条笔记")
                                    : localized("Unpinned ", "已取消置顶 ") + count +
                                          localized(" notes", " 条笔记");
        (void)runSelectionAction(m_services.notes.setPinnedForNotes(ids, pinned), text);
    });
    connect(m_toolbar, &NoteListSelectionToolbar::deleteRequested, this, [this] {
        // The last argument is true in the trash. It picks the question about permanent deletion
        // and is handed on to deleteNotes.
        const QStringList ids = m_services.selectedNotes.state();
        (void)handleDeleteWithConfirmation(ids, ids.size(), m_services.filter.state().isTrash());
    });
    connect(m_toolbar, &NoteListSelectionToolbar::restoreRequested, this,
            [this] { (void)handleRestoreNotes(m_services.selectedNotes.state()); });

    m_fab->setObjectName(QStringLiteral("note-list-new-note-fab"));
    platform::followLanguage(m_fab, [fab = m_fab] { fab->setToolTip(localized("New Note", "新建笔记")); });
    m_fab->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::add, theme.scheme.onPrimary, 24));
    m_fab->setIconSize(QSize(24, 24));
    m_fab->setFixedSize(kFabSize, kFabSize);
    m_fab->setFocusPolicy(Qt::NoFocus);
    // Filled with the primary colour of the theme in force, after each switch too.
    ui_kit::ThemeBinding::bind(m_fab, [fab = m_fab](const ui_kit::AppTheme& now) {
        fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none;"
                                          " border-radius: 14px; }")
                               .arg(ui_kit::AppStyle::cssColor(now.scheme.primary)));
    });
    connect(m_fab, &QToolButton::clicked, this,
            [this] { m_services.dispatchCommand(QStringLiteral("app.cmd.create_note")); });

    m_debounce->setObjectName(QStringLiteral("note-list-search-debounce"));
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &NoteListView::onSearchDebounce);
    // Repaints the viewport about 60 times a second (1000 / 16 = 62.5) while updateArea keeps the
    // timer running, so that what the rows draw during loading can move.
    m_loadingTick->setInterval(16);
    connect(m_loadingTick, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));

    // The interaction object reaches the view through these callbacks and reads text, rows and
    // highlight afresh at each call, so it holds no copy that could go stale. They capture the
    // view, which owns the object, so neither outlives the other. The named initialisers have to
    // follow the declaration order of Callbacks.
    m_searchInteraction = std::make_unique<NoteListSearchInteraction>(
        m_services.searchSession,
        NoteListSearchInteraction::Callbacks{
            .readText = [this] { return m_search->text(); },
            .writeText = [this](const QString& text) { m_search->setText(text); },
            .applyQueryFromHistory =
                [this](const QString& text) {
                    // Trimmed and compared just as in onSearchDebounce. Once a query is applied
                    // here, a debounce that fires later with the same text finds nothing left to
                    // do.
                    const QString query = text.trimmed();
                    if (query != m_appliedQuery) {
                        applySearchQueryAndRefresh(query);
                    }
                },
            .setHighlight =
                [this](std::optional<qsizetype> index) {
                    // Read before setHighlight overwrites it, because the test below needs the
                    // direction of the move.
                    const std::optional<qsizetype> previous = m_highlight;
                    setHighlight(index);
                    // From the field only a move onto the last row asks for more.
                    const qsizetype last = m_services.notes.state().items.size() - 1;
                    // With 20 rows a move from 18 to 19 asks for the next page. A move from 19 to
                    // 18, or a first highlight placed straight on row 19, does not.
                    if (previous && index && *index > *previous && *index == last) {
                        loadMoreNotesIfNeeded();
                    }
                },
            .openNoteAt =
                [this](qsizetype index, bool keepSearchFocus, bool keepListNav) {
                    // The two flags change places here: the callback gets the search focus flag
                    // first, openNoteAtListIndex takes the list navigation flag first. Both are
                    // bool, so the compiler would not notice a mix-up.
                    openNoteAtListIndex(index, keepListNav, keepSearchFocus);
                },
            .clearSearchKeepFocus = [this] { handleClearSearch(true); },
            .readRows = [this] { return m_services.notes.state().items; },
            .readHighlight = [this] { return m_highlight; },
            .readViewportEdge = [this](bool isUp) { return viewportEdgeRow(isUp); },
        });
    // The return value tells the field whether the key has been used up or is still its own to
    // handle.
    m_search->setKeyHandler([this](QKeyEvent* event) {
        return m_searchInteraction->handleSearchKeyEvent(*event, m_search->hasFocus());
    });
    connect(m_search, &QPlainTextEdit::textChanged, this, &NoteListView::onSearchChanged);
    connect(m_search, &NoteListSearchField::clearRequested, this,
            [this] { handleClearSearch(false); });
    connect(m_search, &NoteListSearchField::focusChanged, this, [this](bool focused) {
        // The highlight goes as soon as the field loses focus. Code that moves focus from the
        // field to the list therefore has to set the highlight after the field has let go.
        if (!focused) {
            setHighlight(std::nullopt);
        }
        syncNoteListShortcutFocus();
    });

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteListView::onScroll);
    connect(m_delegate, &NoteListItemDelegate::rowTapped, this,
            [this](const QString& id, int row, Qt::KeyboardModifiers modifiers) {
                // watchRowPress sets both flags during a press and resets them at the next press,
                // not at the release, so they still hold when the delegate reports the tap.
                if (!m_longPressFired && !m_tapCancelled) {
                    handleNoteTap(id, row, modifiers);
                }
            });
    connect(m_delegate, &NoteListItemDelegate::rowCheckboxTapped, this,
            [this](const QString& id) {
                if (!m_longPressFired && !m_tapCancelled) {
                    handleSelectionModeToggle(id);
                }
            });
    connect(m_delegate, &NoteListItemDelegate::rowSecondaryTapped, this,
            [this](const QString& id, const QPoint& globalPos) {
                (void)handleContextMenu(id, globalPos);
            });

    // The rows that onNoteListItemsChanged compares with at the first change. Without this start
    // value the first change would be measured against an empty list.
    m_shownRows = m_services.notes.state().items;
    connect(m_delegate, &QAbstractItemDelegate::sizeHintChanged, this,
            &NoteListView::realignHighlight);
    // Slots run in the order they were connected: the page is chosen first, then the highlight is
    // checked against the new rows. The reach check is queued and sees the outcome of both.
    connect(&m_services.notes, &platform::NotifierBase::changed, this, &NoteListView::updateArea);
    connect(&m_services.notes, &platform::NotifierBase::changed, this,
            &NoteListView::onNoteListItemsChanged);
    connect(&m_services.notes, &platform::NotifierBase::changed, this,
            &NoteListView::scheduleReachCheck);
    // A view built again comes back to where the last one left, once the rows reach that far.
    m_pendingOffset = storedOffsets().value(kOffsetKey, 0);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // For a stored offset of 900 a range up to 400 is left waiting and a range up to 1200
        // triggers the jump. The pending value is cleared before setValue, which calls onScroll on
        // the spot and may change the range again.
        if (m_pendingOffset > 0 && max >= m_pendingOffset) {
            const int offset = m_pendingOffset;
            m_pendingOffset = 0;
            m_list->verticalScrollBar()->setValue(offset);
        }
    });
    connect(&m_services.filter, &platform::NotifierBase::changed, this,
            &NoteListView::onFilterChanged);
    // The space list is an optional service; without it onSpaceListChanged runs once, at the end
    // of this constructor.
    if (m_services.spaceList) {
        connect(m_services.spaceList, &platform::NotifierBase::changed, this,
                &NoteListView::onSpaceListChanged);
    }
    // Starts at the current mode, so the first signal counts as switching on only if the mode
    // really was off before.
    m_lastSelectionMode = m_services.selectionMode.state();
    connect(&m_services.selectionMode, &platform::NotifierBase::changed, this,
            &NoteListView::onSelectionModeChanged);
    // Any of the three can change the bars: the selection gives the count, the rows give the
    // total, and the opened note decides the text on the swipe panel. The casts give the list one
    // common element type.
    for (platform::NotifierBase* holder :
         {static_cast<platform::NotifierBase*>(&m_services.selectedNotes),
          static_cast<platform::NotifierBase*>(&m_services.openedNote),
          static_cast<platform::NotifierBase*>(&m_services.notes)}) {
        connect(holder, &platform::NotifierBase::changed, this,
                &NoteListView::updateSelectionBars);
    }
    // Ctrl/Cmd with an arrow jumps from the search field, whatever else handles keys.
    new NoteListGlobalKeyFilter(
        [this](QObject* receiver, const QKeyEvent& event) {
            // Keys meant for any other widget pass through untouched, although the filter sees
            // them. The filter object is owned by the view and ends with it.
            return receiver == m_search && handleSearchHardwareKey(event);
        },
        this);
    connect(&m_services.searchFocusRequest, &platform::NotifierBase::changed, this,
            &NoteListView::onSearchFocusRequest);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                // The title, the empty state and the error state are texts worked out from state,
                // so they have to be built again in the new language.
                updateHeader();
                updateArea();
            });

    // Notifiers report changes, not the state they already have, so the starting state is applied
    // once by hand. The trash flag goes to the model first, before the parts are shown.
    m_model->setInTrash(m_services.filter.state().isTrash());
    onSpaceListChanged();
    updateChrome();
    updateArea();
    updateSelectionBars();
}

// Clearing the shared flag comes first: each coroutine that still waits holds its own pointer to
// it and learns from it that the view is gone.
NoteListView::~NoteListView()
{
    *m_alive = false;
    // The list is still alive here, since child widgets are destroyed after this body. A new view
    // takes the value up as its pending offset.
    storedOffsets().insert(kOffsetKey, m_list->verticalScrollBar()->value());
    m_debounce->stop();
    // The focus flag is shared and outlives this view, so it is taken back here while the widgets
    // can still say whether they had it.
    if (m_search->hasFocus() || m_list->hasFocus()) {
        m_services.shortcutFocus.setNoteListFocused(false);
    }
}

void NoteListView::forgetScrollPlaces()
{
    // A view that is still open stores its offset again when it is destroyed, so this affects
    // views built before that happens.
    storedOffsets().clear();
}

bool NoteListView::isWide() const
{
    // Measures the whole window, not this view, because in the wide layout the list is just one
    // column of it. The width is read at every call, so the answer can change between two steps of
    // a waiting coroutine.
    return window()->width() >= kWideWidth;
}

std::optional<QString> NoteListView::queryOrNone() const
{
    // The applied query, not the field's text: what was typed during the current debounce is not
    // in it yet. An empty query becomes no query at all, so a refresh gets one form of
    // "unfiltered".
    return m_appliedQuery.isEmpty() ? std::nullopt : std::optional<QString>(m_appliedQuery);
}

void NoteListView::setShowNavigationToggle(bool show)
{
    m_showNavigationToggle = show;
    updateHeader();
}

void NoteListView::setNavigationOpen(bool open)
{
    m_navigationOpen = open;
    updateHeader();
}

void NoteListView::buildHeader()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("note-list-desktop-header"));
    const ui_kit::DesktopCompactContext compact(theme, 800);
    m_header->setFixedHeight(static_cast<int>(compact.workspaceToolbarHeight()));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(static_cast<int>(compact.workspaceToolbarLeadingInset()), 0,
                            static_cast<int>(compact.workspaceToolbarTrailingInset()), 0);
    row->setSpacing(4);

    m_navToggle = new QToolButton(m_header);
    m_navToggle->setObjectName(QStringLiteral("note-list-navigation-toggle"));
    m_navToggle->setAutoRaise(true);
    m_navToggle->setFocusPolicy(Qt::NoFocus);
    connect(m_navToggle, &QToolButton::clicked, this,
            [this] { m_services.dispatchCommand(QStringLiteral("app.cmd.toggle_navigation")); });
    row->addWidget(m_navToggle);

    auto* titleArea = new QPushButton(m_header);
    titleArea->setObjectName(QStringLiteral("note-list-header-title"));
    titleArea->setFlat(true);
    titleArea->setFocusPolicy(Qt::NoFocus);
    titleArea->setCursor(Qt::PointingHandCursor);
    titleArea->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    auto* titleColumn = new QVBoxLayout(titleArea);
    titleColumn->setContentsMargins(4, 0, 4, 0);
    titleColumn->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(2);
    m_title = new QLabel(titleArea);
    // Title sizes above 18 are brought down to 16 for this compact bar, smaller ones stay: 20
    // becomes 16, 17 remains 17.
    m_title->setFont(theme.fontOfSize(theme.controls.appBarTitleSize > 18
                                          ? 16
                                          : theme.controls.appBarTitleSize,
                                      600));
    // The whole title area is one button with labels laid over it. The labels let the mouse
    // through, so that a press on the text reaches the button.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(m_title, 0);
    titleRow->addWidget(
        iconLabel(ui_kit::AppIcon::arrowDropDown, theme.scheme.onSurfaceVariant, 18, titleArea));
    // Takes up the spare width, so the arrow stays right behind the title instead of moving to the
    // far edge.
    titleRow->addStretch(1);
    // Together with the stretch at the bottom this centres the title vertically, whether or not
    // the tag line is shown below it.
    titleColumn->addStretch(1);
    titleColumn->addLayout(titleRow);
    m_tagLine = new QLabel(titleArea);
    m_tagLine->setFont(theme.fontOfSize(11));
    m_tagLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleColumn->addWidget(m_tagLine);
    titleColumn->addStretch(1);
    // A push button keeps a fixed height by default; expanding both ways makes the full header
    // height clickable.
    titleArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(titleArea, &QPushButton::clicked, this,
            [this] { m_services.dispatchCommand(QStringLiteral("app.cmd.switch_space")); });
    row->addWidget(titleArea, 1);

    m_newNote = new QToolButton(m_header);
    m_newNote->setObjectName(QStringLiteral("note-list-new-note-desktop-button"));
    m_newNote->setAutoRaise(true);
    m_newNote->setFocusPolicy(Qt::NoFocus);
    m_newNote->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::add, theme.scheme.onSurface, 20));
    connect(m_newNote, &QToolButton::clicked, this,
            [this] { m_services.dispatchCommand(QStringLiteral("app.cmd.create_note")); });
    row->addWidget(m_newNote);
}

void NoteListView::buildPanels()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(
        iconLabel(ui_kit::AppIcon::note, theme.scheme.onSurfaceVariant, 48, empty));
    m_emptyTitle = centredLabel(empty);
    m_emptyTitle->setObjectName(QStringLiteral("note-list-empty-title"));
    m_emptyTitle->setFont(theme.fontOfSize(16, 500));
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyHint = centredLabel(empty);
    m_emptyHint->setObjectName(QStringLiteral("note-list-empty-hint"));
    m_emptyHint->setFont(theme.fontOfSize(13));
    QPalette hintPalette = m_emptyHint->palette();
    hintPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_emptyHint->setPalette(hintPalette);
    emptyColumn->addWidget(m_emptyHint);
    m_emptyPanel = fillViewport(empty, this);
    m_emptyPanel->setObjectName(QStringLiteral("note-list-empty-panel"));

    auto* error = new QWidget;
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setSpacing(8);
    errorColumn->addWidget(iconLabel(ui_kit::AppIcon::error, theme.scheme.error, 48, error));
    m_errorTitle = centredLabel(error);
    m_errorTitle->setFont(theme.fontOfSize(16, 500));
    QPalette errorPalette = m_errorTitle->palette();
    errorPalette.setColor(QPalette::WindowText, theme.scheme.error);
    m_errorTitle->setPalette(errorPalette);
    errorColumn->addWidget(m_errorTitle);
    m_errorText = centredLabel(error);
    m_errorText->setObjectName(QStringLiteral("note-list-error-text"));
    m_errorText->setFont(theme.fontOfSize(12));
    // At most four lines of the failure's text.
    m_errorText->setMaximumHeight(QFontMetrics(m_errorText->font()).lineSpacing() * 4);
    errorColumn->addWidget(m_errorText);
    auto* retry = new QPushButton(error);
    // updateArea finds the button by this name to set its text, so the two strings have to stay
    // the same.
    retry->setObjectName(QStringLiteral("note-list-retry"));
    retry->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.primary, 18));
    connect(retry, &QPushButton::clicked, this,
            [this] { (void)m_services.notes.refresh(m_errorFilter, queryOrNone()); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    m_errorPanel = fillViewport(error, this);
    m_errorPanel->setObjectName(QStringLiteral("note-list-error-panel"));
}

// Runs again after every change that can affect the title, and from updateChrome on every resize,
// because the shortened texts depend on the header's width.
void NoteListView::updateHeader()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const spaces::FilterState& filter = m_services.filter.state();
    m_navToggle->setVisible(m_showNavigationToggle);
    m_navToggle->setToolTip(localized("Space", "空间"));
    // The sidebar mark: filled while the navigation panel is open.
    m_navToggle->setIcon(sidebarIcon(m_navigationOpen, theme.scheme.onSurfaceVariant));
    std::optional<QString> spaceName;
    // The name is looked up for a space filter alone and only if the callback was supplied. In all
    // other cases headerTitle gets no name and works from the filter type.
    if (filter.type() == FilterType::space && m_services.spaceName) {
        spaceName = m_services.spaceName(filter.spaceId);
    }
    const QString title = NoteListPanelTexts::headerTitle(filter.type(), spaceName);
    // QLabel does not shorten its text, so the room is worked out here: the header's width less
    // 120 px for what stands beside the title. A header of 360 gives 240; one of 100 gives 40
    // rather than a negative width.
    const int room = std::max(40, m_header->width() - 120);
    m_title->setText(QFontMetrics(m_title->font()).elidedText(title, Qt::ElideRight, room));
    const auto tag = spaces::TagUtils::formatTagPath(filter.tagFullPath);
    // The title area is a button of labels: it reads as what they show, unshortened.
    m_title->parentWidget()->setAccessibleName(tag ? title + QStringLiteral(" #") + *tag : title);
    m_tagLine->setVisible(tag.has_value());
    if (tag) {
        m_tagLine->setText(QFontMetrics(m_tagLine->font())
                               .elidedText(QStringLiteral("#") + *tag, Qt::ElideRight, room));
    }
    m_newNote->setVisible(!filter.isTrash());
    platform::followLanguage(m_newNote, [button = m_newNote] { button->setToolTip(localized("New Note", "新建笔记")); });
}

void NoteListView::onSpaceListChanged()
{
    // A reload shows no list for a moment: the rows keep the names they show meanwhile.
    if (m_services.listedSpaceNames) {
        if (auto names = m_services.listedSpaceNames()) {
            m_model->setSpaceNames(std::move(*names));
        }
    }
    updateHeader();
}

// The one place that decides which bars are shown. Wide shows the header, or the selection header
// in selection mode; narrow shows neither and has the floating button and the swipe instead.
// Selection mode adds the toolbar in both layouts, and the trash hides search, divider and
// floating button. Anything that changes the width, the mode or the filter has to end up here.
void NoteListView::updateChrome()
{
    const bool selectionMode = m_services.selectionMode.state();
    const bool trash = m_services.filter.state().isTrash();
    m_header->setVisible(isWide() && !selectionMode);
    m_search->setVisible(!trash);
    m_divider->setVisible(!trash);
    // In selection mode the field is disabled but stays in place, so the rows do not jump. It is
    // hidden in the trash alone.
    m_search->setEnabled(!selectionMode);
    m_pull->setEnabledPull(!selectionMode);
    m_fab->setVisible(!isWide() && !selectionMode && !trash);
    // The button is not part of the layout and overlaps the list. It has to be the topmost sibling
    // to be seen and clicked.
    m_fab->raise();
    m_selectionHeader->setVisible(isWide() && selectionMode);
    m_toolbar->setVisible(selectionMode);
    m_toolbar->setInTrash(trash);
    // The mode is passed on its own because the two reasons differ: entering selection mode puts a
    // shifted body back at once, which being disabled by a wider window or the trash does not by
    // itself ask for.
    m_swipe->setSwipeEnabled(!isWide() && !selectionMode && !trash, selectionMode);
    updateHeader();
    placeFab();
}

void NoteListView::updateSelectionBars()
{
    const QStringList& selected = m_services.selectedNotes.state();
    // The total is the number of rows loaded so far, the same set that the select all action
    // takes.
    m_selectionHeader->setCounts(selected.size(), m_services.notes.state().items.size());
    m_toolbar->setSelectedCount(selected.size());
    const std::optional<QString>& opened = m_services.openedNote.state();
    // An empty id counts as no open note, just as in triggerSwipeOpen. The two tests have to
    // agree, or the panel would announce something other than what the swipe opens.
    m_swipe->setContinueEditing((opened && !opened->isEmpty()) || !selected.isEmpty());
}

void NoteListView::onSelectionModeChanged()
{
    const bool on = m_services.selectionMode.state();
    // Drops the highlight on the step from off to on and leaves it alone when the signal comes
    // without such a step.
    if (on && !m_lastSelectionMode) {
        setHighlight(std::nullopt);
    }
    m_lastSelectionMode = on;
    updateChrome();
}

// Chooses one of three pages. An error wins even if rows are loaded. The empty page needs a
// finished load, so while a first page is on its way the list page is shown without rows.
void NoteListView::updateArea()
{
    const NoteListState& state = m_services.notes.state();
    if (state.loadError) {
        // Retry uses this copy, so it repeats the request for the filter in force when the error
        // was shown. The query is read at the moment of the click.
        m_errorFilter = m_services.filter.state();
        m_errorTitle->setText(localized("Failed to load note", "加载笔记失败"));
        m_errorText->setText(platform::Logging::describe(state.loadError));
        if (auto* retry = m_errorPanel->findChild<QPushButton*>(QStringLiteral("note-list-retry"))) {
            retry->setText(localized("Retry", "重试"));
        }
        m_area->setCurrentWidget(m_errorPanel);
    } else if (state.items.isEmpty() && !state.isLoading) {
        const NoteListPanelTexts texts =
            NoteListPanelTexts::empty(m_services.filter.state().type(), !m_appliedQuery.isEmpty());
        m_emptyTitle->setText(texts.title);
        m_emptyHint->setText(texts.hint);
        m_area->setCurrentWidget(m_emptyPanel);
    } else {
        m_area->setCurrentWidget(m_list);
    }
    // The repaint timer runs while there is something to animate: loading has to be under way and
    // the list has to be the page on show.
    if (state.isLoading && m_area->currentWidget() == m_list) {
        m_loadingTick->start();
    } else {
        m_loadingTick->stop();
    }
}

bool NoteListView::isSearchDebouncePending() const
{
    return m_debounce->isActive();
}

void NoteListView::flushSearchDebounce()
{
    // Applies a pending query at once instead of waiting for the timer. With nothing pending there
    // is nothing to apply, and the call has no effect.
    if (m_debounce->isActive()) {
        m_debounce->stop();
        onSearchDebounce();
    }
}

void NoteListView::onSearchChanged()
{
    // Runs for every change of the text that is not made behind a signal blocker, including text
    // written through the interaction's own callback.
    m_searchInteraction->onSearchTextEditedByUser();
    // Starting a running timer sets it back to its full interval, so the query is applied once
    // typing has paused for kSearchDebounceMs, not after each letter.
    m_debounce->start();
}

void NoteListView::onSearchDebounce()
{
    // Spaces at the ends do not count: after "tax" has been applied, typing "tax " starts no new
    // refresh.
    const QString query = m_search->text().trimmed();
    if (query != m_appliedQuery) {
        applySearchQueryAndRefresh(query);
    }
}

void NoteListView::applySearchQueryAndRefresh(const QString& query)
{
    // Stored first, because queryOrNone reads this member when the refresh below is asked for.
    m_appliedQuery = query;
    setHighlight(std::nullopt);
    m_search->setClearButtonVisible(!m_appliedQuery.isEmpty());
    m_model->setSearching(!m_appliedQuery.isEmpty());
    (void)m_services.notes.refresh(m_services.filter.state(), queryOrNone());
}

void NoteListView::handleClearSearch(bool keepFocus)
{
    // A query still waiting would otherwise come up after the field has been cleared.
    m_debounce->stop();
    {
        // Keeps the emptying of the field from reaching onSearchChanged, which would report a
        // user's edit and start the debounce again. What the change would have led to is done by
        // hand below.
        const QSignalBlocker blocker(m_search);
        m_search->setText(QString());
    }
    m_appliedQuery.clear();
    m_search->setClearButtonVisible(false);
    m_model->setSearching(false);
    if (keepFocus) {
        m_search->setFocus();
    }
    (void)m_services.notes.refresh(m_services.filter.state(), std::nullopt);
}

void NoteListView::onFilterChanged()
{
    const spaces::FilterState next = m_services.filter.state();
    // The notifier can signal without a different filter. Going on would reload the rows and throw
    // away the user's selection for nothing.
    if (next == m_lastFilter) {
        return;
    }
    m_lastFilter = next;
    // The stored offset belongs to the rows of the earlier filter and would be a random place
    // among the new ones.
    m_pendingOffset = 0;
    // After the current frame, as the holders settle.
    QTimer::singleShot(0, this, &NoteListView::applyFilterChange);
}

void NoteListView::applyFilterChange()
{
    // Read again instead of passed in: if the filter changes twice before this runs, both queued
    // calls apply the newest one.
    const spaces::FilterState filter = m_services.filter.state();
    const bool trash = filter.isTrash();
    // The search field is hidden in the trash, so a query left in force would filter the rows
    // without the user seeing why. The blocker keeps the debounce from starting.
    if (trash && !m_appliedQuery.isEmpty()) {
        m_debounce->stop();
        {
            const QSignalBlocker blocker(m_search);
            m_search->setText(QString());
        }
        m_appliedQuery.clear();
        m_search->setClearButtonVisible(false);
        m_model->setSearching(false);
    }
    setHighlight(std::nullopt);
    m_model->setInTrash(trash);
    (void)m_services.notes.refresh(filter, trash ? std::nullopt : queryOrNone());
    // The selected ids belong to the rows of the old filter and must not be acted on in the new
    // one, above all when entering or leaving the trash.
    m_services.selectionMode.disable();
    m_services.selectedNotes.clear();
    // Switching the mode off updates the bars through its own signal if it was on. This call
    // covers the usual case in which it was off already and just the filter has changed.
    updateChrome();
    updateArea();
}

void NoteListView::onScroll()
{
    // Scrolled before the stored offset could be reached: the user's place wins.
    m_pendingOffset = 0;
    const NoteListState& state = m_services.notes.state();
    // A jump to the end shows the rows loaded so far; it asks for no page.
    if (state.isLoading || state.isLoadCompleted || isBoundaryScrollRunning()) {
        return;
    }
    const QScrollBar* bar = m_list->verticalScrollBar();
    // Asks for the next page before the end is reached, from kLoadMoreDistance pixels above the
    // lowest position. While isLoading is set, the remaining steps of the same scroll return early
    // and ask for nothing more.
    if (bar->value() >= bar->maximum() - kLoadMoreDistance) {
        (void)m_services.notes.loadNotes(m_services.filter.state(), queryOrNone());
    }
}

void NoteListView::onSearchFocusRequest()
{
    const int tick = m_services.searchFocusRequest.state();
    // The state is a counter, and a new number is what makes a request. Several requests in a row
    // therefore each count, even though the field already has focus.
    if (tick == m_lastFocusTick) {
        return;
    }
    m_lastFocusTick = tick;
    m_search->setFocus(Qt::ShortcutFocusReason);
    // Selects the text one turn of the event loop later, when the handling of the focus change is
    // over and can no longer undo the selection.
    QTimer::singleShot(0, m_search, [search = QPointer<NoteListSearchField>(m_search)] {
        if (search) {
            search->selectAll();
        }
    });
}

// Moves the keyboard highlight to a row, or removes it when there is no index. With markScroll the
// row is also brought into view; callers that scroll by themselves, or must leave the user's place
// alone, pass false.
void NoteListView::setHighlight(std::optional<qsizetype> index, bool markScroll)
{
    if (index == m_highlight) {
        return;
    }
    // A realignment still active was meant for the old row. ensureHighlightVisible turns it on
    // again if the new one is to be followed.
    m_alignHighlight = false;
    m_highlight = index;
    m_model->setHighlight(index);
    // The highlight is the list's keyboard row: as its current row too, it is the row a screen
    // reader reads and the focus ring marks. The highlight scrolls itself, only when asked.
    const bool autoScroll = m_list->hasAutoScroll();
    m_list->setAutoScroll(false);
    // NoUpdate moves the current index and leaves Qt's selection as it is. With auto scroll on,
    // the view would scroll to the new current row by itself, even when markScroll is false.
    m_list->selectionModel()->setCurrentIndex(
        index ? m_model->index(static_cast<int>(*index)) : QModelIndex(),
        QItemSelectionModel::NoUpdate);
    m_list->setAutoScroll(autoScroll);
    if (index && markScroll) {
        m_scrollGate.setPending();
        ensureHighlightVisible();
    }
}

void NoteListView::ensureHighlightVisible()
{
    // Goes on for a request that setHighlight has marked at the gate; consuming it means one
    // request scrolls once.
    if (!m_highlight || !m_scrollGate.consume()) {
        return;
    }
    const qsizetype index = *m_highlight;
    // The model's count, not the notifier's: the index is about to be used on the model, whose
    // rows may be fewer.
    const qsizetype count = m_model->noteCount();
    if (index < 0 || index >= count) {
        return;
    }
    QScrollBar* bar = m_list->verticalScrollBar();
    const QRect viewport = m_list->viewport()->rect();
    const QRect row = m_list->visualRect(m_model->index(static_cast<int>(index)));
    // A row far outside the viewport is only estimated: first jump to its proportional place,
    // where the rows around it get measured, then bring it fully into view.
    if (bar->maximum() > 0 && (row.bottom() < -viewport.height() ||
                               row.top() > viewport.bottom() + viewport.height())) {
        // Row 500 of 1000 with a maximum of 20000 jumps to 10000. The division is done in double,
        // as whole numbers would give 0 for every row.
        bar->setValue(static_cast<int>(static_cast<double>(index) / static_cast<double>(count) *
                                       bar->maximum()));
    }
    m_list->scrollTo(m_model->index(static_cast<int>(index)), QAbstractItemView::EnsureVisible);
    // Rows are measured when painted, which moves the row by whatever the estimates were off:
    // it aligns again after each such relayout until the user scrolls or it moves elsewhere.
    m_alignHighlight = true;
}

void NoteListView::realignHighlight()
{
    // Called for each height that changes, so calls that have nothing to align are turned away
    // before a timer is queued.
    if (!m_alignHighlight || !m_highlight || *m_highlight >= m_model->noteCount()) {
        return;
    }
    // Scrolling waits until the relayout that reported the new height is over. The tests are
    // repeated then, because a scroll, a new highlight or a removed row may have come in between.
    QTimer::singleShot(0, this, [self = QPointer<NoteListView>(this)] {
        if (self && self->m_alignHighlight && self->m_highlight &&
            *self->m_highlight < self->m_model->noteCount()) {
            self->m_list->scrollTo(self->m_model->index(static_cast<int>(*self->m_highlight)),
                                   QAbstractItemView::EnsureVisible);
        }
    });
}

void NoteListView::activateListNavAt(qsizetype index)
{
    // Highlight first, then focus: the list drops its highlight when it loses focus, not when it
    // gains it. The search field must have given up focus before this call, or its focus change
    // would remove the highlight again.
    setHighlight(index);
    m_list->setFocus(Qt::MouseFocusReason);
}

bool NoteListView::isBoundaryScrollRunning() const
{
    return m_boundaryScroll->state() == QAbstractAnimation::Running;
}

bool NoteListView::handleListKeyEvent(const QKeyEvent& event)
{
    // Arrow keys on the list belong to the wide layout. In selection mode, or while the field has
    // focus, the key goes on to its usual receiver.
    if (m_search->hasFocus() || m_services.selectionMode.state() || !isWide()) {
        return false;
    }
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier,
    // so either one counts on every platform.
    const bool mod = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        handleArrow(event.key() == Qt::Key_Up, mod);
        return true;
    // Used up even without a highlight, so the list view's own handling of Return does not see it.
    case Qt::Key_Return:
        if (m_highlight) {
            openNoteAtListIndex(*m_highlight, true);
        }
        return true;
    default:
        return false;
    }
}

bool NoteListView::handleSearchHardwareKey(const QKeyEvent& event)
{
    if (!m_search->hasFocus()) {
        return false;
    }
    const bool mod = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Plain arrows return false here and go on to the key handler set on the field, which leads to
    // the interaction object.
    if (mod && (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down)) {
        jumpToBoundary(event.key() == Qt::Key_Up);
        return true;
    }
    return false;
}

void NoteListView::handleArrow(bool isUp, bool modPressed)
{
    if (modPressed) {
        jumpToBoundary(isUp);
    } else {
        moveListNavHighlight(isUp);
    }
}

void NoteListView::moveListNavHighlight(bool isUp)
{
    const NoteListState& state = m_services.notes.state();
    const qsizetype count = state.items.size();
    if (count == 0) {
        setHighlight(std::nullopt);
        return;
    }
    const std::optional<qsizetype> previous = m_highlight;
    // With a highlight the step starts from it. Without one the visible edge is handed over as the
    // starting point, so the highlight appears where the user is looking and not at the far end of
    // the list.
    const qsizetype next = nextArrowHighlightIndex(
        previous, count, isUp, previous ? std::nullopt : viewportEdgeRow(isUp));
    setHighlight(next);
    // Only a downward step onto the last row from an existing highlight asks for more: 18 to 19 of
    // 20 does, a highlight that first appears on row 19 does not.
    if (!isUp && previous && next == count - 1) {
        loadMoreNotesIfNeeded();
    }
}

void NoteListView::jumpToBoundary(bool isUp)
{
    const qsizetype count = m_services.notes.state().items.size();
    // The empty and error pages have no row to jump to, even if the notifier still holds rows
    // behind an error.
    if (count == 0 || m_area->currentWidget() != m_list) {
        return;
    }
    const qsizetype target = isUp ? 0 : count - 1;
    // setHighlight returns early for an unchanged index, so the repaint is asked for directly.
    // Otherwise the scroll is left to the animation below, hence false for markScroll.
    if (m_highlight == target) {
        m_list->viewport()->update();
    } else {
        setHighlight(target, false);
    }
    QScrollBar* bar = m_list->verticalScrollBar();
    // A second jump may come while the first is still moving. Stopping it first lets the new one
    // start from where the bar is now.
    m_boundaryScroll->stop();
    m_boundaryScroll->setStartValue(bar->value());
    m_boundaryScroll->setEndValue(isUp ? 0 : bar->maximum());
    m_boundaryScroll->start();
}

void NoteListView::loadMoreNotesIfNeeded()
{
    const NoteListState& state = m_services.notes.state();
    if (state.isLoading || state.isLoadCompleted) {
        return;
    }
    (void)m_services.notes.loadNotes(m_services.filter.state(), queryOrNone());
}

void NoteListView::scheduleReachCheck()
{
    // Several changes in one turn of the event loop share a single check; the flag is lowered just
    // before that check runs, so a change it causes can queue the next.
    if (m_reachCheckPending) {
        return;
    }
    m_reachCheckPending = true;
    // Once the change is over: never from inside the model's update.
    QTimer::singleShot(0, this, [this] {
        m_reachCheckPending = false;
        loadMoreIfTheEndIsInReach();
    });
}

// Covers what onScroll cannot: a first page shorter than the viewport leaves nothing to scroll, so
// no scroll would ever ask for the second. Each page that arrives changes the notifier and queues
// another check, until the end lies out of reach, everything is loaded or a load fails.
void NoteListView::loadMoreIfTheEndIsInReach()
{
    const NoteListState& state = m_services.notes.state();
    if (state.isLoading || state.isLoadCompleted || state.loadError || state.items.isEmpty() ||
        m_area->currentWidget() != m_list || !m_list->isVisible() || isBoundaryScrollRunning()) {
        return;
    }
    // The last entry's place lays out a pending change first, so it is where the view shows it;
    // the same reach as a scroll's: within kLoadMoreDistance below the viewport.
    const QRect last = m_list->visualRect(m_model->index(m_model->rowCount() - 1));
    // In a viewport 800 px high a last entry ending at 640 asks for another page. An invalid
    // rectangle means the entry has no place in the layout, and nothing is asked for.
    if (last.isValid() && last.bottom() <= m_list->viewport()->height() + kLoadMoreDistance) {
        (void)m_services.notes.loadNotes(m_services.filter.state(), queryOrNone());
    }
}

void NoteListView::onNoteListItemsChanged()
{
    // Both lists are kept as values, since m_shownRows is overwritten below and the comparison
    // still needs the old rows.
    const NoteRows previous = m_shownRows;
    const NoteRows next = m_services.notes.state().items;
    if (previous == next) {
        return;
    }
    // Updated before the test for a highlight, so the next change is compared with the rows now
    // shown even if nothing was highlighted this time.
    m_shownRows = next;
    if (!m_highlight) {
        return;
    }
    // Kept when the old rows are still in place at the front: a further page or a row
    // replaced in place. A refresh (which empties the rows first), a removal or an insertion
    // drops it.
    bool keep = !previous.isEmpty() && !next.isEmpty() && next.size() >= previous.size();
    if (keep) {
        // Looks at the changed ranges within the old length and compares ids, not contents. A B C
        // becoming A B C D, or B with a new title, keeps the highlight; X A B C has another id in
        // first place and drops it.
        for (const auto& [first, last] : next.changedSince(previous)) {
            for (qsizetype i = first; keep && i <= last && i < previous.size(); ++i) {
                keep = previous.at(i).id == next.at(i).id;
            }
        }
    }
    const qsizetype highlighted = *m_highlight;
    // Left empty unless the highlighted note is found again by its id; an empty value removes the
    // highlight below.
    std::optional<qsizetype> found;
    if (keep && highlighted >= 0 && highlighted < previous.size()) {
        if (const qsizetype at = next.indexOf(previous.at(highlighted).id); at >= 0) {
            found = at;
        }
    }
    QPointer<NoteListView> self(this);
    // Applied after the current change has been handled by all its receivers. The highlight may
    // have been removed by then, in which case it must not come back.
    QTimer::singleShot(0, this, [self, found] {
        if (!self || !self->m_highlight) {
            return;
        }
        if (found) {
            self->setHighlight(found, false);
        } else {
            self->setHighlight(std::nullopt);
        }
    });
}

// The order of the cases decides what a tap means: the trash has its own rules, selection mode
// comes before the modifiers, and Shift wins over Ctrl or Cmd when both are held. What remains is
// a plain tap that opens the note.
void NoteListView::handleNoteTap(const QString& id, qsizetype index,
                                 Qt::KeyboardModifiers modifiers)
{
    if (m_services.filter.state().isTrash()) {
        handleTrashNoteTap(id, index);
        return;
    }
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (m_services.selectionMode.state()) {
        setHighlight(std::nullopt);
        if (shift) {
            applyShiftRangeSelection(id);
        } else {
            // The tapped note becomes the anchor even when the toggle removed it, so a Shift tap
            // that follows ranges from here.
            m_services.selectedNotes.toggle(id);
            m_anchor = id;
        }
        return;
    }
    if (shift) {
        setHighlight(std::nullopt);
        m_services.selectionMode.enable();
        applyShiftRangeSelection(id);
        return;
    }
    if (command) {
        setHighlight(std::nullopt);
        m_services.selectionMode.enable();
        // Selection mode starts with the tapped note alone. The opened note, which a plain tap had
        // put in the selection, is replaced and not added to.
        m_services.selectedNotes.replace({id});
        m_anchor = id;
        return;
    }
    // Has to come before activateListNavAt: the field's loss of focus removes the highlight, which
    // would undo the one set there.
    if (m_search->hasFocus()) {
        m_search->clearFocus();
    }
    m_services.openedNote.set(id);
    m_services.selectedNotes.replace({id});
    m_anchor = id;
    // In the wide layout the opened note is shown beside the list, which keeps the keyboard. In a
    // narrow window the note takes the list's place, so the highlight goes and a navigation
    // follows.
    if (isWide()) {
        activateListNavAt(index);
        return;
    }
    setHighlight(std::nullopt);
    m_services.goToLocation(QStringLiteral("/note/") + id);
    ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("noteTap.go"));
}

void NoteListView::handleNoteLongPress(const QString& id)
{
    if (m_services.filter.state().isTrash()) {
        return;
    }
    setHighlight(std::nullopt);
    // Read before the mode is switched on. The first long press starts a selection with this note
    // alone, dropping the opened note from it; a later one adds to what is selected.
    const bool wasOn = m_services.selectionMode.state();
    m_services.selectionMode.enable();
    if (wasOn) {
        m_services.selectedNotes.add(id);
    } else {
        m_services.selectedNotes.replace({id});
    }
    m_anchor = id;
}

void NoteListView::handleSelectionModeToggle(const QString& id)
{
    m_services.selectedNotes.toggle(id);
    setHighlight(std::nullopt);
}

// Selects everything between the anchor and the tapped note, both included, and drops what was
// selected outside. With the anchor on row 2 a Shift tap on row 5 selects rows 2 to 5; the anchor
// then moves to row 5.
void NoteListView::applyShiftRangeSelection(const QString& id)
{
    const NoteRows& rows = m_services.notes.state().items;
    std::optional<qsizetype> from = resolveAnchorIndex(m_anchor, rows);
    // Before any tap, or when the anchor's row is no longer in the list, the range starts at the
    // opened note.
    if (!from) {
        from = resolveAnchorIndex(m_services.openedNote.state(), rows);
    }
    const qsizetype to = rows.indexOf(id);
    // Without a start or without the tapped row among the loaded ones there is no range, and the
    // tapped note is selected by itself.
    if (!from || to < 0) {
        m_services.selectedNotes.replace({id});
    } else {
        m_services.selectedNotes.replace(noteIdsInInclusiveRange(*from, rows, to));
    }
    m_anchor = id;
}

// Modifiers have no meaning in the trash: a tap toggles in selection mode and opens otherwise. The
// search field is hidden there, so no focus has to be cleared before the list takes it.
void NoteListView::handleTrashNoteTap(const QString& id, qsizetype index)
{
    if (m_services.selectionMode.state()) {
        setHighlight(std::nullopt);
        m_services.selectedNotes.toggle(id);
        return;
    }
    m_services.openedNote.set(id);
    m_services.selectedNotes.replace({id});
    m_anchor = id;
    if (isWide()) {
        activateListNavAt(index);
        return;
    }
    setHighlight(std::nullopt);
    m_services.goToLocation(QStringLiteral("/note/") + id);
}

void NoteListView::openNoteAtListIndex(qsizetype index, bool keepListNavOnWideScreen,
                                       bool keepSearchFocus)
{
    const NoteRows& rows = m_services.notes.state().items;
    // The index comes from a highlight that may be older than the rows, so it is checked against
    // the present ones.
    if (index < 0 || index >= rows.size()) {
        return;
    }
    openNoteById(rows.at(index).id, index, keepListNavOnWideScreen, keepSearchFocus);
}

// Opens a note from the keyboard. Selection mode ignores it, so the selection cannot be replaced
// by a stray Return.
void NoteListView::openNoteById(const QString& id, qsizetype index,
                                bool keepListNavOnWideScreen, bool keepSearchFocus)
{
    if (m_services.selectionMode.state()) {
        return;
    }
    // Done before the highlight is settled, since the field's loss of focus removes the highlight.
    if (!keepSearchFocus && m_search->hasFocus()) {
        m_search->clearFocus();
    }
    // The highlight survives in two cases: the user goes on typing in the field, or goes on moving
    // through the list, which needs the wide layout and the list's focus. A negative index keeps
    // the present highlight where it is.
    const bool keepHighlight =
        keepSearchFocus || (keepListNavOnWideScreen && isWide() && m_list->hasFocus());
    if (keepHighlight) {
        if (index >= 0) {
            setHighlight(index, false);
        }
    } else {
        setHighlight(std::nullopt);
    }
    m_services.openedNote.set(id);
    m_services.selectedNotes.replace({id});
    m_anchor = id;
    // The wide layout opens the note without a navigation, so the page view and the event are
    // reported from here. The narrow one goes through goToLocation and reports nothing at this
    // point.
    if (isWide()) {
        m_services.analytics.trackPageView(QStringLiteral("/note"), QStringLiteral("noteDetail"));
        m_services.analytics.trackEvent(
            QStringLiteral("note_open"),
            {{QStringLiteral("source"),
              analytics::AnalyticsService::mapOpenReasonSource(QStringLiteral("open_note"))}});
        return;
    }
    m_services.goToLocation(QStringLiteral("/note/") + id);
}

QCoro::Task<void> NoteListView::handleNoteListPullRefresh()
{
    // The copy keeps the flag itself in existence after the view is destroyed; the destructor sets
    // it to false.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_search->hasFocus()) {
        m_search->clearFocus();
    }
    NoteListNotifier& notes = m_services.notes;
    try {
        co_await notes.refresh(m_services.filter.state(), queryOrNone());
    } catch (...) {
        // Uses no member of the view, so it may run before the alive flag has been looked at.
        platform::Logging::logFailure(lcNoteListView(),
                                      QStringLiteral("Pull to refresh of the note list failed:"),
                                      std::current_exception());
        co_return;
    }
    if (!*alive) {
        co_return;
    }
    const NoteListState& state = notes.state();
    // A list with rows shows by itself that the refresh worked, and an error has its own page.
    // Only an empty result would look as if nothing had happened.
    if (!state.loadError && state.items.isEmpty()) {
        ui_kit::showToast(this,
                          localized("List refreshed. No notes yet.", "列表已刷新，暂无笔记"),
                          ui_kit::ToastKind::info);
    }
}

void NoteListView::syncNoteListShortcutFocus()
{
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == m_search || focus == m_list);
    // Written when the value differs, so moving focus between the field and the list, which count
    // as one, does not notify anyone needlessly.
    if (m_services.shortcutFocus.state().noteListFocused != focused) {
        m_services.shortcutFocus.setNoteListFocused(focused);
    }
}

// Finds the note where a first arrow press should begin. With rows 4 to 11 in view, Up gives 11
// and Down gives 4. There is no answer without notes, with another page on show or before the rows
// are laid out.
std::optional<qsizetype> NoteListView::viewportEdgeRow(bool isUp) const
{
    const qsizetype count = m_model->noteCount();
    if (count < 1 || m_area->currentWidget() != m_list) {
        return std::nullopt;
    }
    const QRect viewport = m_list->viewport()->rect();
    if (viewport.isEmpty()) {
        return std::nullopt;
    }
    // Probes one pixel inside the corner, where the first visible entry lies.
    const QModelIndex first = m_list->indexAt(QPoint(1, 1));
    QModelIndex last = m_list->indexAt(QPoint(1, viewport.bottom() - 1));
    if (!first.isValid()) {
        return std::nullopt;
    }
    // Nothing at the bottom edge means the rows end above it, so the last note counts. The model
    // can hold entries that are not notes, and the limit keeps such a row from being returned.
    qsizetype lastRow = last.isValid() ? last.row() : count - 1;
    lastRow = std::min(lastRow, count - 1);
    const qsizetype firstRow = std::min<qsizetype>(first.row(), count - 1);
    return isUp ? lastRow : firstRow;
}

// Consumes just the keys that handleListKeyEvent has acted on; every other event is observed and
// passed on, so the list keeps its own scrolling and the delegate its taps.
bool NoteListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        handleListKeyEvent(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == m_list && (event->type() == QEvent::FocusIn ||
                              event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusOut) {
            setHighlight(std::nullopt);
        }
        syncNoteListShortcutFocus();
    }
    if (watched == m_list->viewport()) {
        watchRowPress(event);
        // A list that becomes visible or taller can bring its end into reach without any
        // scrolling.
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            scheduleReachCheck();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoteListView::watchRowPress(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        // The user is scrolling now; aligning the highlight again after the next relayout would
        // pull the list back.
        m_alignHighlight = false;
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The reset applies to every button, so a right click also ends a long press that is still
        // counting and starts with clean flags.
        m_alignHighlight = false;
        m_longPress->stop();
        m_longPressFired = false;
        m_tapCancelled = false;
        m_pressId.clear();
        if (mouse->button() != Qt::LeftButton) {
            break;
        }
        m_pressPos = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(*m_pressPos);
        // Other kinds of entries, which are not notes, leave the press id empty and start no long
        // press.
        if (index.isValid() && m_model->kindAt(index.row()) == NoteListModel::EntryKind::note) {
            m_pressId = m_model->noteAt(index.row()).id;
            m_longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both directions: with a drag distance of 10, a move by 6 and
        // 5 px counts and one by 6 and 3 does not. Moves without a press are skipped because the
        // position is empty then.
        if (m_pressPos && (mouse->position().toPoint() - *m_pressPos).manhattanLength() >=
                              QApplication::startDragDistance()) {
            // A drag (a scroll, a pull, a swipe) is no tap and no long press.
            m_longPress->stop();
            m_tapCancelled = true;
            m_pressPos.reset();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The cancelled and fired flags stay as they are, since the tap that belongs to this
        // release may still be reported.
        m_longPress->stop();
        m_pressPos.reset();
        break;
    default:
        break;
    }
}

void NoteListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can cross the wide limit, changes the room for the title and moves the corner in
    // which the floating button sits; updateChrome deals with all three.
    updateChrome();
}

void NoteListView::placeFab()
{
    // In a view of 400 x 700 the button's top left corner is at 336, 636, which leaves 16 px to
    // the right and bottom edges.
    m_fab->move(width() - kFabSize - kFabMargin, height() - kFabSize - kFabMargin);
}

QString NoteListView::deleteConfirmationMessage(qsizetype count, bool permanent)
{
    const QString n = QString::number(count);
    if (permanent) {
        return localized("Are you sure you want to permanently delete ", "确定要彻底删除 ") + n +
               localized(" note(s)? This action cannot be undone.", " 条笔记吗？此操作无法撤销。");
    }
    return localized("Are you sure you want to delete ", "确定要删除 ") + n +
           localized(" note(s)?", " 条笔记吗？");
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// and references would be dangling by then.
QCoro::Task<void> NoteListView::handleContextMenu(QString id, QPoint globalPos)
{
    // With A and B selected, a menu opened on B acts on both; opened on C, it selects C and acts
    // on that alone.
    if (!m_services.selectedNotes.state().contains(id)) {
        m_services.selectedNotes.replace({id});
    }
    if (window() == nullptr || !window()->isVisible()) {
        qCWarning(lcNoteListView) << "no window to show the note menu in";
        co_return;
    }
    const bool inTrash = m_services.filter.state().isTrash();
    // Fixed before the menu opens, so the action applies to the notes the user saw marked even if
    // the selection changes meanwhile.
    const QStringList ids = m_services.selectedNotes.state();
    const QString count = QString::number(ids.size());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* menu = new ui_kit::AppPopupMenu(this);
    menu->setObjectName(QStringLiteral("note-list-context-menu"));
    if (!inTrash) {
        menu->addItem(buildNoteMenuItem(NoteListActionIcon::pinOutline,
                                        localized("Pin", "置顶"), QStringLiteral("pin"),
                                        theme.scheme.onSurface));
        menu->addItem(buildNoteMenuItem(NoteListActionIcon::pinFilled,
                                        localized("Unpin", "取消置顶"), QStringLiteral("unpin"),
                                        theme.scheme.onSurface));
    }
    menu->addItem(ui_kit::buildIconTextMenuItem(this, ui_kit::AppIcon::deleteOutline,
                                                localized("Delete", "删除"),
                                                QStringLiteral("delete"), true,
                                                theme.scheme.error));
    const std::shared_ptr<bool> alive = m_alive;
    // Marks the affected rows while the menu is open. The mark is removed for every outcome, but
    // after the alive check, because the model belongs to the view.
    m_model->setMenuTargets(ids);
    const QVariant choice = co_await menu->exec(this, globalPos);
    if (!*alive) {
        co_return;
    }
    m_model->setMenuTargets({});
    // The menu was closed without a choice.
    if (!choice.isValid()) {
        co_return;
    }
    const QString action = choice.toString();
    // These strings have to match the values given to the entries above.
    if (action == QLatin1String("pin")) {
        co_await handleSetPinnedForNotes(
            ids, true, localized("Pinned ", "已置顶 ") + count + localized(" notes", " 条笔记"));
    } else if (action == QLatin1String("unpin")) {
        co_await handleSetPinnedForNotes(ids, false,
                                         localized("Unpinned ", "已取消置顶 ") + count +
                                             localized(" notes", " 条笔记"));
    } else if (action == QLatin1String("delete")) {
        co_await handleDeleteWithConfirmation(ids, ids.size(), inTrash);
    }
}

ui_kit::AppPopupMenuItem* NoteListView::buildNoteMenuItem(NoteListActionIcon icon,
                                                         const QString& label,
                                                         const QString& value,
                                                         const QColor& color)
{
    // The shared entry's layout and metrics with this list's own glyph.
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    // Rounds to the nearest pixel instead of cutting off: 13.5 becomes 14, not 13.
    const auto px = [](double value) { return static_cast<int>(std::lround(value)); };
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    const int padding = px(compact.popupMenuIconTileContentPaddingH());
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(0);
    const int iconSize = px(compact.popupMenuIconSize());
    auto* glyph = new QLabel;
    glyph->setFixedSize(iconSize, iconSize);
    ui_kit::ThemeBinding::setLabelIcon(glyph, NoteListActionIcons::icon(icon, color, iconSize), iconSize);
    row->addWidget(glyph);
    row->addSpacing(px(compact.popupMenuIconTextGap()));
    auto* text = new ui_kit::ElidedLabel(label);
    text->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
    row->addWidget(text, 1);
    // An elided label can shrink, so the entry states the width its full text needs. With a
    // padding of 12, an icon of 18, a gap of 8 and a text of 60 that is 24 + 18 + 8 + 60 = 110.
    content->setMinimumWidth(padding * 2 + iconSize + px(compact.popupMenuIconTextGap()) +
                             text->fontMetrics().horizontalAdvance(label));
    return new ui_kit::AppPopupMenuItem(content, value, true, px(compact.popupMenuItemHeight()),
                                        px(compact.popupMenuTextHorizontalPadding()));
}

QCoro::Task<void> NoteListView::handleSetPinnedForNotes(QStringList ids, bool pinned,
                                                        QString successText)
{
    // Without ids there is nothing to change, and going on would end in a message about 0 notes.
    if (ids.isEmpty()) {
        co_return;
    }
    co_await runSelectionAction(m_services.notes.setPinnedForNotes(ids, pinned),
                                std::move(successText));
}

QCoro::Task<void> NoteListView::handleRestoreNotes(QStringList ids)
{
    const QString text = localized("Restored ", "已恢复 ") + QString::number(ids.size()) +
                         localized(" notes", " 条笔记");
    co_await runSelectionAction(m_services.notes.restoreNotes(ids), text);
}

// Shared end of pinning and restoring. A QCoro task starts as soon as its function is called, so
// the action is already under way when it gets here. Success reports and leaves selection mode; a
// failure reports and keeps the selection, so the user can try again. If the view is gone, neither
// says anything.
QCoro::Task<void> NoteListView::runSelectionAction(QCoro::Task<void> action, QString successText)
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await std::move(action);
    } catch (...) {
        if (*alive) {
            ui_kit::showToast(this,
                              localized("Operation failed: ", "操作失败：") +
                                  platform::Logging::describe(std::current_exception()),
                              ui_kit::ToastKind::error);
        }
        co_return;
    }
    if (!*alive) {
        co_return;
    }
    ui_kit::showToast(this, successText, ui_kit::ToastKind::success);
    m_services.selectionMode.disable();
    m_services.selectedNotes.clear();
}

QCoro::Task<bool> NoteListView::confirmDeletion(qsizetype count, bool permanent)
{
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, localized("Delete", "删除"), deleteConfirmationMessage(count, permanent),
        {ui_kit::AppAlertAction{QStringLiteral("cancel"), localized("Cancel", "取消")},
         ui_kit::AppAlertAction{QStringLiteral("delete"), localized("Delete", "删除"),
                                ui_kit::AppAlertActionStyle::danger}});
    // Closing it any other way counts as no.
    co_return answer == QLatin1String("delete");
}

// Asks first, then lets the editor go, then deletes. A refusal or a failure leaves the selection
// as it was.
QCoro::Task<void> NoteListView::handleDeleteWithConfirmation(QStringList ids, qsizetype count,
                                                             bool permanent)
{
    // The question can outlive the view that asked it (a window crossing 600 px builds its
    // list again while the dialog stays open): a confirmed delete is carried out all the same,
    // so everything it needs is taken from the view before the wait.
    const std::shared_ptr<bool> alive = m_alive;
    // The window can be closed during the wait too, and the pointer is null then. The notifiers
    // are taken as references and the editor's functions as a copy, since m_services ends with the
    // view.
    const QPointer<QWidget> window = this->window();
    NoteListNotifier& notes = m_services.notes;
    OpenedNoteIdNotifier& openedNote = m_services.openedNote;
    NoteSelectionModeNotifier& selectionMode = m_services.selectionMode;
    SelectedNoteIdsNotifier& selectedNotes = m_services.selectedNotes;
    const NoteListEditorLink editor = m_services.editor;
    const bool confirmed = co_await confirmDeletion(count, permanent);
    if (!confirmed) {
        co_return;
    }
    // Told in the list's window, or in the window itself once the list is gone.
    const auto toast = [&](const QString& text, ui_kit::ToastKind kind) {
        // The flag is read each time a message is due, not once, because the view can also go
        // during the deletion. With neither view nor window left the message is dropped.
        if (QWidget* place = *alive ? static_cast<QWidget*>(this) : window.data()) {
            ui_kit::showToast(place, text, kind);
        }
    };
    try {
        // The editor lets go of the open note before it is deleted: its pending save lands
        // first, and nothing writes the note back afterwards.
        const bool wide = window && window->width() >= kWideWidth;
        // The width and the opened note are read after the answer, so they fit the layout of that
        // moment. In a narrow window no editor stands beside the list, and passing no note skips
        // the step.
        co_await resetWideScreenEditorIfDeletedSelectionContainsOpened(
            ids, wide ? openedNote.state() : std::nullopt, editor);
        co_await notes.deleteNotes(ids, permanent);
    } catch (...) {
        toast(localized("Operation failed: ", "操作失败：") +
                  platform::Logging::describe(std::current_exception()),
              ui_kit::ToastKind::error);
        co_return;
    }
    const QString n = QString::number(count);
    toast(permanent ? localized("Permanently deleted ", "已彻底删除 ") + n +
                          localized(" notes", " 条笔记")
                    : localized("Deleted ", "已删除 ") + n + localized(" notes", " 条笔记"),
          ui_kit::ToastKind::success);
    // These go through the references taken before the wait, so the selection is cleared even if
    // another view shows the list by now.
    selectionMode.disable();
    selectedNotes.clear();
}

// Uses its arguments and no member of the view, so it can run to its end after the view is gone.
// It does nothing unless the opened note is among the ids.
QCoro::Task<void> NoteListView::resetWideScreenEditorIfDeletedSelectionContainsOpened(
    QStringList ids, std::optional<QString> openedBeside, NoteListEditorLink editor)
{
    const QString opened = openedBeside.value_or(QString()).trimmed();
    if (ids.isEmpty() || opened.isEmpty()) {
        co_return;
    }
    bool containsOpened = false;
    for (const QString& id : ids) {
        // Both sides are trimmed, so an id with spaces around it still matches.
        containsOpened = containsOpened || id.trimmed() == opened;
    }
    if (!containsOpened) {
        co_return;
    }
    // A failure here is logged and goes no further: a session that could not be cleared does not
    // keep the note from being deleted. An absent function is skipped.
    if (editor.clearLastEditorSession) {
        try {
            co_await editor.clearLastEditorSession();
        } catch (...) {
            platform::Logging::logFailure(
                lcNoteListView(), QStringLiteral("Clearing the last editor session failed:"),
                std::current_exception());
        }
    }
    if (editor.clearEditorUiAfterUnlink) {
        // Not caught here: a failure reaches handleDeleteWithConfirmation, which reports it and
        // does not go on to delete the notes.
        co_await editor.clearEditorUiAfterUnlink();
    }
}

// Opens the note that is open, otherwise the first selected one, otherwise a new note. The first
// two cases match the test in updateSelectionBars that makes the panel offer to continue editing.
void NoteListView::triggerSwipeOpen()
{
    std::optional<QString> target = m_services.openedNote.state();
    if (target && target->isEmpty()) {
        target.reset();
    }
    if (!target && !m_services.selectedNotes.state().isEmpty()) {
        target = m_services.selectedNotes.state().constFirst();
    }
    if (m_search->hasFocus()) {
        m_search->clearFocus();
    }
    if (!target) {
        m_services.goToLocation(QStringLiteral("/note/new"));
    } else {
        // Sets the opened note and the selection as a plain tap does, so the list marks the right
        // row when the user returns to it.
        m_services.openedNote.set(*target);
        m_services.selectedNotes.replace({*target});
        m_services.goToLocation(QStringLiteral("/note/") + *target);
    }
    ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("leftFling.go"));
    // The body is still shifted at this point. It is put back with a delay, so the list does not
    // spring back in view while the editor is coming up.
    m_swipe->resetAfterNavigation();
}

} // namespace mirt::notes
