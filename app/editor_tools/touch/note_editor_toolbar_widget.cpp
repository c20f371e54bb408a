/*
 * Lays out a bottom strip whose height follows the toolbar notifier. Each changed() signal runs
 * rebuild, which hands the current bottom metrics to the notifier, reads back which parts are
 * wanted and how tall they are, makes or drops the panel, and fixes the strip's height. Placing
 * the children and painting both read the stored area height, so it must be set before either
 * runs. Metrics arrive in device pixels, while the geometry here is logical.
 */
#include "editor_tools/touch/note_editor_toolbar_widget.h"

#include "editor_tools/touch/note_editor_primary_toolbar.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "ui_kit/app_theme_notifier.h"

#include <QPainter>
#include <cmath>

namespace mirt::editor_tools {

NoteEditorToolbarWidget::NoteEditorToolbarWidget(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)),
      m_row(new NoteEditorPrimaryToolbar(
          {
              .manager = m_inputs.manager,
              .notifier = m_inputs.notifier,
              .dispatch = m_inputs.dispatch,
              .rightAction = m_inputs.rightAction,
              .commandSvg = m_inputs.commandSvg,
          },
          this))
{
    setObjectName(QStringLiteral("NoteEditorToolbarWidget"));
    setFocusPolicy(Qt::NoFocus);
    connect(&m_inputs.notifier, &platform::NotifierBase::changed, this, &NoteEditorToolbarWidget::rebuild);
    rebuild();
}

NoteEditorToolbarWidget::~NoteEditorToolbarWidget() = default;

void NoteEditorToolbarWidget::rebuild()
{
    NoteEditorToolbarNotifier& notifier = m_inputs.notifier;
    BottomMetrics metrics = m_inputs.bottomMetrics ? m_inputs.bottomMetrics() : BottomMetrics{};
    // A ratio of zero or less counts as 1, so the divisions below stay defined. With a ratio of 2,
    // an inset of 600 becomes 300.
    const double ratio = metrics.devicePixelRatio > 0 ? metrics.devicePixelRatio : 1;
    const double inset = metrics.keyboardInset / ratio;
    const double padding = metrics.bottomViewPadding / ratio;
    notifier.syncBottomMetrics(inset, padding);

    std::optional<KeyboardStateEvent> event = notifier.lastKeyboardEvent();
    if (!event && m_inputs.hostEvent)
        event = m_inputs.hostEvent();
    const bool panelOpen = notifier.isCommandPanelOpen();
    // A switch to the keyboard counts too: without it the strip could fall to zero height after
    // the panel has closed and before the keyboard is up.
    const bool wanted = notifier.softKeyboardDrivesPrimary() || panelOpen || notifier.isSwitchingToKeyboard();
    if (!wanted) {
        discardPanel();
        m_panelOpen = false;
        m_areaHeight = 0;
        m_bottomSpacer = 0;
        m_row->hide();
        setFixedHeight(0);
        return;
    }
    const double h = panelOpen || notifier.isSwitchingToKeyboard()
                         ? notifier.computeSecondaryHeight(
                               {.viewHeight = window() != nullptr ? double(window()->height()) : 0,
                                .bottomViewPadding = metrics.bottomViewPadding,
                                .devicePixelRatio = metrics.devicePixelRatio,
                                .bottomPadding = padding},
                               event)
                         : notifier.computePureKeyboardSpacerHeight(event, inset);
    m_areaHeight = h;
    // The inset is added under the panel only for a short keyboard. A row of 48, an area of 260
    // and an inset of 20 then give a strip of 328.
    m_bottomSpacer = panelOpen && notifier.isShortKeyboard() ? inset : 0;

    // An open panel with a height of 99 is not built; the row stays and paintEvent fills the area.
    const bool showPanel = panelOpen && h >= kMinPanelHeight;
    if (!showPanel) {
        discardPanel();
    } else if (!m_panel) {
        m_panel = new NoteEditorSecondaryToolbar(
            {
                .manager = m_inputs.manager,
                .initialTab = notifier.secondaryTabIndex(),
                .touchpadAdapter = m_inputs.touchpadAdapter,
                .notifier = notifier,
                .onFind =
                    [dispatch = m_inputs.dispatch] {
                        if (dispatch)
                            dispatch(QStringLiteral("editor.cmd.find_replace"));
                    },
                .scriptRunner = m_inputs.scriptRunner,
                .buildCommandList = m_inputs.buildCommandList,
                .pictureDialog = m_inputs.pictureDialog,
                .commandSvg = m_inputs.commandSvg,
            },
            this);
        m_panel->show();
    }
    m_panelOpen = panelOpen;
    m_row->show();
    setFixedHeight(int(std::ceil(NoteEditorPrimaryToolbar::kHeight + h + m_bottomSpacer)));
    // Called directly because an unchanged total height brings no resize event, even when area and
    // spacer have traded pixels.
    placeChildren();
    update();
}

void NoteEditorToolbarWidget::discardPanel()
{
    // Closing discards the panel and its state; later, as the request may come from inside it.
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->discard();
    m_panel->deleteLater();
    // Cleared at once, since the QPointer would empty itself only on the real deletion and a
    // reopening before that would reuse the discarded panel.
    m_panel = nullptr;
}

void NoteEditorToolbarWidget::placeChildren()
{
    // Bottom-aligned column: the row, the area under it, the bottom spacer.
    const int total = height();
    const int area = int(std::round(m_areaHeight));
    const int spacer = int(std::round(m_bottomSpacer));
    // The total was rounded up but the parts are rounded to nearest: with an area of 260.3 and no
    // spacer the total is 309 and the row starts at 1.
    const int rowTop = std::max(0, total - spacer - area - NoteEditorPrimaryToolbar::kHeight);
    m_row->setGeometry(0, rowTop, width(), NoteEditorPrimaryToolbar::kHeight);
    if (m_panel)
        m_panel->setGeometry(0, rowTop + NoteEditorPrimaryToolbar::kHeight, width(), area);
}

void NoteEditorToolbarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void NoteEditorToolbarWidget::paintEvent(QPaintEvent*)
{
    // An open panel without room shows the surface in its place.
    if (!m_panelOpen || m_panel)
        return;
    QPainter painter(this);
    const int area = int(std::round(m_areaHeight));
    // QRect::bottom() is the last pixel line inside the row, hence the 1.
    painter.fillRect(QRect(0, m_row->geometry().bottom() + 1, width(), area),
                     ui_kit::AppThemeNotifier::of(this).scheme.surface);
}

} // namespace mirt::editor_tools
