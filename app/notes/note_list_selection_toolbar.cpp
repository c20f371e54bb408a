/*
 * Offers actions on the selected notes as a row of icon buttons and reports clicks as signals,
 * leaving the notes to the owner. Two independent inputs drive it: setInTrash chooses which
 * buttons show, and setSelectedCount whether they can be clicked, so the calls may come in either
 * order. Icons and tooltips are rebuilt by restyle, which runs after a trash switch, a language
 * change or a palette change.
 */
#include "notes/note_list_selection_toolbar.h"

#include "notes/note_list_action_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace mirt::notes {

using platform::localized;

namespace {

// The button takes no keyboard focus, so a click leaves it where it was, and the expanding policy
// lets the whole share of the bar act as the click target.
QToolButton* toolbarButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

// Disabled buttons draw their icon dimmed, in the same hue.
QIcon withDimmedState(const QIcon& normal, const QIcon& dimmed)
{
    // The copy gets the extra pixmaps; the caller's icon is left alone. Each size the dimmed icon
    // lists is added for the disabled state, so an icon that lists none comes back without a
    // dimmed variant.
    QIcon icon = normal;
    for (const QSize& size : dimmed.availableSizes()) {
        icon.addPixmap(dimmed.pixmap(size), QIcon::Disabled);
    }
    return icon;
}

QColor dimmedColor(QColor color)
{
    color.setAlphaF(0.38f);
    return color;
}

} // namespace

NoteListSelectionToolbar::NoteListSelectionToolbar(QWidget* parent)
    : QWidget(parent), m_pin(toolbarButton(QStringLiteral("note-list-toolbar-pin"), this)),
      m_unpin(toolbarButton(QStringLiteral("note-list-toolbar-unpin"), this)),
      m_delete(toolbarButton(QStringLiteral("note-list-toolbar-delete"), this)),
      m_restore(toolbarButton(QStringLiteral("note-list-toolbar-restore"), this))
{
    setObjectName(QStringLiteral("note-list-selection-toolbar"));
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    setFixedHeight(static_cast<int>(std::lround(compact.listTabBarHeight())));
    auto* row = new QHBoxLayout(this);
    // The one-pixel top margin keeps the buttons off the shade line that paintEvent draws there.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    for (QToolButton* button : {m_pin, m_unpin, m_delete, m_restore}) {
        // Equal stretch splits the width among the visible buttons, since a hidden one takes no
        // room in the layout: three share it normally, two in the trash.
        row->addWidget(button, 1);
    }
    connect(m_pin, &QToolButton::clicked, this, [this] { emit pinRequested(true); });
    connect(m_unpin, &QToolButton::clicked, this, [this] { emit pinRequested(false); });
    connect(m_delete, &QToolButton::clicked, this, &NoteListSelectionToolbar::deleteRequested);
    connect(m_restore, &QToolButton::clicked, this, &NoteListSelectionToolbar::restoreRequested);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &NoteListSelectionToolbar::restyle);
    // Both setters run once so the bar starts complete: the first also loads icons and tooltips
    // through restyle, the second disables the buttons until a count arrives.
    setInTrash(false);
    setSelectedCount(0);
}

void NoteListSelectionToolbar::setInTrash(bool inTrash)
{
    m_inTrash = inTrash;
    m_pin->setVisible(!inTrash);
    m_unpin->setVisible(!inTrash);
    m_restore->setVisible(inTrash);
    restyle();
}

void NoteListSelectionToolbar::setSelectedCount(qsizetype count)
{
    for (QToolButton* button : {m_pin, m_unpin, m_delete, m_restore}) {
        button->setEnabled(count > 0);
    }
}

void NoteListSelectionToolbar::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    constexpr int kIconSize = 24;
    const auto actionIcon = [&](NoteListActionIcon icon, const QColor& color) {
        return withDimmedState(NoteListActionIcons::icon(icon, color, kIconSize),
                               NoteListActionIcons::icon(icon, dimmedColor(color), kIconSize));
    };
    m_pin->setIcon(actionIcon(NoteListActionIcon::pinOutline, scheme.onSurface));
    m_unpin->setIcon(actionIcon(NoteListActionIcon::pinOff, scheme.onSurface));
    m_restore->setIcon(actionIcon(NoteListActionIcon::restore, scheme.primary));
    m_delete->setIcon(withDimmedState(
        ui_kit::AppIcons::icon(ui_kit::AppIcon::deleteOutline, scheme.error, kIconSize),
        ui_kit::AppIcons::icon(ui_kit::AppIcon::deleteOutline, dimmedColor(scheme.error),
                               kIconSize)));
    for (QToolButton* button : {m_pin, m_unpin, m_delete, m_restore}) {
        button->setIconSize(QSize(kIconSize, kIconSize));
    }
    m_pin->setToolTip(localized("Pin", "置顶"));
    m_unpin->setToolTip(localized("Unpin", "取消置顶"));
    m_delete->setToolTip(localized("Delete", "删除"));
    m_restore->setToolTip(localized("Restore", "恢复"));
    update();
}

void NoteListSelectionToolbar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icons are built with the theme's colours of the moment, so a new palette needs new ones.
    // restyle sets no palette on the bar itself, so it does not trigger this again.
    if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void NoteListSelectionToolbar::paintEvent(QPaintEvent*)
{
    // A raised surface: a soft shade above the bar and its own surface colour.
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    const QColor surface = theme.scheme.surfaceContainerLow.isValid()
                               ? theme.scheme.surfaceContainerLow
                               : theme.scheme.surface;
    // The surface goes down first; the shade is translucent and blends with it, in the top pixel
    // row only.
    painter.fillRect(rect(), surface);
    QColor shade = theme.scheme.shadow.isValid() ? theme.scheme.shadow : QColor(Qt::black);
    shade.setAlphaF(0.12f);
    painter.fillRect(QRect(0, 0, width(), 1), shade);
}

} // namespace mirt::notes
