/*
 * Shows one of three titles with an arrow and turns a left click into the callback. The two flags
 * are the only stored input: apply derives the text, font, colour, arrow, cursor, tooltip and
 * m_tappable from them. It runs on a flag change, a language change and a palette change, so it
 * must be able to rebuild the whole look at any time.
 */
#include "editor/note_editor_header_title.h"

#include "editor/note_editor_title_bar_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace mirt::editor {

NoteEditorHeaderTitle::NoteEditorHeaderTitle(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_label(new QLabel(this)), m_arrow(new QLabel(this))
{
    setObjectName(QStringLiteral("NoteEditorHeaderTitle"));
    m_label->setObjectName(QStringLiteral("NoteEditorHeaderTitleText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(40);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    row->addWidget(m_label);
    row->addWidget(m_arrow);
    // The arrow stays next to the text however wide the title's room is.
    row->addStretch(1);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] { apply(); });
    // Needed here because setState returns early for a new, undeleted note, which is what the
    // flags start as.
    apply();
}

void NoteEditorHeaderTitle::setState(bool isNew, bool isDeleted)
{
    if (isNew == m_isNew && isDeleted == m_isDeleted)
        return;
    m_isNew = isNew;
    m_isDeleted = isDeleted;
    apply();
}

// Answers the text as shown, so a title too wide for the label's limit comes back with its
// ellipsis.
QString NoteEditorHeaderTitle::text() const
{
    return m_label->text();
}

bool NoteEditorHeaderTitle::isItalic() const
{
    return m_label->font().italic();
}

void NoteEditorHeaderTitle::tap()
{
    // m_tappable is checked here and not in the mouse handler, so a direct call is inert for a
    // deleted note as well.
    if (m_tappable && m_onTap)
        m_onTap();
}

void NoteEditorHeaderTitle::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the title and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void NoteEditorHeaderTitle::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled after the theme change has finished polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
}

void NoteEditorHeaderTitle::apply()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QString text;
    // The new flag is tested first, so it decides the text if both flags are set.
    if (m_isNew)
        text = platform::localized("New Note", "新建笔记");
    else if (m_isDeleted)
        text = platform::localized("Note deleted", "笔记已删除");
    else
        text = platform::localized("Edit Note", "编辑笔记");
    m_tappable = !m_isDeleted;
    QFont font = theme.font(ui_kit::AppTextRole::titleSmall);
    font.setItalic(m_isDeleted);
    // Set before the text, because the elision below measures with the label's own font and cuts
    // at 400 pixels.
    m_label->setFont(font);
    const QColor ink = m_isDeleted ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    // One line with an ellipsis.
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideRight, 400));
    m_arrow->setVisible(m_tappable);
    // Redrawn on every call so that the arrow keeps the text's colour after a theme change.
    m_arrow->setPixmap(NoteEditorTitleBarIcons::icon(TitleBarIcon::dropDown, ink, 16).pixmap(16, 16));
    setCursor(m_tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(m_tappable ? platform::localized("Recent notes", "最近笔记") : QString());
}

} // namespace mirt::editor
