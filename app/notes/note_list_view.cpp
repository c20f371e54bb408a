#include "notes/note_list_view.h"

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "commands/app_command_palette_bus.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "notes/note_list_item_delegate.h"
#include "notes/note_list_model.h"
#include "notes/note_list_panel_texts.h"
#include "notes/note_list_pull_refresh.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_session_notifier.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "spaces/tag_utils.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcNoteListView, "mirt.notes.list_view")

namespace mirt::notes {

using platform::localized;
using spaces::FilterType;

namespace {

const QString kOffsetKey = QStringLiteral("note_list_main");
constexpr int kFabSize = 48;
constexpr int kFabMargin = 16;

// Scroll offsets kept for the life of the process, so a list view built again (after the wide
// column showed another tab) comes back where it was.
QHash<QString, int>& storedOffsets()
{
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
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setProperty("pullByMouse", true);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 80);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    area->setWidget(holder);
    area->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    return area;
}

QLabel* iconLabel(ui_kit::AppIcon icon, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(ui_kit::AppIcons::icon(icon, color, size).pixmap(size, size));
    return label;
}

// The navigation panel mark: a window with its left pane, the pane filled while it is open.
QIcon sidebarIcon(bool open, const QColor& color)
{
    constexpr int kSize = 20;
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(3, 4, 14, 12);
    const QRectF pane(frame.left(), frame.top(), 5, frame.height());
    if (open) {
        QPainterPath path;
        path.addRoundedRect(frame, 2, 2);
        painter.setClipPath(path);
        painter.fillRect(pane, color);
        painter.setClipping(false);
    }
    painter.setPen(QPen(color, 1.4));
    painter.drawRoundedRect(frame, 2, 2);
    painter.drawLine(pane.topRight(), pane.bottomRight());
    return QIcon(pixmap);
}

} // namespace

NoteListView::Services
NoteListView::servicesFrom(platform::ProviderContainer& container,
                           std::function<void(const QString&)> goToLocation,
                           std::function<std::optional<QString>(const std::optional<QString>&)>
                               spaceName)
{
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
    };
}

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
      m_lastFilter(m_services.filter.state()),
      m_lastFocusTick(m_services.searchFocusRequest.state())
{
    setObjectName(QStringLiteral("NoteListKey"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);

    m_list->setObjectName(QStringLiteral("note-list-rows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setResizeMode(QListView::Adjust);
    // One pass over the cached row heights: a batched layout would shrink the scroll range
    // while it grows back, and the clamped offset would look like a scroll to the end.
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);

    buildPanels();
    m_area->addWidget(m_list);
    m_area->addWidget(m_emptyPanel);
    m_area->addWidget(m_errorPanel);

    m_pull = new NoteListPullRefresh([this] { return handleNoteListPullRefresh(); }, m_area, this);
    m_pull->watch(m_list);
    m_pull->watch(m_emptyPanel);
    m_pull->watch(m_errorPanel);

    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    m_divider->setPalette(dividerPalette);

    buildHeader();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 6, 10, 8);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addWidget(m_divider);
    column->addWidget(m_pull, 1);

    m_fab->setObjectName(QStringLiteral("note-list-new-note-fab"));
    m_fab->setToolTip(localized("New Note", "新建笔记"));
    m_fab->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::add, theme.scheme.onPrimary, 24));
    m_fab->setIconSize(QSize(24, 24));
    m_fab->setFixedSize(kFabSize, kFabSize);
    m_fab->setFocusPolicy(Qt::NoFocus);
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none;"
                                        " border-radius: 14px; }")
                             .arg(theme.scheme.primary.name()));
    connect(m_fab, &QToolButton::clicked, this,
            [this] { m_services.dispatchCommand(QStringLiteral("app.cmd.create_note")); });

    m_debounce->setObjectName(QStringLiteral("note-list-search-debounce"));
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &NoteListView::onSearchDebounce);
    m_loadingTick->setInterval(16);
    connect(m_loadingTick, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));

    m_searchInteraction = std::make_unique<NoteListSearchInteraction>(
        m_services.searchSession,
        NoteListSearchInteraction::Callbacks{
            .readText = [this] { return m_search->text(); },
            .writeText = [this](const QString& text) { m_search->setText(text); },
            .applyQueryFromHistory =
                [this](const QString& text) {
                    const QString query = text.trimmed();
                    if (query != m_appliedQuery) {
                        applySearchQueryAndRefresh(query);
                    }
                },
            .setHighlight = [this](std::optional<qsizetype> index) { setHighlight(index); },
            .openNoteAt =
                [this](qsizetype index, bool keepSearchFocus, bool keepListNav) {
                    openNoteAtListIndex(index, keepListNav, keepSearchFocus);
                },
            .clearSearchKeepFocus = [this] { handleClearSearch(true); },
            .readRows = [this] { return m_services.notes.state().items; },
            .readHighlight = [this] { return m_highlight; },
            .readViewportEdge = [this](bool isUp) { return viewportEdgeRow(isUp); },
        });
    m_search->setKeyHandler([this](QKeyEvent* event) {
        return m_searchInteraction->handleSearchKeyEvent(*event, m_search->hasFocus());
    });
    connect(m_search, &QPlainTextEdit::textChanged, this, &NoteListView::onSearchChanged);
    connect(m_search, &NoteListSearchField::clearRequested, this,
            [this] { handleClearSearch(false); });
    connect(m_search, &NoteListSearchField::focusChanged, this, [this](bool focused) {
        if (!focused) {
            setHighlight(std::nullopt);
        }
        syncNoteListShortcutFocus();
    });

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteListView::onScroll);
    connect(m_delegate, &NoteListItemDelegate::rowTapped, this,
            [this](const QString& id, int row) { handleNoteTap(id, row); });

    connect(&m_services.notes, &platform::NotifierBase::changed, this, &NoteListView::updateArea);
    // A view built again comes back to where the last one left, once the rows reach that far.
    m_pendingOffset = storedOffsets().value(kOffsetKey, 0);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_pendingOffset > 0 && max >= m_pendingOffset) {
            const int offset = m_pendingOffset;
            m_pendingOffset = 0;
            m_list->verticalScrollBar()->setValue(offset);
        }
    });
    connect(&m_services.filter, &platform::NotifierBase::changed, this,
            &NoteListView::onFilterChanged);
    connect(&m_services.selectionMode, &platform::NotifierBase::changed, this,
            &NoteListView::updateChrome);
    connect(&m_services.searchFocusRequest, &platform::NotifierBase::changed, this,
            &NoteListView::onSearchFocusRequest);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                updateHeader();
                updateArea();
            });

    m_model->setInTrash(m_services.filter.state().isTrash());
    updateChrome();
    updateArea();
}

NoteListView::~NoteListView()
{
    *m_alive = false;
    storedOffsets().insert(kOffsetKey, m_list->verticalScrollBar()->value());
    m_debounce->stop();
    if (m_search->hasFocus() || m_list->hasFocus()) {
        m_services.shortcutFocus.setNoteListFocused(false);
    }
}

bool NoteListView::isWide() const
{
    return window()->width() >= kWideWidth;
}

std::optional<QString> NoteListView::queryOrNone() const
{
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
    m_title->setFont(theme.fontOfSize(theme.controls.appBarTitleSize > 18
                                          ? 16
                                          : theme.controls.appBarTitleSize,
                                      600));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(m_title, 0);
    titleRow->addWidget(
        iconLabel(ui_kit::AppIcon::arrowDropDown, theme.scheme.onSurfaceVariant, 18, titleArea));
    titleRow->addStretch(1);
    titleColumn->addStretch(1);
    titleColumn->addLayout(titleRow);
    m_tagLine = new QLabel(titleArea);
    m_tagLine->setFont(theme.fontOfSize(11));
    m_tagLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleColumn->addWidget(m_tagLine);
    titleColumn->addStretch(1);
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
    retry->setObjectName(QStringLiteral("note-list-retry"));
    retry->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.primary, 18));
    connect(retry, &QPushButton::clicked, this,
            [this] { (void)m_services.notes.refresh(m_errorFilter, queryOrNone()); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    m_errorPanel = fillViewport(error, this);
    m_errorPanel->setObjectName(QStringLiteral("note-list-error-panel"));
}

void NoteListView::updateHeader()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const spaces::FilterState& filter = m_services.filter.state();
    m_navToggle->setVisible(m_showNavigationToggle);
    m_navToggle->setToolTip(localized("Space", "空间"));
    // The sidebar mark: filled while the navigation panel is open.
    m_navToggle->setIcon(sidebarIcon(m_navigationOpen, theme.scheme.onSurfaceVariant));
    std::optional<QString> spaceName;
    if (filter.type() == FilterType::space && m_services.spaceName) {
        spaceName = m_services.spaceName(filter.spaceId);
    }
    const QString title = NoteListPanelTexts::headerTitle(filter.type(), spaceName);
    const int room = std::max(40, m_header->width() - 120);
    m_title->setText(QFontMetrics(m_title->font()).elidedText(title, Qt::ElideRight, room));
    const auto tag = spaces::TagUtils::formatTagPath(filter.tagFullPath);
    m_tagLine->setVisible(tag.has_value());
    if (tag) {
        m_tagLine->setText(QFontMetrics(m_tagLine->font())
                               .elidedText(QStringLiteral("#") + *tag, Qt::ElideRight, room));
    }
    m_newNote->setVisible(!filter.isTrash());
    m_newNote->setToolTip(localized("New Note", "新建笔记"));
}

void NoteListView::updateChrome()
{
    const bool selectionMode = m_services.selectionMode.state();
    const bool trash = m_services.filter.state().isTrash();
    m_header->setVisible(isWide() && !selectionMode);
    m_search->setVisible(!trash);
    m_divider->setVisible(!trash);
    m_search->setEnabled(!selectionMode);
    m_pull->setEnabledPull(!selectionMode);
    m_fab->setVisible(!isWide() && !selectionMode && !trash);
    m_fab->raise();
    updateHeader();
    placeFab();
}

void NoteListView::updateArea()
{
    const NoteListState& state = m_services.notes.state();
    if (state.loadError) {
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
    if (m_debounce->isActive()) {
        m_debounce->stop();
        onSearchDebounce();
    }
}

void NoteListView::onSearchChanged()
{
    m_searchInteraction->onSearchTextEditedByUser();
    m_debounce->start();
}

void NoteListView::onSearchDebounce()
{
    const QString query = m_search->text().trimmed();
    if (query != m_appliedQuery) {
        applySearchQueryAndRefresh(query);
    }
}

void NoteListView::applySearchQueryAndRefresh(const QString& query)
{
    m_appliedQuery = query;
    setHighlight(std::nullopt);
    m_search->setClearButtonVisible(!m_appliedQuery.isEmpty());
    m_model->setSearching(!m_appliedQuery.isEmpty());
    (void)m_services.notes.refresh(m_services.filter.state(), queryOrNone());
}

void NoteListView::handleClearSearch(bool keepFocus)
{
    m_debounce->stop();
    {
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
    if (next == m_lastFilter) {
        return;
    }
    m_lastFilter = next;
    m_pendingOffset = 0;
    // After the current frame, as the holders settle.
    QTimer::singleShot(0, this, &NoteListView::applyFilterChange);
}

void NoteListView::applyFilterChange()
{
    const spaces::FilterState filter = m_services.filter.state();
    const bool trash = filter.isTrash();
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
    m_services.selectionMode.disable();
    m_services.selectedNotes.clear();
    updateChrome();
    updateArea();
}

void NoteListView::onScroll()
{
    // Scrolled before the stored offset could be reached: the user's place wins.
    m_pendingOffset = 0;
    const NoteListState& state = m_services.notes.state();
    if (state.isLoading || state.isLoadCompleted) {
        return;
    }
    const QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreDistance) {
        (void)m_services.notes.loadNotes(m_services.filter.state(), queryOrNone());
    }
}

void NoteListView::onSearchFocusRequest()
{
    const int tick = m_services.searchFocusRequest.state();
    if (tick == m_lastFocusTick) {
        return;
    }
    m_lastFocusTick = tick;
    m_search->setFocus(Qt::ShortcutFocusReason);
    QTimer::singleShot(0, m_search, [search = QPointer<NoteListSearchField>(m_search)] {
        if (search) {
            search->selectAll();
        }
    });
}

void NoteListView::setHighlight(std::optional<qsizetype> index)
{
    m_highlight = index;
    m_model->setHighlight(index);
    if (index && m_scrollGate.consume() && *index >= 0 && *index < m_model->rowCount()) {
        m_list->scrollTo(m_model->index(static_cast<int>(*index)));
    }
}

void NoteListView::activateListNavAt(qsizetype index)
{
    m_scrollGate.setPending();
    setHighlight(index);
    m_list->setFocus(Qt::MouseFocusReason);
}

void NoteListView::handleNoteTap(const QString& id, qsizetype index)
{
    if (m_services.filter.state().isTrash()) {
        handleTrashNoteTap(id, index);
        return;
    }
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (m_services.selectionMode.state()) {
        // Selecting with the keyboard's ranges belongs to the list's selection rules; a plain
        // tap toggles the row.
        m_services.selectedNotes.toggle(id);
        return;
    }
    if (command || shift) {
        m_services.selectionMode.enable();
        m_services.selectedNotes.replace({id});
        m_anchor = id;
        return;
    }
    if (m_search->hasFocus()) {
        m_search->clearFocus();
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
    ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("noteTap.go"));
}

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
    if (index < 0 || index >= rows.size()) {
        return;
    }
    openNoteById(rows.at(index).id, index, keepListNavOnWideScreen, keepSearchFocus);
}

void NoteListView::openNoteById(const QString& id, qsizetype index,
                                bool keepListNavOnWideScreen, bool keepSearchFocus)
{
    if (m_services.selectionMode.state()) {
        return;
    }
    if (!keepSearchFocus && m_search->hasFocus()) {
        m_search->clearFocus();
    }
    const bool keepHighlight =
        keepSearchFocus || (keepListNavOnWideScreen && isWide() && m_list->hasFocus());
    if (keepHighlight) {
        if (index >= 0) {
            m_highlight = index;
            m_model->setHighlight(index);
        }
    } else {
        setHighlight(std::nullopt);
    }
    m_services.openedNote.set(id);
    m_services.selectedNotes.replace({id});
    m_anchor = id;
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
    const std::shared_ptr<bool> alive = m_alive;
    if (m_search->hasFocus()) {
        m_search->clearFocus();
    }
    NoteListNotifier& notes = m_services.notes;
    try {
        co_await notes.refresh(m_services.filter.state(), queryOrNone());
    } catch (...) {
        platform::Logging::logFailure(lcNoteListView(), QStringLiteral("下拉刷新笔记列表失败:"),
                                      std::current_exception());
        co_return;
    }
    if (!*alive) {
        co_return;
    }
    const NoteListState& state = notes.state();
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
    if (m_services.shortcutFocus.state().noteListFocused != focused) {
        m_services.shortcutFocus.setNoteListFocused(focused);
    }
}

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
    const QModelIndex first = m_list->indexAt(QPoint(1, 1));
    QModelIndex last = m_list->indexAt(QPoint(1, viewport.bottom() - 1));
    if (!first.isValid()) {
        return std::nullopt;
    }
    qsizetype lastRow = last.isValid() ? last.row() : count - 1;
    lastRow = std::min(lastRow, count - 1);
    const qsizetype firstRow = std::min<qsizetype>(first.row(), count - 1);
    return isUp ? lastRow : firstRow;
}

bool NoteListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && (event->type() == QEvent::FocusIn ||
                              event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusOut) {
            setHighlight(std::nullopt);
        }
        syncNoteListShortcutFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void NoteListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateChrome();
}

void NoteListView::placeFab()
{
    m_fab->move(width() - kFabSize - kFabMargin, height() - kFabSize - kFabMargin);
}

} // namespace mirt::notes
