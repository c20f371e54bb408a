/*
 * Keeps one tile per heading in a scrolling column, with a label in their place when there are
 * none. setRows() compares the new rows with the old and recreates the tiles only on a difference,
 * then passes the active mark to them. A tile's tap comes back as its index through m_onRowTap.
 * The column's order is fixed: tiles, empty label, stretch.
 */
#include "preview/note_outline_list.h"

#include "platform/localized_text.h"
#include "preview/note_outline_list_tile.h"
#include "ui_kit/app_theme_notifier.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace mirt::preview {

NoteOutlineList::NoteOutlineList(std::function<void(int)> onRowTap, QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_column(new QVBoxLayout(m_content)),
      m_empty(new QLabel), m_onRowTap(std::move(onRowTap))
{
    setObjectName(QStringLiteral("NoteOutlineList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_column->setContentsMargins(kInset, kInset, kInset, kInset);
    m_column->setSpacing(0);
    // Takes up the spare height, so that a few rows stay together at the top.
    m_column->addStretch(1);
    setWidget(m_content);

    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_empty->setObjectName(QStringLiteral("NoteOutlineEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    platform::followLanguage(m_empty, [empty = m_empty] {
        empty->setText(platform::localized("No headings", "暂无标题"));
    });
    m_empty->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    // An invalid colour would give black as its name, hence the fallback.
    const QColor dim = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant
                                                               : theme.scheme.onSurface;
    m_empty->setStyleSheet(QStringLiteral("color:%1;").arg(dim.name()));
    m_column->insertWidget(0, m_empty, 1);
}

NoteOutlineListTile* NoteOutlineList::tile(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
}

bool NoteOutlineList::isEmptyShown() const
{
    // Asks for the label's own hidden flag, so the answer also holds while the list is not on
    // screen.
    return !m_empty->isHidden();
}

void NoteOutlineList::setRows(const QList<Row>& rows, std::optional<int> activeIndex)
{
    // Unchanged rows keep their tiles. The index each tile captures stays right because any
    // difference replaces them all.
    if (rows != m_rows || m_tiles.size() != rows.size()) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_rows = rows;
        for (int i = 0; i < rows.size(); ++i) {
            QPointer<NoteOutlineList> guard(this);
            auto* row = new NoteOutlineListTile(rows.at(i).level, rows.at(i).title, false, [guard, i] {
                if (guard && guard->m_onRowTap)
                    guard->m_onRowTap(i);
            });
            m_column->insertWidget(i, row);
            m_tiles.append(row);
        }
        m_empty->setVisible(rows.isEmpty());
    }
    m_active = activeIndex;
    // An index outside the rows, or none, leaves every tile unmarked.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setActive(activeIndex && *activeIndex == i);
}

// Rows are 32 high without spacing, so row 5 starts at 12 + 5 * 32 = 172. Placed at the top it
// scrolls to 160, keeping the inset visible above it; in the middle of a 200 high viewport it
// scrolls to 172 + 16 - 100 = 88. The clamp means the last rows may stay below the requested
// place.
void NoteOutlineList::scrollToRow(int index, Placement placement)
{
    NoteOutlineListTile* row = tile(index);
    if (row == nullptr)
        return;
    m_content->adjustSize();
    const int rowTop = row->y();
    int target = rowTop - kInset;
    if (placement == Placement::middle)
        target = rowTop + row->height() / 2 - viewport()->height() / 2;
    verticalScrollBar()->setValue(std::clamp(target, 0, verticalScrollBar()->maximum()));
}

} // namespace mirt::preview
