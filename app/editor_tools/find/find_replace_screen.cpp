/*
 * Searches and replaces text in the open note through the editor adapter, in a panel that push()
 * shows as an overlay or a page. Changes in the find field and the options lead to
 * performSearch(), which stores the matches, publishes them and calls refreshList() to choose
 * between history, matches and a message; refreshControls() then derives the buttons from the same
 * members. Ticks are indices into m_results, so each search clears them. performReplace() compares
 * the note with m_searchedText before it uses stored ranges. Closing goes through the host's pop
 * callback, and handlePopped() publishes the final session.
 */
#include "editor_tools/find/find_replace_screen.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor_tools/find/find_replace_format_error.h"
#include "editor_tools/find/find_replace_list_model.h"
#include "editor_tools/find/find_replace_logic.h"
#include "editor_tools/find/find_replace_overlay_host.h"
#include "editor_tools/find/find_replace_route_page.h"
#include "editor_tools/find/find_replace_row_delegate.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/route_page_app_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcFindPanel, "mirt.editor_tools.find_panel")

namespace mirt::editor_tools {

using platform::localized;

namespace {

// The alpha comes first in this form, #AARRGGBB, which Qt style sheets understand; a plain #RRGGBB
// would turn the faint hover tints solid.
QString colorName(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// Drawn at twice the size with a device pixel ratio of 2: the pixmap has 36 x 36 pixels, while the
// painter still works in 18 x 18 coordinates. The other two glyphs below are made the same way.
QIcon chevronIcon(const QColor& color, bool down)
{
    const int size = 18;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (down) {
        ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::expandMore, QRectF(0, 0, size, size), color);
    } else {
        ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::chevronRight, QRectF(0, 0, size, size),
                                color);
    }
    return QIcon(pixmap);
}

// The replace glyph: two arrows chasing each other.
QIcon replaceIcon(const QColor& color)
{
    const int size = 18;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawArc() counts in sixteenths of a degree. The arcs cover 30 to 180 and 210 to 360 degrees
    // and leave two gaps of 30 degrees for the arrow heads.
    painter.drawArc(QRectF(3, 3, 12, 12), 30 * 16, 150 * 16);
    painter.drawArc(QRectF(3, 3, 12, 12), 210 * 16, 150 * 16);
    painter.drawPolyline(QPolygonF{{12.5, 2.5}, {14.2, 5.0}, {11.4, 6.2}});
    // The second head is the first turned by half a circle around (9, 9): 12.5 becomes 18 - 12.5 =
    // 5.5 and 2.5 becomes 15.5. Move both together.
    painter.drawPolyline(QPolygonF{{5.5, 15.5}, {3.8, 13.0}, {6.6, 11.8}});
    return QIcon(pixmap);
}

// The reset glyph: a small cleaning brush.
QIcon resetIcon(const QColor& color)
{
    const int size = 18;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(13, 2.5), QPointF(9.5, 8));
    painter.drawRoundedRect(QRectF(4.5, 8, 9, 3), 1, 1);
    painter.drawPolyline(QPolygonF{{5, 11}, {3.5, 16}, {14.5, 16}, {13, 11}});
    painter.drawLine(QPointF(7.5, 12.5), QPointF(7, 16));
    painter.drawLine(QPointF(10.5, 12.5), QPointF(11, 16));
    return QIcon(pixmap);
}

} // namespace

// A window exactly kOverlayMinWindowWidth wide already gets the overlay.
FindReplacePresentation FindReplaceScreen::presentationFor(int windowWidth)
{
    return windowWidth >= kOverlayMinWindowWidth ? FindReplacePresentation::overlay
                                                 : FindReplacePresentation::route;
}

// Completes when the chosen host has closed. The request is taken by value and moved on, because
// the coroutine outlives the call that started it. Without a context or an adapter nothing opens.
QCoro::Task<void> FindReplaceScreen::push(FindReplaceOpenRequest request)
{
    QWidget* context = request.context;
    if (context == nullptr || request.adapter == nullptr)
        co_return;
    // The width is read once at opening, so a later resize does not turn a page into an overlay or
    // back. A request without a ref gets the page even in a wide window.
    if (presentationFor(context->window()->width()) == FindReplacePresentation::overlay &&
        request.ref != nullptr) {
        co_await FindReplaceOverlayHost::show(std::move(request));
    } else {
        co_await FindReplaceRoutePage::show(std::move(request));
    }
}

// The initialisers read m_config rather than config, which has been moved from by then. The body
// builds the widgets first, then restores the earlier form state, and leaves the first search to
// the event loop.
FindReplaceScreen::FindReplaceScreen(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_historyStore(m_config.preferences),
      m_indicator(m_config.searchIndicator)
{
    setObjectName(QStringLiteral("find-replace-panel"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kReplacePreviewDelayMs);
    // Runs after a pause in typing and redraws the previews only; the matches do not depend on the
    // replacement. The lambda uses m_model, which buildUi() creates below.
    connect(m_previewTimer, &QTimer::timeout, this,
            [this] { m_model->setReplacement(m_replaceField->text(), m_useRegex); });
    buildUi();

    // While this is set, the handlers of both fields return at once, so filling them in does not
    // start searches or write half-restored state back to the indicator.
    m_restoring = true;
    restoreStateFromProvider();
    // A restored query wins over the initial one: with "foo" restored and "bar" requested, the
    // field keeps "foo". The initial query is trimmed and ignored when blank.
    if (m_findField->text().trimmed().isEmpty() && m_config.initialQuery &&
        !m_config.initialQuery->trimmed().isEmpty()) {
        m_findField->setText(m_config.initialQuery->trimmed());
    }
    if (m_config.readOnly) {
        m_isReplaceMode = false;
        m_selection.clear();
    }
    m_lastFindValue = m_findField->text();
    m_lastReplaceValue = m_replaceField->text();
    m_restoring = false;
    loadSearchHistory();
    refreshControls();
    refreshList();

    // Deferred until the event loop runs again, when the constructor and the host's set-up in the
    // same call are done. With this as its context, the call is dropped if the panel is deleted
    // first. The find field takes the focus when there is nothing to search for.
    QTimer::singleShot(0, this, [this] {
        if (!m_findField->text().trimmed().isEmpty())
            performSearch();
        else
            m_findField->setFocus(Qt::OtherFocusReason);
    });
}

// Also covers a panel destroyed without handlePopped(). The fields can still be read here, because
// child widgets are deleted later, by the QWidget destructor.
FindReplaceScreen::~FindReplaceScreen()
{
    m_previewTimer->stop();
    saveSearchHistory();
}

// ---- building ----

void FindReplaceScreen::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    auto* form = new QWidget(this);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 4, 0, 0);
    formColumn->setSpacing(8);
    formColumn->addWidget(buildFindRow());
    formColumn->addWidget(buildReplaceRow());
    formColumn->addWidget(buildOptionsRow());
    root->addWidget(form);
    root->addSpacing(kOptionsGap);
    root->addWidget(buildListArea(), 1);
    // Must come last: it sets margins, styles and icons on the widgets built above and ends in
    // refreshControls(), which needs the model from buildListArea().
    applyTheme();
}

// Builds the bar that suits the presentation: the shared app bar with a back button for the page,
// or a compact toolbar with a close button and a clickable title for the overlay. Both ways out
// call closePanel(). The object names matter, since applyTheme() looks the buttons up by them.
QWidget* FindReplaceScreen::buildHeader()
{
    const QString title = localized("Find & Replace", "查找替换");
    auto* reset = new QToolButton(this);
    reset->setObjectName(QStringLiteral("find-reset"));
    reset->setToolTip(localized("Reset", "重置"));
    reset->setAutoRaise(true);
    reset->setCursor(Qt::PointingHandCursor);
    connect(reset, &QToolButton::clicked, this, [this] { resetState(); });

    if (m_config.presentation == FindReplacePresentation::route) {
        ui_kit::RoutePageAppBarOptions options;
        options.actions = {reset};
        options.onBack = [this] { closePanel(); };
        auto* bar = ui_kit::buildRoutePageAppBar(this, title, std::move(options));
        if (auto* back = qobject_cast<QToolButton*>(bar->leadingWidget()))
            back->setToolTip(localized("Back", "返回"));
        bar->setObjectName(QStringLiteral("find-page-bar"));
        return bar;
    }
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("find-overlay-bar"));
    bar->setFixedHeight(int(compact.workspaceToolbarHeight()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(int(compact.workspaceToolbarLeadingInset()), 0,
                            int(compact.workspaceToolbarTrailingInset()), 0);
    row->setSpacing(0);
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("find-close"));
    close->setToolTip(localized("Close", "关闭"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { closePanel(); });
    // "&" would mark a mnemonic on a button.
    auto* titleButton = new QPushButton(QString(title).replace(u'&', QStringLiteral("&&")), bar);
    titleButton->setObjectName(QStringLiteral("find-title"));
    titleButton->setToolTip(localized("Back to top", "回到顶部"));
    titleButton->setFlat(true);
    titleButton->setCursor(Qt::PointingHandCursor);
    titleButton->setFont(compact.appBarTitleFont());
    connect(titleButton, &QPushButton::clicked, this, [this] { scrollPanelToTop(); });
    row->addWidget(close);
    row->addSpacing(8);
    row->addWidget(titleButton);
    row->addStretch(1);
    row->addWidget(reset);
    return bar;
}

QWidget* FindReplaceScreen::buildFindRow()
{
    auto* rowWidget = new QWidget(this);
    // Rows in m_insetRows get their side margins from applyTheme(), which keeps them level with
    // the list's rows.
    m_insetRows.append(rowWidget);
    auto* row = new QHBoxLayout(rowWidget);
    row->setSpacing(8);
    m_findField = new QLineEdit(rowWidget);
    m_findField->setObjectName(QStringLiteral("find-field"));
    m_findField->setPlaceholderText(localized("Find", "查找"));
    // The action starts without an icon; applyTheme() supplies one in the theme's colour.
    m_clearFindAction = m_findField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clearFindAction->setToolTip(localized("Clear", "清除"));
    m_clearFindAction->setVisible(false);
    connect(m_clearFindAction, &QAction::triggered, this, [this] {
        m_findField->clear();
        m_findField->setFocus(Qt::OtherFocusReason);
    });
    // One edit can raise several of these signals. The handler compares the field's whole state
    // with the last one it saw, so repeats cost nothing.
    connect(m_findField, &QLineEdit::textChanged, this, [this] { onFindValueChanged(); });
    connect(m_findField, &QLineEdit::cursorPositionChanged, this, [this] { onFindValueChanged(); });
    connect(m_findField, &QLineEdit::selectionChanged, this, [this] { onFindValueChanged(); });

    m_replaceToggle = new QToolButton(rowWidget);
    m_replaceToggle->setObjectName(QStringLiteral("find-replace-toggle"));
    m_replaceToggle->setToolTip(localized("Replace", "替换"));
    m_replaceToggle->setFixedSize(kSquareButtonSize, kSquareButtonSize);
    m_replaceToggle->setCursor(Qt::PointingHandCursor);
    // The mode lives in m_isReplaceMode and not in the button, which is not checkable;
    // refreshControls() turns the chevron to match.
    connect(m_replaceToggle, &QToolButton::clicked, this,
            [this] { toggleReplaceMode(!m_isReplaceMode); });
    row->addWidget(m_findField, 1);
    row->addWidget(m_replaceToggle);
    return rowWidget;
}

QWidget* FindReplaceScreen::buildReplaceRow()
{
    m_replaceRow = new QWidget(this);
    m_insetRows.append(m_replaceRow);
    auto* row = new QHBoxLayout(m_replaceRow);
    row->setSpacing(8);
    m_replaceField = new QLineEdit(m_replaceRow);
    m_replaceField->setObjectName(QStringLiteral("replace-field"));
    m_replaceField->setPlaceholderText(localized("Replace with", "替换为"));
    connect(m_replaceField, &QLineEdit::textChanged, this, [this] { onReplaceValueChanged(); });
    connect(m_replaceField, &QLineEdit::cursorPositionChanged, this,
            [this] { onReplaceValueChanged(); });
    m_replaceButton = new QToolButton(m_replaceRow);
    m_replaceButton->setObjectName(QStringLiteral("find-replace-run"));
    m_replaceButton->setToolTip(localized("Replace", "替换"));
    m_replaceButton->setFixedSize(kSquareButtonSize, kSquareButtonSize);
    m_replaceButton->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped on purpose. It goes on by itself after this handler returns,
    // which is why performReplace() watches for the panel's deletion.
    connect(m_replaceButton, &QToolButton::clicked, this, [this] { (void)performReplace(); });
    row->addWidget(m_replaceField, 1);
    row->addWidget(m_replaceButton);
    // Hidden until refreshControls() shows it for replace mode.
    m_replaceRow->setVisible(false);
    return m_replaceRow;
}

QWidget* FindReplaceScreen::buildOptionsRow()
{
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("find-options"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled sideways by wheel or touchpad; a bar would cover the chips.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chips = new QWidget(scroller);
    m_insetRows.append(chips);
    auto* row = new QHBoxLayout(chips);
    row->setSpacing(8);
    row->addStretch(1);
    // The order is a contract: refreshControls() sets the chips by position from an array in this
    // same order. A new option also needs a case in isOptionOn() and toggleOption().
    const std::pair<Option, QString> options[] = {
        {Option::ignoreCase, localized("Ignore case", "忽略大小写")},
        {Option::matchWordBoundary, localized("Match word boundary", "匹配单词边界")},
        {Option::useRegex, localized("Regular expression", "正则表达式")},
    };
    for (const auto& [option, label] : options) {
        auto* chip = new QPushButton(label, chips);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // Reached with Tab but not focused by a click, so the caret stays in the field while
        // options are switched with the mouse.
        chip->setFocusPolicy(Qt::TabFocus);
        // The option is copied into the lambda, as the array it comes from is gone once this
        // method returns.
        connect(chip, &QPushButton::clicked, this, [this, option = option] { toggleOption(option); });
        m_optionChips.append(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    scroller->setWidget(chips);
    scroller->setFixedHeight(chips->sizeHint().height() + 2);
    return scroller;
}

QWidget* FindReplaceScreen::buildListArea()
{
    // The pages are addressed by index elsewhere: 0 is the message and 1 is the header with the
    // list. The order in which they are added must stay.
    m_listStack = new QStackedWidget(this);
    m_message = new QLabel(m_listStack);
    m_message->setObjectName(QStringLiteral("find-list-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_message);

    auto* page = new QWidget(m_listStack);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(page);
    header->setObjectName(QStringLiteral("find-list-header"));
    header->setFixedHeight(kStickyHeaderHeight);
    m_insetRows.append(header);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(8);
    m_headerTitle = new QLabel(header);
    m_headerTitle->setObjectName(QStringLiteral("find-list-title"));
    headerRow->addWidget(m_headerTitle);

    m_replaceHeaderControls = new QWidget(header);
    auto* controls = new QHBoxLayout(m_replaceHeaderControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    auto* selectAllButton = new QPushButton(localized("Select all", "全选"), m_replaceHeaderControls);
    selectAllButton->setObjectName(QStringLiteral("find-select-all"));
    selectAllButton->setFlat(true);
    selectAllButton->setCursor(Qt::PointingHandCursor);
    connect(selectAllButton, &QPushButton::clicked, this, [this] { selectAll(); });
    auto* invertButton =
        new QPushButton(localized("Invert selection", "反选"), m_replaceHeaderControls);
    invertButton->setObjectName(QStringLiteral("find-invert-selection"));
    invertButton->setFlat(true);
    invertButton->setCursor(Qt::PointingHandCursor);
    connect(invertButton, &QPushButton::clicked, this, [this] { invertSelection(); });
    m_selectionCounter = new QLabel(m_replaceHeaderControls);
    m_selectAllBox = new QToolButton(m_replaceHeaderControls);
    m_selectAllBox->setObjectName(QStringLiteral("find-select-all-box"));
    m_selectAllBox->setAutoRaise(true);
    m_selectAllBox->setCursor(Qt::PointingHandCursor);
    m_selectAllBox->setFixedSize(FindReplaceRowDelegate::kControlSize,
                                 FindReplaceRowDelegate::kControlSize);
    // Ticked when every match is: ticking selects all, anything else empties the selection.
    connect(m_selectAllBox, &QToolButton::clicked, this, [this] {
        if (m_results.isEmpty() || m_selection.size() != m_results.size())
            selectAll();
        else
            setSelection({});
    });
    controls->addWidget(selectAllButton);
    controls->addWidget(invertButton);
    controls->addStretch(1);
    controls->addWidget(m_selectionCounter);
    controls->addWidget(m_selectAllBox);
    headerRow->addWidget(m_replaceHeaderControls, 1);
    headerRow->addStretch(0);
    column->addWidget(header);
    auto* divider = new QFrame(page);
    divider->setObjectName(QStringLiteral("find-list-divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    m_model = new FindReplaceListModel(this);
    m_delegate = new FindReplaceRowDelegate(this);
    m_list = new QListView(page);
    m_list->setObjectName(QStringLiteral("find-list"));
    platform::followLanguage(m_list, [list = m_list] {
        list->setAccessibleName(platform::localized("Matches", "匹配项"));
    });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Lets the view measure one row and use that height for the others, which holds because the
    // delegate's sizeHint() does not depend on the index.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Needed for the hover state that the delegate paints while no mouse button is held.
    m_list->setMouseTracking(true);
    // The view's own selection is off; ticks are kept in m_selection and passed to the model.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Clicks are read from the viewport in eventFilter(), where their position is compared with
    // the delegate's button rectangle.
    m_list->viewport()->installEventFilter(this);
    // Scrolling the list takes the keyboard focus away from the fields.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_findField->hasFocus() || m_replaceField->hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
    column->addWidget(m_list, 1);
    m_listStack->addWidget(page);
    // A press on the panel outside the fields can then take the focus from them.
    setFocusPolicy(Qt::ClickFocus);
    return m_listStack;
}

// Applies colours, fonts, icons and insets to widgets that already exist, so it can run
// repeatedly. Widgets found by name are checked for null because the title and close buttons are
// built only for the overlay.
void FindReplaceScreen::applyTheme()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& s = theme.scheme;
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    const bool overlay = m_config.presentation == FindReplacePresentation::overlay;
    // The overlay adds 8 to both insets: a toolbar inset of 12 stays 12 on the page and becomes 20
    // in the overlay. Form rows, list header and list rows all receive the same values.
    const int extra = overlay ? 8 : 0;
    const int leading = int(compact.workspaceToolbarLeadingInset()) + extra;
    const int trailing = int(compact.workspaceToolbarTrailingInset()) + extra;
    for (QWidget* row : m_insetRows)
        row->layout()->setContentsMargins(leading, 0, trailing, 0);
    m_delegate->setInsets(leading, trailing);

    // The overlay uses the surface colour. The page prefers the scheme's background and falls back
    // to the surface when that colour is not set.
    const QColor background = overlay ? s.surface : (s.background.isValid() ? s.background : s.surface);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, s.onSurface);
    palette.setColor(QPalette::WindowText, s.onSurface);
    palette.setColor(QPalette::ButtonText, s.onSurface);
    palette.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    setPalette(palette);
    setAutoFillBackground(true);
    m_list->setPalette(palette);
    // The list and its viewport stay unpainted, so the panel's own background shows through behind
    // the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    const QString field =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 5px 8px; selection-background-color: %4; }"
                       "QLineEdit:focus { border: 1.5px solid %5; }")
            .arg(colorName(s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface),
                 colorName(s.onSurface), colorName(s.outlineVariant),
                 colorName(s.primaryContainer), colorName(s.primary));
    m_findField->setStyleSheet(field);
    m_replaceField->setStyleSheet(field);
    m_findField->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    m_replaceField->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    m_clearFindAction->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, s.onSurfaceVariant, 16));

    const QString square =
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; background: transparent; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:disabled { border-color: %3; }");
    QColor hover = s.onSurface;
    hover.setAlphaF(0.06f);
    QColor disabledBorder = s.outlineVariant;
    disabledBorder.setAlphaF(0.5f);
    m_replaceToggle->setStyleSheet(square.arg(colorName(s.outlineVariant), colorName(hover),
                                              colorName(disabledBorder)));
    m_replaceButton->setStyleSheet(square.arg(colorName(s.outlineVariant), colorName(hover),
                                              colorName(disabledBorder)));

    QColor chipHover = s.onSurface;
    chipHover.setAlphaF(0.06f);
    // The first arg() call fills %1 to %5 in one pass, including both uses of %4; the second fills
    // the remaining %6. A font sized in points reports a pixelSize() of -1, and 14 is used then.
    const QString chip =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px;"
                       " color: %2; background: transparent; font-size: %6px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:checked { background: %4; color: %5; border-color: %4; }")
            .arg(colorName(s.outlineVariant), colorName(s.onSurfaceVariant), colorName(chipHover),
                 colorName(s.secondaryContainer), colorName(s.onSecondaryContainer))
            .arg(theme.font(ui_kit::AppTextRole::labelLarge).pixelSize() > 0
                     ? theme.font(ui_kit::AppTextRole::labelLarge).pixelSize()
                     : 14);
    for (QPushButton* c : m_optionChips) {
        c->setStyleSheet(chip);
        c->setFont(theme.font(ui_kit::AppTextRole::labelLarge));
        // Chips keep their size; a narrow panel scrolls the row sideways instead.
        c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Chips keep their size: a panel too narrow for the row scrolls it sideways.
    int chipsWidth = leading + trailing + 8 * int(m_optionChips.size() - 1);
    for (QPushButton* c : m_optionChips)
        chipsWidth += c->sizeHint().width();
    if (!m_optionChips.isEmpty())
        m_optionChips.first()->parentWidget()->setMinimumWidth(chipsWidth);
    if (auto* options = findChild<QScrollArea*>(QStringLiteral("find-options"))) {
        options->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        options->setFixedHeight(options->widget()->sizeHint().height() + 2);
    }

    QFont headerFont = theme.font(ui_kit::AppTextRole::labelSmall);
    headerFont.setWeight(QFont::Medium);
    m_headerTitle->setFont(headerFont);
    m_headerTitle->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(s.onSurfaceVariant)));
    m_selectionCounter->setFont(headerFont);
    m_selectionCounter->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(s.onSurfaceVariant)));
    for (auto* button : m_replaceHeaderControls->findChildren<QPushButton*>()) {
        button->setFont(theme.font(ui_kit::AppTextRole::labelMedium));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; border-radius: 6px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(colorName(s.primary), colorName(hover)));
    }
    if (auto* divider = findChild<QFrame*>(QStringLiteral("find-list-divider")))
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(colorName(s.outlineVariant)));
    m_message->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(s.onSurfaceVariant)));
    if (auto* title = findChild<QPushButton*>(QStringLiteral("find-title"))) {
        title->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; border-radius: 6px; text-align: left; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(colorName(s.onSurface), colorName(hover)));
    }
    if (auto* close = findChild<QToolButton*>(QStringLiteral("find-close")))
        close->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, s.onSurfaceVariant, 20));
    if (auto* reset = findChild<QToolButton*>(QStringLiteral("find-reset")))
        reset->setIcon(resetIcon(s.onSurfaceVariant));
    refreshControls();
}

// Theme and compact context are looked up through this widget, so a new parent calls for a fresh
// look. The check on m_list skips changes that arrive before the widgets are built.
void FindReplaceScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange && m_list != nullptr)
        applyTheme();
}

// ---- state ----

bool FindReplaceScreen::isOptionOn(Option option) const
{
    switch (option) {
    case Option::ignoreCase:
        return m_ignoreCase;
    case Option::matchWordBoundary:
        return m_matchWordBoundary;
    case Option::useRegex:
        return m_useRegex;
    }
    return false;
}

// Brings back the form of an earlier session from the indicator, if there is one. A state equal to
// the defaults is not applied. The caller has to set m_restoring around it, since setText() raises
// the change signals. Replace mode is not restored for a read-only note.
void FindReplaceScreen::restoreStateFromProvider()
{
    if (m_indicator == nullptr)
        return;
    const NoteEditorSearchIndicatorState& state = m_indicator->state();
    const NoteEditorSearchIndicatorState& defaults = NoteEditorSearchIndicatorState::defaults();
    const bool differs = state.hasKeyword() || !state.replaceText.isEmpty() ||
                         state.isReplaceMode != defaults.isReplaceMode ||
                         state.ignoreCase != defaults.ignoreCase ||
                         state.matchWordBoundary != defaults.matchWordBoundary ||
                         state.useRegex != defaults.useRegex;
    if (!differs)
        return;
    m_findField->setText(state.keyword);
    m_replaceField->setText(state.replaceText);
    m_isReplaceMode = state.isReplaceMode && !m_config.readOnly;
    m_ignoreCase = state.ignoreCase;
    m_matchWordBoundary = state.matchWordBoundary;
    m_useRegex = state.useRegex;
    if (state.hasKeyword())
        m_historyStore.addHistory(state.keyword);
}

// Writes the form back so that the next panel can restore it. The arguments hold several bools in
// a row, with the replace mode between the two match options; a swapped pair would still compile.
void FindReplaceScreen::syncFormStateToProvider()
{
    if (m_indicator == nullptr)
        return;
    m_indicator->updateFindReplaceFormState(m_findField->text(), m_ignoreCase,
                                                         m_isReplaceMode, m_matchWordBoundary,
                                                         m_replaceField->text(), m_useRegex);
}

// Passes the query, its matches and the index of the current one, or no index when none is
// current. Does nothing without a callback.
void FindReplaceScreen::publishSession(const QString& query, const QList<MatchResult>& matches,
                                       std::optional<int> current)
{
    if (m_config.onSessionChanged)
        m_config.onSessionChanged(query, matches, current);
}

void FindReplaceScreen::onFindValueChanged()
{
    if (m_restoring)
        return;
    // The state is the text, the caret and the start of the selection, which is -1 without one:
    // "foo" with the caret at its end gives foo, 3 and -1. Null characters keep the parts from
    // running together. A moved caret therefore counts as a change as well.
    const QString value = m_findField->text() + QChar(0) + QString::number(m_findField->cursorPosition()) +
                          QChar(0) + QString::number(m_findField->selectionStart());
    if (value == m_lastFindValue)
        return;
    m_lastFindValue = value;
    m_clearFindAction->setVisible(!m_findField->text().isEmpty());
    syncFormStateToProvider();
    performSearch();
}

// Works like the handler of the find field but starts no search: the replacement alters the
// previews and not where the matches lie.
void FindReplaceScreen::onReplaceValueChanged()
{
    if (m_restoring)
        return;
    const QString value = m_replaceField->text() + QChar(0) +
                          QString::number(m_replaceField->cursorPosition());
    if (value == m_lastReplaceValue)
        return;
    m_lastReplaceValue = value;
    syncFormStateToProvider();
    scheduleReplacePreviewUpdate();
}

// Replaces the matches with those of the current text, then publishes and redraws. Each path
// clears the ticks, because their indices belong to the old list, and raises m_resultsVersion,
// which tells refreshList() to reload the rows. The query is used untrimmed, so spaces are
// searched for.
void FindReplaceScreen::performSearch()
{
    const QString query = m_findField->text();
    // An editor that is gone counts as empty text and ends in the branch that clears the results.
    const QString text = editorAdapter() ? editorAdapter()->text() : QString();
    // Kept as the text the ranges in m_results refer to; performReplace() compares the note with
    // it before cutting.
    m_searchedText = text;
    if (query.isEmpty() || text.isEmpty()) {
        m_results.clear();
        ++m_resultsVersion;
        m_selection.clear();
        publishSession(query, {}, std::nullopt);
        refreshList();
        return;
    }
    try {
        m_results = FindReplaceLogic::performTextSearch(
            text, FindReplaceSearchConfig{.query = query,
                                          .ignoreCase = m_ignoreCase,
                                          .matchWordBoundary = m_matchWordBoundary,
                                          .useRegex = m_useRegex});
    } catch (const FindReplaceFormatError& error) {
        // A pattern still being typed is refused on most keystrokes: an expected answer, worth
        // one debug line and never a stack trace; the list reads "no matches".
        qCDebug(lcFindPanel).noquote() << QStringLiteral("Search failed:") << error.what();
        m_results.clear();
    }
    ++m_resultsVersion;
    m_selection.clear();
    publishSession(query, m_results, std::nullopt);
    refreshList();
}

// Finds the match that the editor's selection covers exactly. With matches 4 to 7 and 10 to 13, a
// selection from 10 to 13 gives 1, while a bare caret at 10 gives none. Negative offsets mean that
// there is no selection.
std::optional<int> FindReplaceScreen::resolveCurrentMatchIndex() const
{
    if (m_results.isEmpty() || editorAdapter() == nullptr)
        return std::nullopt;
    const engine::TextSelection selection = editorAdapter()->selection();
    if (selection.baseOffset < 0 || selection.extentOffset < 0)
        return std::nullopt;
    for (int i = 0; i < m_results.size(); ++i) {
        if (m_results[i].start == selection.start() && m_results[i].end == selection.end())
            return i;
    }
    return std::nullopt;
}

// Publishes the session as it stands at closing. A blank query publishes an empty session, which
// withdraws the matches.
void FindReplaceScreen::publishSearchSessionToHeader()
{
    const QString query = m_findField->text();
    if (!query.trimmed().isEmpty())
        publishSession(query, m_results, resolveCurrentMatchIndex());
    else
        publishSession(QString(), {}, std::nullopt);
}

// Asks whether the editor lives on every call and returns null once it does not. Call it anew
// after waiting instead of keeping the pointer. Without an isEditorAlive callback the adapter is
// returned as configured.
commands::CodeLineEditingControllerAdapter* FindReplaceScreen::editorAdapter() const
{
    if (m_config.isEditorAlive && !m_config.isEditorAlive())
        return nullptr;
    return m_config.adapter;
}

// Called by the host while the panel is being taken away; later calls do nothing. The timer is
// stopped first so that no preview update follows.
void FindReplaceScreen::handlePopped()
{
    if (m_popped)
        return;
    m_popped = true;
    m_previewTimer->stop();
    publishSearchSessionToHeader();
    saveSearchHistory();
}

// The panel never removes itself. It asks the host, which in turn calls handlePopped().
void FindReplaceScreen::closePanel()
{
    if (m_config.pop)
        m_config.pop();
}

void FindReplaceScreen::scheduleReplacePreviewUpdate()
{
    if (!m_isReplaceMode || m_results.isEmpty())
        return;
    // Starting a running timer begins its delay again, so a burst of typing leads to one update.
    // When this is skipped above, nothing is lost: refreshList() hands the current replacement to
    // the model as well.
    m_previewTimer->start();
}

void FindReplaceScreen::loadSearchHistory()
{
    m_history = m_historyStore.getHistory();
    refreshList();
}

// Blank queries are not stored; others go in as typed, without trimming.
void FindReplaceScreen::saveSearchHistory()
{
    if (!m_findField->text().trimmed().isEmpty())
        m_historyStore.addHistory(m_findField->text());
}

// Reads the list back from the store after removing, so the rows show what is actually stored.
void FindReplaceScreen::removeHistoryItem(const QString& query)
{
    m_historyStore.removeHistory(query);
    loadSearchHistory();
}

void FindReplaceScreen::chooseHistoryEntry(const QString& query)
{
    // Setting the text raises textChanged, and that handler saves the form and runs the search, so
    // no call is needed here.
    m_findField->setText(query);
    m_findField->setFocus(Qt::OtherFocusReason);
}

// The way ticks change without a new search. The member is set first because refreshControls()
// reads it for the counter and the replace button. The rows are not reloaded, so the scroll
// position stays.
void FindReplaceScreen::setSelection(QSet<int> selection)
{
    m_selection = std::move(selection);
    refreshControls();
    m_model->setSelection(m_selection);
}

void FindReplaceScreen::toggleOption(Option option)
{
    switch (option) {
    case Option::ignoreCase:
        m_ignoreCase = !m_ignoreCase;
        break;
    case Option::matchWordBoundary:
        m_matchWordBoundary = !m_matchWordBoundary;
        break;
    case Option::useRegex:
        m_useRegex = !m_useRegex;
        break;
    }
    // The matches depend on each of the three options, so the search runs again and the ticks are
    // dropped with the old results.
    performSearch();
    syncFormStateToProvider();
    refreshControls();
}

// Keeps the matches, since both modes show the same search. A read-only note refuses to enter the
// mode, while leaving it is always possible and clears the ticks.
void FindReplaceScreen::toggleReplaceMode(bool on)
{
    if (on && m_config.readOnly)
        return;
    // A waiting preview update is not needed, as refreshList() below passes the replacement on at
    // once.
    m_previewTimer->stop();
    m_isReplaceMode = on;
    if (!on)
        m_selection.clear();
    syncFormStateToProvider();
    refreshList();
    // Comes after refreshList(), which makes the replace row visible through refreshControls().
    if (on)
        m_replaceField->setFocus(Qt::OtherFocusReason);
}

void FindReplaceScreen::selectAll()
{
    QSet<int> all;
    for (int i = 0; i < m_results.size(); ++i)
        all.insert(i);
    setSelection(std::move(all));
}

// With four matches and ticks on 0 and 2, the result is 1 and 3.
void FindReplaceScreen::invertSelection()
{
    QSet<int> inverted;
    for (int i = 0; i < m_results.size(); ++i) {
        if (!m_selection.contains(i))
            inverted.insert(i);
    }
    setSelection(std::move(inverted));
}

void FindReplaceScreen::toggleMatchSelection(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    QSet<int> next = m_selection;
    // remove() reports whether the index was there, so one call both unticks and decides whether
    // to tick.
    if (!next.remove(index))
        next.insert(index);
    setSelection(std::move(next));
}

// Selects the tapped match in the editor and then closes the panel. The selection is set first
// because handlePopped() publishes once more at closing and finds the current match by that
// selection.
void FindReplaceScreen::handleFindModeTap(int index)
{
    if (index < 0 || index >= m_results.size() || editorAdapter() == nullptr)
        return;
    const MatchResult match = m_results[index];
    editorAdapter()->setSelection({match.start, match.end});
    // Closing waits for the next turn of the event loop, as this is called from the list's mouse
    // release, which should finish before the panel goes away.
    QTimer::singleShot(0, this, [this, index] {
        if (m_config.onMatchSelected)
            m_config.onMatchSelected();
        publishSession(m_findField->text(), m_results, index);
        closePanel();
    });
}

void FindReplaceScreen::resetState()
{
    m_previewTimer->stop();
    // Both fields are cleared with their handlers muted; otherwise each clear() would act on a
    // form that is only half reset. The form is then saved and the empty session published once,
    // further down.
    m_restoring = true;
    m_findField->clear();
    m_replaceField->clear();
    m_lastFindValue = m_findField->text();
    m_lastReplaceValue = m_replaceField->text();
    m_restoring = false;
    m_clearFindAction->setVisible(false);
    m_isReplaceMode = false;
    m_ignoreCase = true;
    m_matchWordBoundary = false;
    m_useRegex = false;
    // No search runs during a reset, so the results, their version and the ticks are cleared here
    // by hand.
    m_results.clear();
    ++m_resultsVersion;
    m_selection.clear();
    syncFormStateToProvider();
    m_findField->setFocus(Qt::OtherFocusReason);
    publishSession(QString(), {}, std::nullopt);
    refreshList();
}

// Replaces the ticked matches after a confirmation. The wait in the middle lets anything happen to
// the panel and the note, so what was known before it is checked again before the text is changed.
QCoro::Task<void> FindReplaceScreen::performReplace()
{
    if (m_selection.isEmpty() || editorAdapter() == nullptr)
        co_return;
    // Becomes null if the panel is deleted while the dialog is open; no member may be touched
    // after the wait before this has been tested.
    const QPointer<FindReplaceScreen> self(this);
    const int count = int(m_selection.size());
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, localized("Confirm Replace", "确认替换"),
        platform::isChinese(platform::ActiveLocalization::instance().kind())
            ? QStringLiteral("确定要替换 %1 处匹配项吗？").arg(count)
            : QStringLiteral("Are you sure you want to replace %1 matches?").arg(count),
        {ui_kit::AppAlertAction{.id = QStringLiteral("cancel"), .label = localized("Cancel", "取消")},
         ui_kit::AppAlertAction{.id = QStringLiteral("ok"),
                                .label = localized("OK", "好的"),
                                .style = ui_kit::AppAlertActionStyle::filled}});
    if (!self)
        co_return;
    // The confirmation held the keyboard and leaves nothing focused behind it: the form takes
    // it back, or Escape and typing would reach nothing (or the editor under a narrow page).
    m_findField->setFocus(Qt::OtherFocusReason);
    if (answer != u"ok")
        co_return;
    const QString text = editorAdapter()->text();
    // The note changed since the search (a script may edit it): the stored ranges would cut
    // the wrong text, so search again and let the user look before replacing.
    if (text != m_searchedText) {
        performSearch();
        co_return;
    }
    // The ticks select entries of m_results, whose ranges fit this text because it was just found
    // equal to m_searchedText.
    const QString next = FindReplaceLogic::performTextReplace(text, m_results, m_selection,
                                                              m_replaceField->text(), m_useRegex);
    // The caret keeps its numeric offset, limited to the new length: at 120 in a text that shrinks
    // to 100 it lands at 100. Without a selection it goes to the start.
    const engine::TextSelection selection = editorAdapter()->selection();
    const int caret = selection.baseOffset < 0 || selection.extentOffset < 0
                          ? 0
                          : std::clamp(selection.extentOffset, 0, int(next.size()));
    // Starts from the current value, so that parts other than the text and the selection are
    // carried over.
    engine::TextEditingValue value = editorAdapter()->value();
    value.text = next;
    value.selection = engine::TextSelection::collapsed(caret);
    // Its own undo step: otherwise it joins the typing before it and one undo takes both.
    editorAdapter()->runRevocableOp([&] { editorAdapter()->setValue(value); });
    // The old ranges no longer fit the note. The new search also clears the ticks, and a
    // replacement that matches the query itself is listed again.
    performSearch();
}

// Does nothing while the message page is shown or the list is already at its top. The animation
// deletes itself when it ends.
void FindReplaceScreen::scrollPanelToTop()
{
    QScrollBar* bar = m_list->verticalScrollBar();
    if (m_listStack->currentIndex() != 1 || bar->value() == 0)
        return;
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kScrollToTopMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- view ----

QString FindReplaceScreen::listMessage() const
{
    return m_listStack->currentIndex() == 0 ? m_message->text() : QString();
}

QString FindReplaceScreen::listHeaderTitle() const
{
    return m_listStack->currentIndex() == 1 ? m_headerTitle->text() : QString();
}

// Chooses what the lower area shows. An empty field shows the history, or a prompt if there is
// none; a query shows its matches, or says that there are none. A query of spaces counts as a
// query here.
void FindReplaceScreen::refreshList()
{
    const bool emptyField = m_findField->text().isEmpty();
    // Mode and replacement are set before the rows, so new rows are built with the right look and
    // previews.
    m_model->setReplaceMode(m_isReplaceMode);
    m_model->setReplacement(m_replaceField->text(), m_useRegex);
    if (emptyField && !m_history.isEmpty()) {
        m_model->showHistory(m_history);
        m_shownResultsVersion = -1;
        m_headerTitle->setText(localized("Recent searches", "最近搜索"));
        m_listStack->setCurrentIndex(1);
    } else if (!emptyField && !m_results.isEmpty()) {
        // A new search resets the rows; a redraw of the previews keeps the scroll position.
        if (m_model->content() != FindReplaceListModel::Content::matches ||
            m_shownResultsVersion != m_resultsVersion) {
            m_model->showMatches(m_results);
            m_shownResultsVersion = m_resultsVersion;
        }
        m_headerTitle->setText(
            m_isReplaceMode
                ? localized("Find & Replace", "查找替换")
                : (platform::isChinese(platform::ActiveLocalization::instance().kind())
                       ? QStringLiteral("搜索结果（%1）").arg(m_results.size())
                       : QStringLiteral("Search results (%1)").arg(m_results.size())));
        m_listStack->setCurrentIndex(1);
    } else {
        m_model->showNothing();
        // Marks that no matches are on show, here and in the history branch.
        m_shownResultsVersion = -1;
        m_message->setText(emptyField ? localized("Enter search content", "输入查找内容")
                                      : localized("No matches found", "未找到匹配项"));
        m_listStack->setCurrentIndex(0);
    }
    // Follows the choice of rows, so the ticks apply to the list just shown. The controls come
    // last because they ask the model what it contains.
    m_model->setSelection(m_selection);
    refreshControls();
}

// Derives visibility, enabled states, icons and counter from the members and changes none of them,
// so it can be called after any change.
void FindReplaceScreen::refreshControls()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& s = theme.scheme;
    m_replaceRow->setVisible(m_isReplaceMode);
    m_replaceToggle->setEnabled(!m_config.readOnly);
    QColor iconColor = s.onSurfaceVariant;
    if (m_config.readOnly)
        iconColor.setAlphaF(0.38f);
    m_replaceToggle->setIcon(chevronIcon(iconColor, m_isReplaceMode));
    const bool canReplace = !m_selection.isEmpty();
    m_replaceButton->setEnabled(canReplace);
    QColor replaceColor = canReplace ? s.primary : s.onSurfaceVariant;
    if (!canReplace)
        replaceColor.setAlphaF(0.38f);
    m_replaceButton->setIcon(replaceIcon(replaceColor));
    // Same order as the chips in buildOptionsRow(). setChecked() does not raise clicked, so this
    // does not call toggleOption() again.
    const bool options[] = {m_ignoreCase, m_matchWordBoundary, m_useRegex};
    for (int i = 0; i < m_optionChips.size(); ++i)
        m_optionChips[i]->setChecked(options[i]);
    // Select all, invert and the counter need matches on show; in replace mode with the history or
    // a message they stay hidden.
    const bool showMatchControls = m_isReplaceMode &&
                                   m_model->content() == FindReplaceListModel::Content::matches;
    m_replaceHeaderControls->setVisible(showMatchControls);
    m_selectionCounter->setText(QString::number(m_selection.size()) + u'/' +
                                QString::number(m_results.size()));
    const bool allSelected = !m_results.isEmpty() && m_selection.size() == m_results.size();
    QPixmap box(32, 32);
    box.setDevicePixelRatio(2);
    box.fill(Qt::transparent);
    {
        // The block ends the painter before the icon takes the pixmap.
        QPainter painter(&box);
        FindReplaceRowDelegate::paintCheckBox(painter, QRectF(0, 0, 16, 16), allSelected,
                                              s.onSurfaceVariant, s.primary, s.onPrimary);
    }
    m_selectAllBox->setIcon(QIcon(box));
    m_selectAllBox->setIconSize(QSize(16, 16));
    m_clearFindAction->setVisible(!m_findField->text().isEmpty());
}

// Turns a left click on a row into its action: delete or reuse a history entry, tick a match in
// replace mode, or go to it in find mode. Other buttons and clicks below the last row are left to
// the view.
bool FindReplaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list != nullptr && watched == m_list->viewport() &&
        event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return false;
        const QRect rect = m_list->visualRect(index);
        switch (m_model->content()) {
        case FindReplaceListModel::Content::history: {
            // Copied before acting, because removing an entry reloads the history behind the
            // model.
            const QString entry = m_model->historyAt(index.row());
            // The same rectangle that the delegate paints the button in, with the same insets, so
            // the hit area follows the drawing.
            if (m_delegate->deleteButtonRect(rect).contains(at))
                removeHistoryItem(entry);
            else
                chooseHistoryEntry(entry);
            return true;
        }
        case FindReplaceListModel::Content::matches:
            if (m_isReplaceMode)
                toggleMatchSelection(index.row());
            else
                handleFindModeTap(index.row());
            return true;
        case FindReplaceListModel::Content::nothing:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::editor_tools
