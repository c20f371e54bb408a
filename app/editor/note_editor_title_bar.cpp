/*
 * Lays out the editor's top row and turns clicks into command ids or calls to the callbacks in its
 * Actions. The note state, the open panels, the search widget and the notice are pushed in through
 * setters. A click on a panel button only sends a command, so its icon changes once setPanelsOpen
 * reports the new state. applyTexts and applyIcons redo everything that depends on language, theme
 * or panel state, and applyTexts also cuts the notice to the label's current width.
 */
#include "editor/note_editor_title_bar.h"

#include "editor/note_editor_header_title.h"
#include "editor/note_editor_more_actions.h"
#include "editor/note_editor_save_button.h"
#include "editor/note_editor_title_bar_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace mirt::editor {

namespace {

QToolButton* makeTitleBarButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    // A click must not take the keyboard focus from the note being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

NoteEditorTitleBar::NoteEditorTitleBar(platform::Clock& clock, Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("NoteEditorTitleBar"));
    setFixedHeight(kHeight);
    // Looks at m_actions.dispatch on each call, so with an empty callback the buttons simply do
    // nothing.
    const auto dispatch = [this](const QString& id) {
        if (m_actions.dispatch)
            m_actions.dispatch(id);
    };
    m_title = new NoteEditorHeaderTitle(
        [dispatch] { dispatch(QStringLiteral("editor.cmd.open_recent_notes")); }, this);
    m_save = new NoteEditorSaveButton(clock, dispatch, [this](QWidget* anchor) { openMoreActions(anchor); },
                                      this);
    m_properties = makeTitleBarButton(QStringLiteral("NoteEditorPropertiesButton"), this);
    m_preview = makeTitleBarButton(QStringLiteral("NoteEditorPreviewButton"), this);
    m_palette = makeTitleBarButton(QStringLiteral("NoteEditorPaletteButton"), this);
    connect(m_properties, &QToolButton::clicked, this,
            [dispatch] { dispatch(QStringLiteral("app.cmd.toggle_properties")); });
    connect(m_preview, &QToolButton::clicked, this,
            [dispatch] { dispatch(QStringLiteral("app.cmd.toggle_preview")); });
    connect(m_palette, &QToolButton::clicked, this, [this] {
        if (m_actions.toggleCommandPalette)
            m_actions.toggleCommandPalette();
    });
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("NoteEditorNarrowWindowNotice"));
    m_notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ignoring the text's own width keeps a long notice from forcing the bar, and so the window,
    // to be wider; applyTexts cuts the text to the room it gets.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Shows the notice literally, where the label would otherwise detect and render rich text.
    m_notice->setTextFormat(Qt::PlainText);
    m_gap = new QWidget(this);
    m_gap->setFixedWidth(kNoticeGap);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(2);
    row->addWidget(m_title, 1);
    row->addWidget(m_save);
    row->addWidget(m_properties);
    row->addWidget(m_preview);
    row->addWidget(m_palette);
    row->addWidget(m_notice, 1);
    row->addWidget(m_gap);
    m_notice->hide();
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] { applyTexts(); });
    applyTexts();
    applyIcons();
}

void NoteEditorTitleBar::setNoteState(const NoteEditorState& state,
                                      const std::optional<QString>& openedNoteId, bool isNew)
{
    // Kept as a copy because openMoreActions needs it later, when the menu is asked for.
    m_state = state;
    m_openedNoteId = openedNoteId;
    // A blank note has no detail yet and so counts as not deleted.
    const bool deleted = state.noteDetail && state.noteDetail->deletedAt.has_value();
    m_title->setState(isNew, deleted);
    m_save->setNoteState(state);
}

void NoteEditorTitleBar::setPanelsOpen(bool propertiesOpen, bool previewOpen)
{
    // Skips making the icons again when neither panel has changed.
    if (propertiesOpen == m_propertiesOpen && previewOpen == m_previewOpen)
        return;
    m_propertiesOpen = propertiesOpen;
    m_previewOpen = previewOpen;
    applyIcons();
}

void NoteEditorTitleBar::setSearchTitle(QWidget* widget)
{
    m_searchTitle = widget;
    if (widget != nullptr) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        // Goes directly after the title with the same stretch of 1, so it fills the title's place
        // when the title is hidden.
        row->insertWidget(row->indexOf(m_title) + 1, widget, 1);
    }
    // Applies the remembered flag again, so a search that was reported active before its widget
    // arrived shows now.
    setSearchActive(m_searchActive);
}

void NoteEditorTitleBar::setSearchActive(bool active)
{
    m_searchActive = active;
    // The title gives way only when there is a widget to replace it; an active search without one
    // leaves the title visible.
    const bool showSearch = active && m_searchTitle != nullptr;
    if (m_searchTitle != nullptr)
        m_searchTitle->setVisible(showSearch);
    m_title->setVisible(!showSearch);
}

// The width is compared as well as the text because the cut depends on it. m_noticeApplied lets
// the first call through even when the notice is empty and equals the initial text.
void NoteEditorTitleBar::setNarrowWindowNotice(const QString& notice)
{
    // Called on every note state change, so on every typed key: restyling the notice would lay
    // out and repaint the title bar each time.
    if (m_noticeApplied && notice == m_noticeText && m_notice->width() == m_noticeRoom)
        return;
    m_noticeApplied = true;
    m_noticeText = notice;
    // The notice fills what the title leaves; without one, a small gap ends the row.
    m_notice->setVisible(!notice.isEmpty());
    m_gap->setVisible(notice.isEmpty());
    auto* row = static_cast<QHBoxLayout*>(layout());
    // With a notice the title drops to stretch 0, so the spare room goes to the notice; without
    // one the title takes it back.
    row->setStretchFactor(m_title, notice.isEmpty() ? 1 : 0);
    // The row is laid out again only later, so this cut may still use the old label width.
    // m_noticeRoom then differs from the new width, and the next call with the same text gets past
    // the early return and cuts again.
    applyTexts();
}

void NoteEditorTitleBar::openMoreActions(QWidget* anchor)
{
    // Worked out at each opening from the state last set, so the entries follow a note that has
    // since moved in or out of the trash.
    const bool inTrash = m_state.noteDetail && m_state.noteDetail->deletedAt.has_value();
    NoteEditorMoreActions::show(anchor, NoteEditorMoreActions::entries(m_openedNoteId, inTrash),
                                m_actions.dispatch);
}

void NoteEditorTitleBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme change has finished polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] {
            // Both are needed: the icons are made with the theme's ink, and the notice's style
            // sheet holds a fixed colour, so neither follows the palette by itself.
            applyIcons();
            applyTexts();
        }, Qt::QueuedConnection);
}

void NoteEditorTitleBar::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    QColor line = theme.scheme.outlineVariant;
    line.setAlphaF(0.6F);
    // Drawn after the background, as a one pixel line on the bottom row, so that its partly
    // transparent colour blends with the surface.
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void NoteEditorTitleBar::applyTexts()
{
    m_properties->setToolTip(platform::localized("Properties", "属性"));
    m_preview->setToolTip(platform::localized("Preview", "预览"));
    m_palette->setToolTip(platform::localized("Command Palette", "命令面板"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QFont small = theme.font(ui_kit::AppTextRole::bodySmall);
    m_notice->setFont(small);
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    // Measured with the same font the label was just given, so the cut matches what is drawn. With
    // no room at all the full text is set instead of being elided.
    const int room = std::max(0, m_notice->width());
    // Records the width this cut was made for, which setNarrowWindowNotice compares to tell
    // whether it is out of date.
    m_noticeRoom = m_notice->width();
    m_notice->setText(room > 0 ? QFontMetrics(small).elidedText(m_noticeText, Qt::ElideRight, room)
                               : m_noticeText);
    // Carries the whole notice, so the part lost to the ellipsis can still be read.
    m_notice->setToolTip(m_noticeText);
}

void NoteEditorTitleBar::applyIcons()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor ink = theme.scheme.onSurfaceVariant;
    // The filled variant marks an open panel; the palette button has no such state and keeps one
    // icon.
    m_properties->setIcon(NoteEditorTitleBarIcons::icon(
        m_propertiesOpen ? TitleBarIcon::propertiesFilled : TitleBarIcon::properties, ink));
    m_preview->setIcon(NoteEditorTitleBarIcons::icon(
        m_previewOpen ? TitleBarIcon::previewFilled : TitleBarIcon::preview, ink));
    m_palette->setIcon(NoteEditorTitleBarIcons::icon(TitleBarIcon::commandPalette, ink));
}

} // namespace mirt::editor
