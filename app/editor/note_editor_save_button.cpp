/*
 * Turns the note state into one icon button that saves, retries a failed save or opens the
 * more-actions menu. setNoteState() stores the state and starts or drops the badge timer; apply()
 * then derives a Look and redraws only when it differs from the last one. A new language, a new
 * theme and the timer lead to the same apply(). onClicked() uses what apply() last showed to
 * choose between the save command and the menu.
 */
#include "editor/note_editor_save_button.h"

#include "editor/note_editor_title_bar_icons.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace mirt::editor {

namespace {

const QColor kSavingOrange(0xF5, 0x7C, 0x00);

} // namespace

NoteEditorSaveButton::NoteEditorSaveButton(platform::Clock& clock,
                                           std::function<void(const QString&)> dispatch,
                                           std::function<void(QWidget*)> openMoreActions,
                                           QWidget* parent)
    : QWidget(parent), m_clock(clock), m_dispatch(std::move(dispatch)),
      m_openMoreActions(std::move(openMoreActions)), m_button(new QToolButton(this))
{
    setObjectName(QStringLiteral("NoteEditorSaveButton"));
    m_button->setObjectName(QStringLiteral("NoteEditorSaveButtonTool"));
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(20, 20));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &NoteEditorSaveButton::onClicked);
    // No restyle is needed for the language: the tooltip text is part of the Look, so a translated
    // one makes it differ.
    platform::followLanguage(this, [this] { apply(); });
}

NoteEditorSaveButton::~NoteEditorSaveButton()
{
    *m_alive = false;
}

void NoteEditorSaveButton::setNoteState(const NoteEditorState& state)
{
    m_state = state;
    if (state.saveStatus == SaveStatus::saving) {
        // A running timer is left alone, so states that arrive during a save do not push the badge
        // back: saving at 0 ms and another state at 100 ms still give the hourglass at 180 ms.
        if (!m_badgeTimer || !m_badgeTimer->isActive()) {
            const std::weak_ptr<bool> alive = m_alive;
            m_badgeTimer = m_clock.startSingleShot(kSavingBadgeDelay, [this, alive] {
                if (!alive.lock())
                    return;
                m_showSavingBadge = true;
                apply();
            });
        }
    } else {
        // Kept for the next save, which goes on showing the icon of this status until the badge is
        // due.
        m_lastSettledStatus = state.saveStatus;
        // With the timer gone, the next save starts a full delay of its own.
        m_badgeTimer.reset();
        m_showSavingBadge = false;
    }
    apply();
}

void NoteEditorSaveButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme change has finished polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { apply(true); }, Qt::QueuedConnection);
}

void NoteEditorSaveButton::apply(bool restyle)
{
    const bool absent = !m_state.noteDetail && m_state.title.trimmed().isEmpty() &&
                        m_state.content.trimmed().isEmpty();
    Look look;
    if (!absent) {
        const bool saving = m_state.saveStatus == SaveStatus::saving;
        SaveStatus status = m_state.saveStatus;
        // Before the badge is due, the last settled status picks the icon: a save that began from
        // unsaved keeps the save icon, disabled and with "Saving..." as its tooltip. With no
        // settled status yet, unsaved is assumed.
        if (saving && !m_showSavingBadge)
            status = m_lastSettledStatus.value_or(SaveStatus::unsaved);
        if (status == SaveStatus::saving)
            look.shown = Shown::saving;
        else if (m_state.saveError && !saving)
            // A failed save stays visible on the button; a click tries again.
            look.shown = Shown::failed;
        else if (status == SaveStatus::unsaved)
            look.shown = Shown::save;
        else
            look.shown = Shown::more;
        if (saving)
            look.tip = platform::localized("Saving...", "保存中...");
        else if (look.shown == Shown::failed)
            look.tip = *m_state.saveError;
        else if (look.shown == Shown::save)
            look.tip = platform::localized("Save", "保存");
        else
            look.tip = platform::localized("More Actions", "更多操作");
        look.enabled = !saving;
    }
    // Every typed key sets a new note state; a button that would look the same is left alone,
    // as a new icon, tooltip or accessible name would repaint and lay out the title bar.
    if (!restyle && m_applied && *m_applied == look)
        return;
    // Stored before the return below, so a hidden button is remembered too and further empty
    // states change nothing.
    m_applied = look;
    m_shown = look.shown;
    if (absent) {
        setVisible(false);
        return;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor ink = theme.scheme.onSurfaceVariant;
    switch (look.shown) {
    case Shown::saving:
        m_button->setIcon(NoteEditorTitleBarIcons::icon(TitleBarIcon::hourglass, kSavingOrange));
        break;
    case Shown::failed:
        m_button->setIcon(NoteEditorTitleBarIcons::icon(TitleBarIcon::warning, theme.scheme.error));
        break;
    case Shown::save:
        m_button->setIcon(NoteEditorTitleBarIcons::icon(TitleBarIcon::save, ink));
        break;
    case Shown::more:
    // `none` belongs to the absent look, which has returned above; it is listed so that the switch
    // names each value.
    case Shown::none:
        m_button->setIcon(NoteEditorTitleBarIcons::icon(TitleBarIcon::more, ink));
        break;
    }
    m_button->setToolTip(look.tip);
    m_button->setAccessibleName(look.tip);
    m_button->setEnabled(look.enabled);
    setVisible(true);
}

void NoteEditorSaveButton::onClicked()
{
    // Tests the note state, since `m_shown` may still say save or more while the badge is waiting.
    if (m_state.saveStatus == SaveStatus::saving)
        return;
    if (m_shown == Shown::more) {
        if (m_openMoreActions)
            m_openMoreActions(m_button);
    } else if ((m_shown == Shown::save || m_shown == Shown::failed) && m_dispatch) {
        m_dispatch(QStringLiteral("editor.cmd.save_note"));
    }
}

} // namespace mirt::editor
