/*
 * Shows the size of a selection and offers to close it, select everything or clear it, without
 * touching the selection itself: clicks only leave as signals. The owner feeds the numbers in
 * through setCounts, which stores whether the selection is full and has restyle update the last
 * button to match. That one flag decides the button's icon, its text and the signal its click
 * sends, so the three agree. A language change also runs restyle.
 */
#include "notes/note_list_selection_header.h"

#include "notes/note_list_action_icons.h"
#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace mirt::notes {

using platform::localized;

NoteListSelectionHeader::NoteListSelectionHeader(QWidget* parent)
    : QWidget(parent), m_close(new QToolButton(this)), m_count(new QLabel(this)),
      m_selectAll(new QPushButton(this))
{
    setObjectName(QStringLiteral("note-list-selection-header"));
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    setFixedHeight(static_cast<int>(std::lround(compact.workspaceToolbarHeight())));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(std::lround(compact.workspaceToolbarLeadingInset())),
                            0,
                            static_cast<int>(std::lround(compact.workspaceToolbarTrailingInset())),
                            0);
    row->setSpacing(4);
    m_close->setObjectName(QStringLiteral("note-list-selection-close"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_close);
    m_count->setObjectName(QStringLiteral("note-list-selection-count"));
    m_count->setFont(compact.appBarTitleFont());
    // The count's own width is ignored, so a long number cannot widen the bar; the stretch gives
    // the label the room between the two buttons.
    m_count->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_count, 1);
    m_selectAll->setObjectName(QStringLiteral("note-list-select-all"));
    m_selectAll->setFlat(true);
    // A text button: no frame around it.
    m_selectAll->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; }"));
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    m_selectAll->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_selectAll);
    connect(m_close, &QToolButton::clicked, this, &NoteListSelectionHeader::closeRequested);
    // The flag is read at the click, not at connection, so one connection serves both meanings of
    // the button.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        if (m_allSelected) {
            emit clearSelectionRequested();
        } else {
            emit selectAllRequested();
        }
    });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &NoteListSelectionHeader::restyle);
    restyle();
}

void NoteListSelectionHeader::setCounts(qsizetype selected, qsizetype loaded)
{
    // Equality alone would take an empty list, 0 of 0, for a full selection and offer to clear it;
    // 3 of 5 gives false and 5 of 5 true.
    m_allSelected = loaded > 0 && selected == loaded;
    m_count->setText(QString::number(selected));
    restyle();
}

void NoteListSelectionHeader::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_close->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurface, 20));
    m_close->setToolTip(localized("Close", "关闭"));
    m_selectAll->setIcon(NoteListActionIcons::icon(m_allSelected
                                                       ? NoteListActionIcon::checkBoxTicked
                                                       : NoteListActionIcon::checkBoxEmpty,
                                                   theme.scheme.primary, 20));
    m_selectAll->setText(m_allSelected ? localized("Clear selection", "取消全选")
                                       : localized("Select all", "全选"));
    // Only the text role changes in a copy of the button's palette, so its other colours stay as
    // they were.
    QPalette palette = m_selectAll->palette();
    palette.setColor(QPalette::ButtonText, theme.scheme.primary);
    m_selectAll->setPalette(palette);
}

void NoteListSelectionHeader::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // When the scheme's container colour is not valid, the primary colour stands in, at the same
    // one-fifth opacity.
    QColor tint = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer
                                                          : theme.scheme.primary;
    tint.setAlphaF(0.2f);
    QPainter painter(this);
    painter.fillRect(rect(), tint);
}

} // namespace mirt::notes
