/*
 * Lays out a stack of three pages over a tab bar and turns taps, swipes and knob drags into caret
 * and selection moves. Tab changes from both sides meet in the stack: a notifier tick goes through
 * onPanelOpenTick, taps and swipes through selectTab, and the resulting currentChanged signal runs
 * handleTabChange, which reports back and redraws. Caret moves go to the touchpad adapter or to
 * the command manager. The pages share the selection mode and the swipe lock. Looks are rebuilt
 * from the current tab and mode, so retranslate and restyle have to run after either one changes.
 */
#include "editor_tools/touch/note_editor_secondary_toolbar.h"

#include "commands/editor_command_manager.h"
#include "editor/selection_mode_helper.h"
#include "editor_tools/toolbar/formatting_toolbar_icons.h"
#include "editor_tools/touch/cursor_touchpad_knob.h"
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "editor_tools/touch/touch_script_command_runner.h"
#include "editor_tools/touch/touch_tool_button.h"
#include "editor_tools/touch/touch_toolbar_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mirt::editor_tools {

namespace {

using Icon = TouchToolbarIcons::Icon;

struct StepButtonSpec {
    Icon icon;
    const char* english;
    const char* chinese;
};

// The index is the button's identity: the switch in buildCursorTab and the loop in restyle both go
// by it, so reordering these rows means reordering the switch as well.
const StepButtonSpec kStepButtons[] = {
    {Icon::lineBoundLeft, "Previous line bound", "上一个行边界"},
    {Icon::chevronLeft, "Move left one character", "前移一个字符"},
    {Icon::chevronRight, "Move right one character", "后移一个字符"},
    {Icon::lineBoundRight, "Next line bound", "下一个行边界"},
};

// Ordered as the pages are added to the stack; index 1 names the page that the notifier's
// openCursorTouchpad asks for.
const char* const kTabNames[][2] = {{"Regular", "常规"}, {"Cursor", "光标"}, {"Extended", "扩展"}};

} // namespace

// Builds the pages first, picks the start page and only then connects the signals, so that filling
// the stack does not run handleTabChange on a half-built panel. m_touchpad is initialised from
// m_inputs, which therefore has to stay declared before it.
NoteEditorSecondaryToolbar::NoteEditorSecondaryToolbar(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)),
      m_touchpad(m_inputs.touchpadAdapter, [this] { onTouchpadTrackingEnd(); })
{
    setObjectName(QStringLiteral("NoteEditorSecondaryToolbar"));
    // A tap here must leave the focus in the editor, because the notifier's
    // setEditorFocused(false) closes the panel.
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);
    m_tabs = new QStackedWidget(this);
    m_grid = new AccessoryFormattingGrid(m_inputs.manager, m_inputs.notifier, m_inputs.pictureDialog,
                                         m_inputs.commandSvg, m_tabs);
    // The target page is clamped, so a swipe back from page 0 stays there instead of wrapping
    // round, and nothing moves while the swipe lock is on.
    m_grid->setSwipeHandler([this](int direction) {
        if (!m_tabSwipeLocked)
            selectTab(std::clamp(currentTab() + direction, 0, 2));
    });
    // The order of these three calls fixes the page numbers 0, 1 and 2 that the tab bar, the
    // swipes and the notifier use.
    m_tabs->addWidget(m_grid);
    m_tabs->addWidget(buildCursorTab());
    m_tabs->addWidget(buildExtendedTab());
    column->addWidget(m_tabs, 1);
    // Keeps a one-pixel row free for the divider that paintEvent draws above the tab bar; the top
    // margin of 1 does the same for the upper divider.
    column->addSpacing(1);
    column->addWidget(buildTabBar());

    const int initial = std::clamp(m_inputs.initialTab, 0, 2);
    m_tabs->setCurrentIndex(initial);
    // Set by hand because currentChanged is not connected yet, and handleTabChange compares
    // against it.
    m_lastTab = initial;
    connect(m_tabs, &QStackedWidget::currentChanged, this, &NoteEditorSecondaryToolbar::handleTabChange);
    connect(&m_inputs.notifier, &NoteEditorToolbarNotifier::panelOpenTicked, this,
            &NoteEditorSecondaryToolbar::onPanelOpenTick);
    // Catches up with a request whose tick came before this panel was listening. The notifier's
    // tab wins over initialTab: with initialTab 0 and a requested tab of 1, the panel starts on 1.
    onPanelOpenTick();
    platform::followLanguage(this, [this] { retranslate(); });
    restyle();
}

NoteEditorSecondaryToolbar::~NoteEditorSecondaryToolbar()
{
    discard();
}

void NoteEditorSecondaryToolbar::discard()
{
    // Closing mid-drag sends nothing more to the editor.
    m_touchpad.stopTouchpadTracking(false);
    // A tick after this no longer changes the page. A repeated call finds nothing to disconnect,
    // which Qt accepts.
    disconnect(&m_inputs.notifier, nullptr, this, nullptr);
}

int NoteEditorSecondaryToolbar::currentTab() const
{
    return m_tabs->currentIndex();
}

// Choosing the page already shown emits no currentChanged, so the notifier hears nothing and
// selection mode stays as it is. Numbers outside 0 to 2 go to the nearest page.
void NoteEditorSecondaryToolbar::selectTab(int index)
{
    m_tabs->setCurrentIndex(std::clamp(index, 0, 2));
}

QToolButton* NoteEditorSecondaryToolbar::tabButton(int index) const
{
    return index >= 0 && index < m_tabButtons.size() ? m_tabButtons[index] : nullptr;
}

// Creates the buttons without text or colours; retranslate and restyle fill them in by index, so
// m_tabButtons has to keep the order of kTabNames.
QWidget* NoteEditorSecondaryToolbar::buildTabBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SecondaryToolbarTabBar"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    bar->setFixedHeight(int(std::round(theme.scaled(kTabBarHeight))));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        auto* tab = new QToolButton(bar);
        tab->setObjectName(QStringLiteral("SecondaryToolbarTab%1").arg(i));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(tab, &QToolButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(tab, 1);
        m_tabButtons << tab;
    }
    return bar;
}

QWidget* NoteEditorSecondaryToolbar::buildCursorTab()
{
    m_cursorTab = new QWidget(m_tabs);
    m_cursorTab->setObjectName(QStringLiteral("SecondaryToolbarCursorTab"));
    // Swipes are read in eventFilter, which sees the mouse events delivered to the page itself,
    // not those that a button on it accepts.
    m_cursorTab->installEventFilter(this);
    auto* column = new QVBoxLayout(m_cursorTab);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(0);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* button = new TouchToolButton(m_cursorTab);
        button->setFixedSize(kStepButtonSize, kStepButtonSize);
        button->setObjectName(QString::fromUtf8(kStepButtons[i].english));
        connect(button, &QToolButton::clicked, this, [this, i] {
            switch (i) {
            case 0:
                moveToLineBound(false);
                break;
            case 1:
                moveCursorByCharacter(-1);
                break;
            case 2:
                moveCursorByCharacter(1);
                break;
            default:
                moveToLineBound(true);
                break;
            }
        });
        if (i > 0)
            steps->addStretch(1);
        // The middle gap gets a second stretch and 4 extra pixels, which sets the two backward
        // steps apart from the two forward ones.
        if (i == 2) {
            steps->addSpacing(4);
            steps->addStretch(1);
        }
        steps->addWidget(button);
        m_stepButtons << button;
    }
    column->addLayout(steps);
    column->addStretch(1);

    // The lock set through the knob keeps a sideways drag from also changing the page. A normal
    // end passes true to stopTouchpadTracking, while discard passes false.
    m_knob = new CursorTouchpadKnob(
        {
            .setLocked = [this](bool locked) { setTabSwipeLocked(locked); },
            .onDragStart = [this](QPointF at) { m_touchpad.startTouchpadTracking(at); },
            .onDragUpdate = [this](QPointF at) { m_touchpad.updateTouchpadTracking(at); },
            .onDragEnd = [this] { m_touchpad.stopTouchpadTracking(true); },
        },
        m_cursorTab);
    column->addWidget(m_knob, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* bottom = new QHBoxLayout;
    m_hint = new QLabel(m_cursorTab);
    m_hint->setObjectName(QStringLiteral("CursorTouchpadHint"));
    m_hint->setMaximumWidth(200);
    m_hint->setWordWrap(true);
    bottom->addWidget(m_hint, 0, Qt::AlignLeft | Qt::AlignBottom);
    bottom->addStretch(1);
    m_selectionToggle = new QToolButton(m_cursorTab);
    m_selectionToggle->setObjectName(QStringLiteral("SelectionModeToggle"));
    m_selectionToggle->setFocusPolicy(Qt::NoFocus);
    m_selectionToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_selectionToggle->setIconSize(QSize(16, 16));
    connect(m_selectionToggle, &QToolButton::clicked, this, [this] {
        setSelectionMode(m_selectionMode == SelectionMode::on ? SelectionMode::off : SelectionMode::on);
    });
    bottom->addWidget(m_selectionToggle, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(bottom);
    return m_cursorTab;
}

// The list needs a runner, that runner being available, and a list factory. If one of them is
// lacking, or the factory returns null, the page shows a message instead, so the stack still gets
// its third page.
QWidget* NoteEditorSecondaryToolbar::buildExtendedTab()
{
    m_extended = new QWidget(m_tabs);
    m_extended->setObjectName(QStringLiteral("SecondaryToolbarExtendedTab"));
    m_extended->installEventFilter(this);
    auto* column = new QVBoxLayout(m_extended);
    column->setContentsMargins(0, 0, 0, 0);
    TouchScriptCommandRunner* runner = m_inputs.scriptRunner;
    if (runner != nullptr && runner->isAvailable() && m_inputs.buildCommandList) {
        // The runner lives with the editor, so a run outlives this panel.
        QPointer<QWidget> guard(m_extended);
        QWidget* list = m_inputs.buildCommandList(
            [runner](QWidget* row, const QString& script) { runner->run(row, script); }, m_extended);
        if (list != nullptr) {
            list->setFocusPolicy(Qt::NoFocus);
            column->addWidget(list);
            return m_extended;
        }
    }
    auto* unavailable = new QLabel(m_extended);
    unavailable->setObjectName(QStringLiteral("ScriptCommandsUnavailable"));
    unavailable->setAlignment(Qt::AlignCenter);
    unavailable->setWordWrap(true);
    unavailable->setText(platform::localized("Script commands are not available here.", "此处无法使用脚本命令。"));
    column->addWidget(unavailable);
    return m_extended;
}

// Setting the page runs handleTabChange, so a request ends selection mode just as a tap on a tab
// does. The index written back to the notifier raises no new tick, so the two cannot call each
// other in a loop.
void NoteEditorSecondaryToolbar::onPanelOpenTick()
{
    const int requested = m_inputs.notifier.secondaryTabIndex();
    qDebug().noquote() << "tabJumpListener: " << requested;
    const int index = std::clamp(requested, 0, 2);
    if (index != currentTab())
        m_tabs->setCurrentIndex(index);
}

// The remembered index filters out repeats. Selection mode ends with the page because its toggle
// exists on the Cursor page alone.
void NoteEditorSecondaryToolbar::handleTabChange(int index)
{
    if (index == m_lastTab)
        return;
    m_lastTab = index;
    m_inputs.notifier.syncSecondaryTabIndexFromUi(index);
    if (m_selectionMode != SelectionMode::off)
        setSelectionMode(SelectionMode::off);
    // Needed even when the mode was already off, since the checked tab and its colours depend on
    // the page.
    retranslate();
    restyle();
}

// The field is set before the redraw calls, which read it. The touchpad and the knob have to be
// told separately, so a change of mode must go through here and not through the field.
void NoteEditorSecondaryToolbar::setSelectionMode(SelectionMode mode)
{
    m_selectionMode = mode;
    m_touchpad.setSelectionMode(mode == SelectionMode::on);
    m_knob->setSelectionMode(mode == SelectionMode::on);
    retranslate();
    restyle();
}

// While locked, neither the grid's swipes nor those in eventFilter change the page; the tab
// buttons and the notifier still can.
void NoteEditorSecondaryToolbar::setTabSwipeLocked(bool locked)
{
    if (locked != m_tabSwipeLocked)
        m_tabSwipeLocked = locked;
}

void NoteEditorSecondaryToolbar::onTouchpadTrackingEnd()
{
    setTabSwipeLocked(false);
}

// In selection mode the new range is worked out from the adapter's text and written back as a
// selection. Otherwise, or without an adapter, the manager makes the move.
void NoteEditorSecondaryToolbar::moveToLineBound(bool forward)
{
    NoteEditorCursorTouchpadAdapter* pad = m_inputs.touchpadAdapter;
    if (m_selectionMode == SelectionMode::on && pad != nullptr) {
        pad->setSelection(editor::SelectionModeHelper::moveToLineBoundInSelectionMode(pad->selection(), pad->text(),
                                                                                      forward));
        m_inputs.manager.scrollCursorIntoView();
        return;
    }
    if (forward)
        m_inputs.manager.moveToNextLineBound();
    else
        m_inputs.manager.moveToPrevLineBound();
}

// Outside selection mode a selected range collapses around its extent: with base 2, extent 5 and
// delta 1 the result is a caret at 6. Without an adapter nothing happens.
void NoteEditorSecondaryToolbar::moveCursorByCharacter(int delta)
{
    NoteEditorCursorTouchpadAdapter* pad = m_inputs.touchpadAdapter;
    if (delta == 0 || pad == nullptr)
        return;
    const int length = pad->textLength();
    const engine::TextSelection current = pad->selection();
    engine::TextSelection next;
    if (m_selectionMode == SelectionMode::on) {
        next = editor::SelectionModeHelper::moveCharacterInSelectionMode(current, delta, length);
    } else {
        // A negative offset means there is no usable caret, so counting starts from the end of the
        // text: with length 10, delta -1 gives 9, and delta 1 is clamped back to 10.
        const bool invalid = current.start() < 0 || current.end() < 0;
        const int extent = invalid ? length : current.extentOffset;
        next = engine::TextSelection::collapsed(std::clamp(extent + delta, 0, length));
    }
    pad->setSelection(next);
    m_inputs.manager.scrollCursorIntoView();
}

bool NoteEditorSecondaryToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // Sideways swipes over the Cursor and Extended tabs move between tabs (a finger arrives
    // here as mouse input, as the pages take no touch themselves).
    if (watched == m_cursorTab || watched == m_extended) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_swipeStart = static_cast<QMouseEvent*>(event)->position();
            m_swiping = true;
            break;
        case QEvent::MouseMove:
            if (m_swiping && !m_tabSwipeLocked) {
                const QPointF moved = static_cast<QMouseEvent*>(event)->position() - m_swipeStart;
                // The move must be longer than 48 sideways and more sideways than vertical. From
                // (200, 100) to (140, 110) is -60 by 10, so the next tab opens; -60 by 70 changes
                // nothing.
                if (std::abs(moved.x()) > kSwipeDistance && std::abs(moved.x()) > std::abs(moved.y())) {
                    // Cleared first, so one press changes the page at most once, however far the
                    // finger travels on.
                    m_swiping = false;
                    selectTab(std::clamp(currentTab() + (moved.x() < 0 ? 1 : -1), 0, 2));
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            m_swiping = false;
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the page still receives the event after it has been looked
    // at here.
    return QWidget::eventFilter(watched, event);
}

// Runs after a change of language, page or mode, since the texts and the checked tab depend on all
// three.
void NoteEditorSecondaryToolbar::retranslate()
{
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setText(platform::localized(kTabNames[i][0], kTabNames[i][1]));
        m_tabButtons[i]->setChecked(i == currentTab());
    }
    const bool on = m_selectionMode == SelectionMode::on;
    if (m_hint != nullptr)
        m_hint->setText(platform::localized("Drag I to move cursor", "拖动 I 可移动光标"));
    if (m_selectionToggle != nullptr)
        m_selectionToggle->setText(on ? platform::localized("Selection mode", "选区模式")
                                      : platform::localized("Cursor mode", "光标模式"));
}

// Works out each colour afresh from the theme, the page and the mode instead of adjusting the
// previous look, so it can be repeated freely.
void NoteEditorSecondaryToolbar::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const bool on = m_selectionMode == SelectionMode::on;
    QColor stepInk = theme.scheme.onSurfaceVariant;
    stepInk.setAlphaF(0.9f);
    for (int i = 0; i < m_stepButtons.size(); ++i) {
        // In selection mode the icons grow from 24 to 26 and take the primary colour, marking that
        // a step now changes a range instead of moving a plain caret.
        m_stepButtons[i]->setContent(TouchToolbarIcons::svg(kStepButtons[i].icon),
                                     QString::fromUtf8(kStepButtons[i].english),
                                     QString::fromUtf8(kStepButtons[i].chinese), false, on ? 26 : 24);
        m_stepButtons[i]->setTint(on ? theme.scheme.primary : stepInk);
    }
    if (m_selectionToggle != nullptr) {
        const QColor ink = on ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
        m_selectionToggle->setIcon(FormattingToolbarIcons::render(
            TouchToolbarIcons::svg(on ? Icon::boxTicked : Icon::boxEmpty), ink, 16));
        QColor outline = theme.scheme.outlineVariant;
        m_selectionToggle->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 16px; padding: 6px 10px; "
                           "background: %3; }")
                .arg(ui_kit::AppStyle::cssColor(ink), ui_kit::AppStyle::cssColor(on ? theme.scheme.primary : outline, 0.6),
                     ui_kit::AppStyle::cssColor(theme.scheme.primary, on ? 0.1 : 0.0)));
    }
    if (m_hint != nullptr) {
        QColor hint = theme.scheme.onSurfaceVariant;
        m_hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ui_kit::AppStyle::cssColor(hint, 0.7)));
    }
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        const bool current = i == currentTab();
        // The underline is 2 pixels thick on all tabs and merely transparent on those not chosen,
        // so a label does not shift when its tab is selected.
        m_tabButtons[i]->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: %1; font-weight: %2; "
                           "border-bottom: 2px solid %3; border-radius: 0px; }")
                .arg(ui_kit::AppStyle::cssColor(current ? theme.scheme.primary : theme.scheme.onSurfaceVariant),
                     current ? QStringLiteral("600") : QStringLiteral("400"),
                     ui_kit::AppStyle::cssColor(theme.scheme.primary, current ? 1.0 : 0.0)));
    }
    update();
}

// The restyle is queued to run after the palette change has been delivered, not inside it, where
// setting style sheets could raise further change events. Qt drops the call if the panel is
// destroyed first.
void NoteEditorSecondaryToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { restyle(); }, Qt::QueuedConnection);
}

void NoteEditorSecondaryToolbar::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    QColor divider = theme.scheme.outlineVariant;
    divider.setAlphaF(0.5f);
    painter.fillRect(QRectF(0, 0, width(), kDividerThickness), divider);
    // QRect::bottom() is top plus height minus 1, so adding 1 gives the first row below the pages.
    // Pages at y 1 with height 200 have bottom 200, which puts the divider at 201, in the row left
    // free by the layout.
    const double barTop = m_tabs->geometry().bottom() + 1;
    painter.fillRect(QRectF(0, barTop, width(), kDividerThickness), divider);
}

} // namespace mirt::editor_tools
