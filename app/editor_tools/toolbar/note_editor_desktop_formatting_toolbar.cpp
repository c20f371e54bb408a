/*
 * Builds the command buttons once and keeps the tools in front of them in step with the published
 * editor context. A change reaches onContextPublished, which stores the new state in m_shown and
 * has rebuildContextTools replace the tools and slide the slot to their width. m_shown must be
 * current before that, because the rebuild and retranslate both derive their tool list from it.
 * Theme and language changes keep the buttons: restyle redraws the icons and retranslate resets
 * the texts. A click hands the button's command id to m_onCommand.
 */
#include "editor_tools/toolbar/note_editor_desktop_formatting_toolbar.h"

#include "commands/command_icon_set.h"
#include "commands/editor_command_manager.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "editor_tools/toolbar/formatting_toolbar_icons.h"
#include "editor_tools/toolbar/formatting_toolbar_items.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/horizontal_scroll_fade.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::editor_tools {

namespace {

const char* const kCommandIdProperty = "commandId";

// Rounds a scaled measure to whole pixels and lifts negative results to 0: 10.5 gives 11, -3 gives
// 0.
int roundedPx(double value)
{
    return std::max(0, int(std::lround(value)));
}

} // namespace

NoteEditorDesktopFormattingToolbar::NoteEditorDesktopFormattingToolbar(
    commands::EditorCommandManager& manager, std::function<void(const QString&)> onCommand,
    std::function<QString(const QString&)> commandSvg, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_onCommand(std::move(onCommand)),
      m_commandSvg(std::move(commandSvg))
{
    setObjectName(QStringLiteral("NoteEditorDesktopFormattingToolbar"));
    setFocusPolicy(Qt::NoFocus);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    setFixedHeight(roundedPx(compact.editorFormattingToolbarHeight()));

    // Inset, context slot, command buttons, inset.
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("NoteEditorFormattingRow"));
    auto* row = new QHBoxLayout(line);
    const int inset = roundedPx(compact.editorFormattingToolbarHorizontalInset());
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(0);
    // The slot has no layout of its own. Its content is a plain child at full width, clipped by
    // the slot, so changing the slot's width uncovers or hides the tools without squeezing them.
    m_slot = new QWidget(line);
    m_slot->setObjectName(QStringLiteral("NoteEditorFormattingContextSlot"));
    m_slot->setFixedWidth(0);
    row->addWidget(m_slot);
    auto* commandsRow = new QWidget(line);
    commandsRow->setObjectName(QStringLiteral("NoteEditorFormattingCommands"));
    auto* commandsLayout = new QHBoxLayout(commandsRow);
    commandsLayout->setContentsMargins(0, 0, 0, 0);
    commandsLayout->setSpacing(roundedPx(compact.editorFormattingToolbarButtonGap()));
    // This already runs retranslate, at a point where there are no context buttons yet, so only
    // the command texts are set.
    buildCommandButtons(commandsLayout);
    row->addWidget(commandsRow);
    row->addStretch(1);

    m_fade = new ui_kit::HorizontalScrollFade(line, ui_kit::HorizontalScrollFadeMode::edgeShadow,
                                              kEdgeShadowWidth, QColor(), this);
    auto* column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_fade);

    m_slotAnimation = new QVariantAnimation(this);
    m_slotAnimation->setDuration(kSlotAnimationMs);
    m_slotAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step fixes a new slot width, and the row layout then shifts the command
    // buttons beside it.
    connect(m_slotAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_slot->setFixedWidth(value.toInt()); });

    // With no notifier, m_shown keeps its default value and the row gets no context updates.
    // Otherwise the current state is taken over here, because changed reports only later changes.
    if (auto* notifier = m_manager.toolbarContextPublisher().notifier()) {
        connect(notifier, &platform::NotifierBase::changed, this,
                &NoteEditorDesktopFormattingToolbar::onContextPublished);
        m_shown = notifier->state();
    }
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &NoteEditorDesktopFormattingToolbar::retranslate);
    // Needs m_slot and m_slotAnimation, so it comes after both are created. The first width is set
    // without sliding.
    rebuildContextTools(false);
    restyle();
}

NoteEditorDesktopFormattingToolbar::~NoteEditorDesktopFormattingToolbar() = default;

// The id is kept twice: as the object name, for finding the button, and as a property, from which
// restyle looks up the drawing. NoFocus leaves the keyboard focus in the editor when a button is
// clicked.
QToolButton* NoteEditorDesktopFormattingToolbar::makeButton(const QString& commandId, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(commandId);
    button->setProperty(kCommandIdProperty, commandId);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(FormattingToolbarIcons::kIconSize, FormattingToolbarIcons::kIconSize));
    button->setFixedSize(kCommandButtonWidth, kButtonHeight);
    connect(button, &QToolButton::clicked, this, [this, commandId] {
        if (m_onCommand)
            m_onCommand(commandId);
    });
    return button;
}

void NoteEditorDesktopFormattingToolbar::buildCommandButtons(QHBoxLayout* row)
{
    // Built once; context changes never touch them.
    for (const FormattingToolbarItem& item : FormattingToolbarItems::commandButtons()) {
        QToolButton* button = makeButton(item.commandId, row->parentWidget());
        row->addWidget(button);
        m_commandButtons.append(button);
    }
    retranslate();
}

void NoteEditorDesktopFormattingToolbar::onContextPublished()
{
    auto* notifier = m_manager.toolbarContextPublisher().notifier();
    // A publication equal to what is shown is dropped, so the buttons are not recreated and a
    // running slide is not restarted.
    if (notifier == nullptr || notifier->state() == m_shown)
        return;
    m_shown = notifier->state();
    rebuildContextTools(true);
}

int NoteEditorDesktopFormattingToolbar::slotTargetWidth() const
{
    return m_slotContent != nullptr ? m_slotContent->sizeHint().width() : 0;
}

// Throws the old tools away and builds new ones rather than comparing the two sets. The order
// matters: texts and icons are set before the width is measured, and the slot moves last.
void NoteEditorDesktopFormattingToolbar::rebuildContextTools(bool animate)
{
    ++m_contextRebuilds;
    // Deletes the old buttons and the divider too, as they are its children, so the pointers to
    // them are cleared straight after. When no tool applies, m_slotContent stays null and the slot
    // closes empty.
    delete m_slotContent;
    m_slotContent = nullptr;
    m_divider = nullptr;
    m_contextButtons.clear();
    const QList<FormattingToolbarItem> tools = FormattingToolbarItems::contextTools(m_shown);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    if (!tools.isEmpty()) {
        m_slotContent = new QWidget(m_slot);
        m_slotContent->setObjectName(QStringLiteral("NoteEditorFormattingContextTools"));
        auto* row = new QHBoxLayout(m_slotContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(roundedPx(compact.editorFormattingToolbarButtonGap()));
        for (const FormattingToolbarItem& tool : tools) {
            QToolButton* button = makeButton(tool.commandId, m_slotContent);
            // Kept as an int so that restyle can redraw the icon on a theme change without asking
            // for the tool list again.
            button->setProperty("contextIcon", int(tool.icon));
            button->setEnabled(tool.enabled);
            row->addWidget(button);
            m_contextButtons.append(button);
        }
        const int inset = roundedPx(compact.editorFormattingToolbarHorizontalInset());
        // The layout adds its own gap between the last button and the divider, so that gap is
        // taken off here. With an inset of 12 and a gap of 4, the spacer is 8 and the divider
        // stands 12 from the button, matching the 12 behind it.
        row->addSpacing(std::max(0, inset - row->spacing()));
        m_divider = new QWidget(m_slotContent);
        m_divider->setObjectName(QStringLiteral("NoteEditorFormattingDivider"));
        m_divider->setFixedSize(1, roundedPx(compact.editorFormattingToolbarDividerHeight()));
        row->addWidget(m_divider, 0, Qt::AlignVCenter);
        row->addSpacing(inset);
        // No layout places this widget inside the slot, so it gets its size, position and
        // visibility by hand. height() is already right during construction, as the fixed height
        // is set first.
        m_slotContent->setFixedHeight(height());
        m_slotContent->adjustSize();
        m_slotContent->move(0, 0);
        m_slotContent->show();
    }
    retranslate();
    restyle();
    const int target = slotTargetWidth();
    // Stopped before the width is set, or the next step of the old slide would overwrite it.
    m_slotAnimation->stop();
    if (!animate || m_slot->width() == target) {
        m_slot->setFixedWidth(target);
        return;
    }
    // Anchored at the left edge: the command buttons slide.
    m_slotAnimation->setStartValue(m_slot->width());
    m_slotAnimation->setEndValue(target);
    m_slotAnimation->start();
}

void NoteEditorDesktopFormattingToolbar::finishAnimation()
{
    // Setting the time to the full duration emits the end value, which sets the final slot width,
    // and also ends the animation.
    if (m_slotAnimation->state() == QAbstractAnimation::Running)
        m_slotAnimation->setCurrentTime(m_slotAnimation->duration());
}

// Buttons and items are paired by index, which holds because the buttons were created from the
// same lists in the same order. The size checks cover calls made before either set of buttons
// exists.
void NoteEditorDesktopFormattingToolbar::retranslate()
{
    const auto& items = FormattingToolbarItems::commandButtons();
    for (int i = 0; i < m_commandButtons.size() && i < items.size(); ++i) {
        const QString tip = platform::localized(items[i].english, items[i].chinese);
        m_commandButtons[i]->setToolTip(tip);
        m_commandButtons[i]->setAccessibleName(tip);
    }
    const QList<FormattingToolbarItem> tools = FormattingToolbarItems::contextTools(m_shown);
    for (int i = 0; i < m_contextButtons.size() && i < tools.size(); ++i) {
        const QString tip = platform::localized(tools[i].english, tools[i].chinese);
        m_contextButtons[i]->setToolTip(tip);
        m_contextButtons[i]->setAccessibleName(tip);
    }
}

// Reads the enabled state of the context buttons, so it has to run after setEnabled. Command icons
// get the neutral ink, context icons the primary colour.
void NoteEditorDesktopFormattingToolbar::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor ink = theme.scheme.onSurfaceVariant;
    for (QToolButton* button : std::as_const(m_commandButtons)) {
        const QString id = button->property(kCommandIdProperty).toString();
        // The function passed to the constructor takes precedence over the command system's table.
        const QString svg = m_commandSvg ? m_commandSvg(id) : commands::EditorCommandIcons::requireSvg(id);
        button->setIcon(FormattingToolbarIcons::render(svg, ink));
    }
    for (QToolButton* button : std::as_const(m_contextButtons)) {
        const auto icon = FormattingContextIcon(button->property("contextIcon").toInt());
        QColor accent = theme.scheme.primary;
        if (!button->isEnabled())
            accent.setAlphaF(float(kDisabledAccentAlpha));
        const QIcon drawn = FormattingToolbarIcons::render(FormattingToolbarIcons::contextSvg(icon), accent);
        // A disabled accent tool keeps its colour at reduced alpha, not the style's grey.
        // Drawn once per screen scale: the themed drawing lists no sizes of its own.
        QIcon both;
        const QSize side(FormattingToolbarIcons::kIconSize, FormattingToolbarIcons::kIconSize);
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap pm = drawn.pixmap(side, ratio);
            both.addPixmap(pm, QIcon::Normal);
            both.addPixmap(pm, QIcon::Disabled);
        }
        button->setIcon(both);
    }
    // The divider exists only while there are context tools. HexArgb keeps the alpha in the style
    // sheet colour: 0.6 becomes 99 in #99rrggbb.
    if (m_divider != nullptr) {
        QColor line = theme.scheme.outlineVariant;
        line.setAlphaF(0.6F);
        m_divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(line.name(QColor::HexArgb)));
    }
}

void NoteEditorDesktopFormattingToolbar::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    // A scheme may leave the container colour unset; the plain surface colour then fills the row.
    const QColor background = theme.scheme.surfaceContainerLow.isValid()
                                  ? theme.scheme.surfaceContainerLow
                                  : theme.scheme.surface;
    painter.fillRect(rect(), background);
}

void NoteEditorDesktopFormattingToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme change has finished polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { restyle(); }, Qt::QueuedConnection);
}

} // namespace mirt::editor_tools
