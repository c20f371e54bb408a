/*
 * Draws and runs a toolbar with a fixed command-panel button on the left, a paged strip in the
 * centre and a right button whose action changes. A single refresh step reads the published
 * context, the selection and the undo state, then sets up the centre and the right button
 * together. It runs at construction, when the right action or the context changes, and after each
 * press handled here. The centre strip reports its page and page count back, and painting uses
 * them for the indicator along the top edge.
 */
#include "editor_tools/touch/note_editor_primary_toolbar.h"

#include "commands/command_icon_set.h"
#include "commands/editor_command_manager.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "editor_tools/touch/paged_toolbar_centre.h"
#include "editor_tools/touch/primary_toolbar_items.h"
#include "editor_tools/touch/touch_tool_button.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_theme_notifier.h"

#include "commands/code_line_editing_controller_adapter.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <qcoro/qcorotask.h>

namespace mirt::editor_tools {

namespace {

// The controller may be destroyed while the paste is awaited, so it is held by a QPointer and
// checked afterwards. The manager is not touched again after the paste returns.
QCoro::Task<void> pasteThenReport(commands::EditorCommandManager* manager,
                                  QPointer<PrimaryToolbarRightActionController> controller)
{
    co_await manager->paste();
    if (controller)
        controller->onRightPasteExecuted();
}

} // namespace

NoteEditorPrimaryToolbar::NoteEditorPrimaryToolbar(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_left(new TouchToolButton(this)),
      m_centre(new PagedToolbarCentre(this)), m_right(new TouchToolButton(this)),
      m_rightFade(new QGraphicsOpacityEffect(m_right)),
      m_rightFadeAnimation(new QPropertyAnimation(m_rightFade, "opacity", this))
{
    setObjectName(QStringLiteral("NoteEditorPrimaryToolbar"));
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setProperty(ui_kit::AppSnackBar::kKeepClearProperty, true);
    const PrimaryToolbarItem panel = PrimaryToolbarItems::commandPanel();
    m_left->setObjectName(panel.id);
    // The left button's content does not depend on editor state, so it is set once here and
    // refresh() leaves it alone.
    m_left->setContent(svgFor(panel), panel.english, panel.chinese, false);
    connect(m_left, &QToolButton::clicked, this, [this] { m_inputs.notifier.openCommandPanel(); });
    m_right->setObjectName(QStringLiteral("touch.right_action"));
    m_rightFade->setOpacity(1);
    m_right->setGraphicsEffect(m_rightFade);
    m_rightFadeAnimation->setDuration(kFadeMs);
    m_rightFadeAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_right, &QToolButton::clicked, this, [this] { pressRight(); });
    // The page numbers are kept only for paintEvent, so a change needs a repaint and no new
    // layout.
    connect(m_centre, &PagedToolbarCentre::pageMetricsChanged, this, [this](int page, int count) {
        m_page = page;
        m_pageCount = count;
        update();
    });
    connect(&m_inputs.rightAction, &platform::NotifierBase::changed, this, &NoteEditorPrimaryToolbar::refresh);
    if (auto* published = m_inputs.manager.toolbarContextPublisher().notifier())
        connect(published, &platform::NotifierBase::changed, this, &NoteEditorPrimaryToolbar::refresh);
    // The first call fills the centre and the right button, which have no content until then.
    refresh();
}

NoteEditorPrimaryToolbar::~NoteEditorPrimaryToolbar()
{
    *m_alive = false;
}

// An item's own touch drawing comes first, then the supplied lookup, and the command icon set only
// when no lookup was given.
QString NoteEditorPrimaryToolbar::svgFor(const PrimaryToolbarItem& item) const
{
    if (item.icon)
        return TouchToolbarIcons::svg(*item.icon);
    return m_inputs.commandSvg ? m_inputs.commandSvg(item.id) : commands::EditorCommandIcons::requireSvg(item.id);
}

engine::TextSelection NoteEditorPrimaryToolbar::currentSelection() const
{
    return m_inputs.manager.contentAdapter().selection();
}

void NoteEditorPrimaryToolbar::refresh()
{
    // Without a publisher the context keeps its default values, and the toolbar is still filled.
    commands::EditorToolbarContextSig context;
    if (auto* published = m_inputs.manager.toolbarContextPublisher().notifier())
        context = published->state();
    // The action is resolved once and handed to both the centre and the right button, so the two
    // are built from the same choice.
    const PrimaryToolbarRightAction action = m_inputs.rightAction.resolveAction(currentSelection());
    const bool canUndo = m_inputs.manager.canUndo();
    m_centre->setItems(PrimaryToolbarItems::centre(context, action, canUndo, m_inputs.manager.canRedo()),
                       [this](const PrimaryToolbarItem& item) { return svgFor(item); },
                       [this](const PrimaryToolbarItem& item) { press(item); });
    const PrimaryToolbarItem right = PrimaryToolbarItems::right(action, canUndo);
    m_right->setEnabled(right.enabled);
    m_right->setContent(svgFor(right), right.english, right.chinese, false);
    // The fade runs only when the action really changes: the first refresh shows the button at
    // full opacity, and a repeat with the same action does not disturb a fade in progress.
    // Stopping first lets a quick second change start again from 0.
    if (m_hasShownAction && action != m_shownAction) {
        m_rightFadeAnimation->stop();
        m_rightFadeAnimation->setStartValue(0.0);
        m_rightFadeAnimation->setEndValue(1.0);
        m_rightFadeAnimation->start();
    }
    m_shownAction = action;
    m_hasShownAction = true;
}

void NoteEditorPrimaryToolbar::press(const PrimaryToolbarItem& item)
{
    using Action = PrimaryToolbarItem::Action;
    commands::EditorCommandManager& manager = m_inputs.manager;
    switch (item.action) {
    case Action::dispatch:
        // With no dispatch function the press runs no command, though the refresh below still
        // follows.
        if (m_inputs.dispatch)
            m_inputs.dispatch(item.id);
        break;
    case Action::openCursorTouchpad:
        m_inputs.notifier.openCursorTouchpad();
        break;
    case Action::copy:
        (void)manager.copy();
        break;
    case Action::cut:
        (void)manager.cut();
        break;
    case Action::paste:
        // The centre's paste does not end the right action's offer.
        (void)manager.paste();
        break;
    case Action::redo:
        manager.redo();
        break;
    case Action::undo:
        manager.undo();
        break;
    }
    // Undo and redo may have changed what is available. Copy, cut and paste are not awaited, so
    // their effects may come after this refresh.
    refresh();
}

// The action is resolved again from the selection at the moment of the press, not taken from
// m_shownAction, so it fits the current selection even if the button has not been refreshed yet.
// Paste goes through the helper, which tells the controller once the paste has finished.
void NoteEditorPrimaryToolbar::pressRight()
{
    switch (m_inputs.rightAction.resolveAction(currentSelection())) {
    case PrimaryToolbarRightAction::copy:
        (void)m_inputs.manager.copy();
        break;
    case PrimaryToolbarRightAction::paste:
        (void)pasteThenReport(&m_inputs.manager, QPointer(&m_inputs.rightAction));
        break;
    case PrimaryToolbarRightAction::undo:
        // Undo is checked again here, as its availability may have changed since the button was
        // last enabled.
        if (m_inputs.manager.canUndo())
            m_inputs.manager.undo();
        break;
    }
    refresh();
}

// Each button is centred in a side column of kSideWidth, and the centre takes what is left between
// them. On a toolbar narrower than both columns that width is held at 0 instead of going negative.
void NoteEditorPrimaryToolbar::layoutParts()
{
    const int buttonTop = (kHeight - TouchToolButton::kSize) / 2;
    const int sideInset = (kSideWidth - TouchToolButton::kSize) / 2;
    m_left->move(sideInset, buttonTop);
    m_right->move(width() - kSideWidth + sideInset, buttonTop);
    m_centre->setGeometry(kSideWidth, 0, std::max(0, width() - 2 * kSideWidth), kHeight);
}

void NoteEditorPrimaryToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void NoteEditorPrimaryToolbar::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    QColor divider = theme.scheme.outlineVariant;
    divider.setAlphaF(0.65f);
    // Both half-pixel dividers lie on the side columns' own pixels, the left one ending and the
    // right one starting where the centre begins or ends, so the centre strip does not cover them.
    painter.fillRect(QRectF(kSideWidth - 0.5, 0, 0.5, height()), divider);
    painter.fillRect(QRectF(width() - kSideWidth, 0, 0.5, height()), divider);
    // The page indicator along the top edge: one segment per page.
    const int count = std::max(1, m_pageCount);
    // At least one page is assumed, which avoids a division by zero. With a width of 390 and 3
    // pages each segment is 130 wide, and page 1, counted from 0, is marked from 130 to 260.
    const double segment = double(width()) / count;
    QColor current = theme.scheme.primary;
    current.setAlphaF(0.5f);
    QColor other = theme.scheme.outlineVariant;
    other.setAlphaF(0.45f);
    for (int i = 0; i < count; ++i)
        painter.fillRect(QRectF(i * segment, 0, segment, 2), i == m_page ? current : other);
}

void NoteEditorPrimaryToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours are read from the theme while painting, so a palette change needs only a
    // repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace mirt::editor_tools
