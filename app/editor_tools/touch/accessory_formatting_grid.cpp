/*
 * Shows a table of key descriptions as tool buttons in a scroll area and turns a press into a
 * template insertion through the command manager. A resize drives the layout: a changed column
 * count recreates cells and buttons in rebuild, otherwise relayout just moves them. A button finds
 * its description by an index into m_cells, so buttons and cells must be replaced together.
 * viewportEvent sorts a finger's movement into scroll, sideways swipe or press, and a press clicks
 * the button where the touch began.
 */
#include "editor_tools/touch/accessory_formatting_grid.h"

#include "commands/command_icon_set.h"
#include "commands/editor_command_manager.h"
#include "commands/template_session_manager.h"
#include "editor_tools/toolbar/formatting_toolbar_icons.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QTouchEvent>
#include <cmath>

namespace mirt::editor_tools {

namespace {

constexpr char kCellProperty[] = "gridCell";

} // namespace

AccessoryFormattingGrid::AccessoryFormattingGrid(commands::EditorCommandManager& manager,
                                                 NoteEditorToolbarNotifier& notifier,
                                                 PictureDialog pictureDialog,
                                                 std::function<QString(const QString&)> commandSvg,
                                                 QWidget* parent)
    : QScrollArea(parent), m_manager(manager), m_notifier(notifier),
      m_pictureDialog(std::move(pictureDialog)), m_commandSvg(std::move(commandSvg)),
      m_content(new QWidget)
{
    setObjectName(QStringLiteral("AccessoryFormattingGrid"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this attribute the viewport gets no touch events, and the gesture handling in
    // viewportEvent would not run.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    // The content keeps the size that relayout gives it, which may be taller than the viewport;
    // that excess is what can be scrolled.
    setWidgetResizable(false);
}

QToolButton* AccessoryFormattingGrid::key(const QString& id) const
{
    for (QToolButton* button : m_keys)
        if (button->objectName() == id)
            return button;
    return nullptr;
}

void AccessoryFormattingGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // m_columns starts at 0, so the first resize that yields another count builds the keys. After
    // that the buttons are recreated only when the count changes.
    const int columns = AccessoryFormattingGridKeys::columnCount(viewport()->width());
    if (columns != m_columns)
        rebuild();
    else
        relayout();
}

void AccessoryFormattingGrid::rebuild()
{
    m_columns = AccessoryFormattingGridKeys::columnCount(viewport()->width());
    // The buttons go before m_cells is replaced, as their stored indexes refer to the old list.
    qDeleteAll(m_keys);
    m_keys.clear();
    m_cells = AccessoryFormattingGridKeys::cells(m_columns);
    for (int i = 0; i < m_cells.size(); ++i) {
        const AccessoryGridKey& cell = m_cells[i];
        if (cell.kind == AccessoryGridKey::Kind::empty)
            continue;
        auto* button = new QToolButton(m_content);
        button->setObjectName(cell.id);
        // An index into m_cells, not m_keys: empty cells get no button, so the two lists fall out
        // of step after the first gap. With cell 2 empty, cell 3 belongs to the third button,
        // m_keys[2].
        button->setProperty(kCellProperty, i);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (cell.kind == AccessoryGridKey::Kind::text) {
            button->setText(cell.id);
            QFont font(QString::fromLatin1(kSymbolFont));
            font.setStyleHint(QFont::Monospace);
            font.setBold(true);
            font.setPixelSize(cell.fontSize);
            button->setFont(font);
        } else {
            button->setIconSize(QSize(kIconSize, kIconSize));
        }
        connect(button, &QToolButton::clicked, this, [this, i] { press(m_cells[i]); });
        // Children added to a parent that is already visible stay hidden until they are shown.
        button->show();
        m_keys << button;
    }
    restyle();
    relayout();
}

void AccessoryFormattingGrid::relayout()
{
    const double width = viewport()->width();
    const double cellWidth = AccessoryFormattingGridKeys::cellWidth(width);
    const double cellHeight = AccessoryFormattingGridKeys::cellHeight(width);
    // Division rounded up, so that a partly filled last row counts: 23 cells in 5 columns give 27
    // / 5 = 5 rows. The max keeps a column count of 0 from dividing by zero.
    const int rows = (int(m_cells.size()) + m_columns - 1) / std::max(1, m_columns);
    m_content->resize(int(width), int(std::ceil(rows * cellHeight)));
    for (QToolButton* button : m_keys) {
        const int index = button->property(kCellProperty).toInt();
        const int row = index / m_columns;
        const int column = index % m_columns;
        // Positions are multiplied out as fractions and rounded at the end, so rounding errors do
        // not add up along a row: at a cell width of 62.5, column 3 starts at 187.5 and lands on
        // 188, not on 3 * 63 = 189.
        const QRectF cell(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
        button->setGeometry(cell.toRect());
    }
}

void AccessoryFormattingGrid::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QColor iconTint = theme.scheme.onSurfaceVariant;
    for (QToolButton* button : m_keys) {
        const AccessoryGridKey& cell = m_cells[button->property(kCellProperty).toInt()];
        if (cell.kind == AccessoryGridKey::Kind::text) {
            QColor ink = theme.scheme.onSurfaceVariant;
            if (cell.tint == AccessoryGridKey::Tint::accent) {
                ink = theme.scheme.primary;
                if (theme.isDark())
                    ink.setAlphaF(0.8f);
            }
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, ink);
            button->setPalette(palette);
            // The colour is repeated in the style sheet, with HexArgb so that the reduced alpha of
            // a dark theme's accent is kept.
            button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border-radius: 10px; }")
                                      .arg(ink.name(QColor::HexArgb)));
        } else {
            // Order of choice: the cell's own drawing, then the function passed in, then the
            // command system's table by id.
            const QString svg = cell.icon ? TouchToolbarIcons::svg(*cell.icon)
                                : m_commandSvg         ? m_commandSvg(cell.id)
                                                       : commands::EditorCommandIcons::requireSvg(cell.id);
            button->setIcon(FormattingToolbarIcons::render(svg, iconTint, kIconSize));
            button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 10px; }"));
        }
    }
}

void AccessoryFormattingGrid::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { restyle(); }, Qt::QueuedConnection);
}

// Text keys pass false so that the keyboard comes up only if the template leaves placeholders. A
// picture key does nothing when no dialog function was given.
void AccessoryFormattingGrid::press(const AccessoryGridKey& key)
{
    switch (key.kind) {
    case AccessoryGridKey::Kind::icon:
        applyTemplateDef(key);
        break;
    case AccessoryGridKey::Kind::text:
        applyRawTemplate(key.templateText, false);
        break;
    case AccessoryGridKey::Kind::picture:
        if (m_pictureDialog) {
            const QPointer<AccessoryFormattingGrid> self(this);
            commands::EditorCommandManager* manager = &m_manager;
            // Manager and notifier are captured as plain pointers, so both must outlive the
            // dialog's answer; only the grid itself is watched by a QPointer. With or without the
            // grid, the Markdown is inserted and the keyboard shown.
            NoteEditorToolbarNotifier* notifier = &m_notifier;
            // The grid may be gone when the dialog answers; the note is still there.
            m_pictureDialog(this, [manager, notifier, self](const QString& markdown) {
                if (self) {
                    self->applyRawTemplate(markdown);
                    return;
                }
                manager->applyTemplate(markdown);
                notifier->showKeyboard();
            });
        }
        break;
    case AccessoryGridKey::Kind::empty:
        break;
    }
}

void AccessoryFormattingGrid::applyTemplateDef(const AccessoryGridKey& key)
{
    m_manager.applyTemplate(key.templateText, key.linePrefix, key.useNumberedPrefix);
    maybeShowKeyboardAfterTemplate(true);
}

void AccessoryFormattingGrid::applyRawTemplate(const QString& templateText, bool focusKeyboard)
{
    m_manager.applyTemplate(templateText);
    maybeShowKeyboardAfterTemplate(focusKeyboard);
}

// Called after applyTemplate, so that the placeholder check sees the session as the insertion left
// it.
void AccessoryFormattingGrid::maybeShowKeyboardAfterTemplate(bool focusKeyboard)
{
    if (focusKeyboard || m_manager.templateManager().hasPlaceholders())
        m_notifier.showKeyboard();
}

QToolButton* AccessoryFormattingGrid::keyAt(QPointF viewportPoint) const
{
    // The content moves up as the grid scrolls, so the point is mapped first: at a scroll of 100,
    // a touch at y 30 in the viewport is y 130 in the content. A touch on an empty cell gives
    // null.
    const QPoint inContent = m_content->mapFrom(viewport(), viewportPoint.toPoint());
    for (QToolButton* button : m_keys)
        if (button->geometry().contains(inContent))
            return button;
    return nullptr;
}

// One touch ends up as one gesture. Swipe and drag each block the other for the rest of the touch,
// and a press needs both to be unset at the end.
bool AccessoryFormattingGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        m_touching = true;
        m_dragging = false;
        m_swiped = false;
        m_touchStart = touch->points().first().position();
        // The scroll position is remembered so that a drag can be computed from the start of the
        // touch instead of from one update to the next.
        m_scrollAtStart = verticalScrollBar()->value();
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!m_touching || touch->points().isEmpty())
            return true;
        const QPointF at = touch->points().first().position();
        const QPointF moved = at - m_touchStart;
        // The swipe is tested before the drag, so a single jump of (50, 10) counts as a swipe. A
        // move of (5, 9) starts a drag, and sideways movement after that no longer changes tabs.
        if (!m_dragging && !m_swiped && std::abs(moved.x()) > kSwipeDistance &&
            std::abs(moved.x()) > std::abs(moved.y())) {
            m_swiped = true;
            if (m_onSwipe)
                m_onSwipe(moved.x() < 0 ? 1 : -1);
        }
        if (!m_dragging && !m_swiped && std::abs(moved.y()) > kDragSlop)
            m_dragging = true;
        // Moving the finger up scrolls down: from a start value of 100, a move of -30 gives 130.
        // The scroll bar limits the value to its range.
        if (m_dragging)
            verticalScrollBar()->setValue(m_scrollAtStart - int(at.y() - m_touchStart.y()));
        return true;
    }
    case QEvent::TouchEnd:
        // Looks up the key at the starting point, so small movements still press: (30, 4) passes
        // neither threshold. click() emits clicked, which leads to press.
        if (m_touching && !m_dragging && !m_swiped) {
            if (QToolButton* button = keyAt(m_touchStart))
                button->click();
        }
        // m_swiped is left as it is; the next TouchBegin clears it.
        m_touching = false;
        m_dragging = false;
        return true;
    // A cancelled touch presses nothing, and a scroll already made stays.
    case QEvent::TouchCancel:
        m_touching = false;
        m_dragging = false;
        return true;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace mirt::editor_tools
