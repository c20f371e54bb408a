/*
 * Sizes, paints and handles clicks for the rows of the note list. sizeHint() answers from cached
 * heights or a cheap estimate; paintNote() builds the real layout and passes its height to
 * remember(), which queues a size change if the row was painted at another height. Two caches
 * share the work: m_rowHeights by row, which must follow the model's row changes, and m_heights by
 * note id, checked by width and content stamp. editorEvent() rebuilds the layout that paintNote()
 * uses, so clicks hit what is drawn.
 */
#include "notes/note_list_item_delegate.h"

#include "notes/note_list_model.h"
#include "notes/note_list_panel_texts.h"
#include "notes/note_list_row_layout.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/tag_utils.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace mirt::notes {

namespace {

using MetaKind = NoteListRowLayout::MetaKind;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor containerOf(const ui_kit::AppColorScheme& scheme)
{
    return scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
}

// A push pin: round head, a short body and the needle.
void paintPin(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Proportions are fractions of the width alone, and the needle's pen has a floor of 1.2: at a
    // width of 12, 0.09 of it would be 1.08, so 1.2 is used.
    const double w = rect.width();
    QPainterPath head;
    head.addRoundedRect(QRectF(rect.left() + w * 0.3, rect.top() + w * 0.08, w * 0.4, w * 0.42),
                        w * 0.08, w * 0.08);
    head.addRect(QRectF(rect.left() + w * 0.18, rect.top() + w * 0.5, w * 0.64, w * 0.1));
    painter.fillPath(head, color);
    painter.setPen(QPen(color, std::max(1.2, w * 0.09), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(rect.center().x(), rect.top() + w * 0.6),
                     QPointF(rect.center().x(), rect.bottom() - w * 0.06));
    painter.restore();
}

} // namespace

NoteListItemDelegate::NoteListItemDelegate(NoteListModel& model,
                                           spaces::FilterStateNotifier& filter, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_filter(filter)
{
    followModelRows();
}

// Keeps one m_rowHeights slot per model row. Inserted and removed rows shift the slots, so known
// heights stay with their rows; resets, layout changes and moves throw the slots away, and
// sizeHint() fills them again.
void NoteListItemDelegate::followModelRows()
{
    m_rowHeights.assign(static_cast<size_t>(m_model.rowCount()), RowHeight{});
    const auto clearAll = [this] {
        m_rowHeights.assign(static_cast<size_t>(m_model.rowCount()), RowHeight{});
    };
    connect(&m_model, &QAbstractItemModel::modelReset, this, clearAll);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, clearAll);
    connect(&m_model, &QAbstractItemModel::rowsMoved, this, clearAll);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid()) {
                    return;
                }
                const auto at = m_rowHeights.begin() +
                                std::min<std::ptrdiff_t>(first, std::ssize(m_rowHeights));
                m_rowHeights.insert(at, static_cast<size_t>(last - first + 1), RowHeight{});
            });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid()) {
                    return;
                }
                const auto size = std::ssize(m_rowHeights);
                // `last` is inclusive while erase() stops before its end: first 2 and last 4
                // remove the three slots 2, 3 and 4.
                m_rowHeights.erase(m_rowHeights.begin() + std::min<std::ptrdiff_t>(first, size),
                                   m_rowHeights.begin() + std::min<std::ptrdiff_t>(last + 1, size));
            });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Drops only the slots. The height kept by note id stays usable if the change left
                // the stamp alone, as selecting a row does.
                forgetRows(topLeft.row(), bottomRight.row());
            });
}

// A width of 0 marks a slot as unknown. The range is cut to the existing slots, and an invalid
// index, whose row is -1, touches none.
void NoteListItemDelegate::forgetRows(int first, int last) const
{
    const auto size = std::ssize(m_rowHeights);
    for (std::ptrdiff_t row = std::max(first, 0); row <= last && row < size; ++row) {
        m_rowHeights[static_cast<size_t>(row)].width = 0;
    }
}

NoteListRowContent NoteListItemDelegate::contentAt(int row) const
{
    NoteListRowContent content =
        NoteListRowContent::build(m_model.noteAt(row), m_model.flagsAt(row));
    content.spaceName = m_model.spaceNameAt(row);
    return content;
}

// Fingerprint of the content that can change a row's height. The title is left out because it
// takes one elided line however long it is. sizeHint() and remember() both use this function; a
// value that starts to influence the layout height has to be added here, or old heights would be
// taken for current ones.
size_t NoteListItemDelegate::heightStamp(const core_bridge::NoteItem& note,
                                         const NoteListRowFlags& flags, const QString& spaceName)
{
    // An absent and an empty snippet both yield empty text, so has_value() is hashed as well to
    // tell them apart.
    size_t seed = qHashMulti(0, note.summary, note.snippet.value_or(QString()),
                             note.snippet.has_value(), spaceName,
                             note.updatedAt, note.deletedAt.value_or(QString()), flags.inTrash,
                             flags.selectionMode, note.isPinned());
    for (const QString& tag : note.tags.value()) {
        seed = qHashMulti(seed, tag);
    }
    return seed;
}

QSize NoteListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const int width = option.rect.width() > 0
                          ? option.rect.width()
                          : (option.widget ? option.widget->width() : 320);
    switch (m_model.kindAt(index.row())) {
    case NoteListModel::EntryKind::loading:
        return {width, kLoadingHeight};
    case NoteListModel::EntryKind::end:
        return {width, kEndHeight};
    case NoteListModel::EntryKind::none:
        return {width, 0};
    case NoteListModel::EntryKind::note:
        break;
    }
    const auto row = static_cast<size_t>(index.row());
    // The quick path: no note lookup and no stamp, which matters because a view may ask for many
    // rows when it lays out.
    if (row < m_rowHeights.size() && m_rowHeights[row].width == width) {
        return {width, m_rowHeights[row].height};
    }
    const core_bridge::NoteItem& note = m_model.noteAt(index.row());
    const NoteListRowFlags flags = m_model.flagsAt(index.row());
    const QString spaceName = m_model.spaceNameAt(index.row());
    const size_t stamp = heightStamp(note, flags, spaceName);
    // Heights by note id outlast resets and moves, so an unchanged note that comes back in another
    // row needs no new measurement at the same width.
    auto found = m_heights.constFind(note.id);
    int height = 0;
    if (found != m_heights.constEnd() && found->width == width && found->stamp == stamp) {
        height = found->height;
    } else {
        // Not painted yet at this width: a cheap estimate. The row is measured when it is
        // first painted, and the view lays out again if the estimate was off, so a long list
        // is only measured where it is shown.
        height = estimatedHeight(note, flags, spaceName, width);
    }
    // An estimate is stored here as well; remember() has to forget the slot so that the measured
    // height replaces it.
    if (row < m_rowHeights.size()) {
        m_rowHeights[row] = {width, height};
    }
    return {width, height};
}

// Guesses the height from character counts without building a text layout. At width 320 the inner
// width is 296, or 272 in selection mode; at 296, 42 characters of 7 pixels make 294 and stay on
// one line, 43 make 301 and count as two.
int NoteListItemDelegate::estimatedHeight(const core_bridge::NoteItem& note,
                                          const NoteListRowFlags& flags, const QString& spaceName,
                                          int width)
{
    constexpr double kTitle = 20;
    constexpr double kSummaryLine = 18;
    constexpr double kMetaLine = 20;
    constexpr double kAverageChar = 7;
    constexpr double kChip = 60;
    const double inner = std::max(40, width - 24 - (flags.selectionMode ? 24 : 0));
    double height = 2 * NoteListRowLayout::kPaddingV + kTitle + 6 + 1;
    const QString& summary = note.summary.isEmpty() ? note.snippet.value_or(QString())
                                                    : note.summary;
    // An empty snippet that is present still gets a line; without summary and snippet, the line
    // and its gap of 4 are left out.
    if (!note.summary.isEmpty() || note.snippet) {
        const bool twoLines = summary.size() * kAverageChar > inner || summary.contains(u'\n');
        height += 4 + kSummaryLine * (twoLines ? 2 : 1);
    }
    // Two lines at most: a space name of 10 characters and 3 tags give 90 + 70 + 180 = 340, wider
    // than 296, so 40 pixels are added. Tags beyond the fourth do not widen the guess.
    const double meta = 90 + spaceName.size() * kAverageChar +
                        std::min<size_t>(note.tags->size(), 4) * kChip;
    height += kMetaLine * (meta > inner ? 2 : 1);
    return static_cast<int>(height);
}

// Stores a measured height and reports it if the view used another. Once the view has laid out
// again, the row is painted at the stored height and the early return ends the cycle.
void NoteListItemDelegate::remember(const QModelIndex& index, int width, int height) const
{
    const core_bridge::NoteItem& note = m_model.noteAt(index.row());
    const size_t stamp =
        heightStamp(note, m_model.flagsAt(index.row()), m_model.spaceNameAt(index.row()));
    auto found = m_heights.constFind(note.id);
    if (found != m_heights.constEnd() && found->width == width && found->stamp == stamp) {
        return;
    }
    ++m_measureCount;
    m_heights.insert(note.id, {width, stamp, height});
    forgetRows(index.row(), index.row());
    if (height != m_lastPaintedRowHeight) {
        // Painting is no place to lay out again: the view hears of it afterwards.
        QMetaObject::invokeMethod(
            const_cast<NoteListItemDelegate*>(this),
            [self = QPointer<NoteListItemDelegate>(const_cast<NoteListItemDelegate*>(this)),
             index = QPersistentModelIndex(index)] {
                // By now the delegate may be destroyed or the row removed; the persistent index
                // follows moved rows and turns invalid for removed ones.
                if (self && index.isValid()) {
                    emit self->sizeHintChanged(index);
                }
            },
            Qt::QueuedConnection);
    }
}

void NoteListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // paintNote() moves the origin and leaves its pen and font set; the pair of save() and
    // restore() keeps that from the next row.
    painter->save();
    switch (m_model.kindAt(index.row())) {
    case NoteListModel::EntryKind::note:
        paintNote(*painter, option, index.row());
        break;
    case NoteListModel::EntryKind::loading:
        paintLoading(*painter, option);
        break;
    case NoteListModel::EntryKind::end:
        paintEnd(*painter, option);
        break;
    case NoteListModel::EntryKind::none:
        // The view asked for a row the model no longer holds: nothing to paint, and it lays
        // out again with the rows there are.
        QMetaObject::invokeMethod(
            const_cast<NoteListItemDelegate*>(this),
            [self = QPointer<NoteListItemDelegate>(const_cast<NoteListItemDelegate*>(this))] {
                if (self) {
                    emit self->sizeHintChanged(QModelIndex());
                }
            },
            Qt::QueuedConnection);
        break;
    }
    painter->restore();
}

// Draws from back to front: background tint, menu outline, title and pin, summary, meta items,
// checkbox, divider. Text and hit areas come from one NoteListRowLayout, whose coordinates start
// at the row's top left corner, hence the translation.
void NoteListItemDelegate::paintNote(QPainter& painter, const QStyleOptionViewItem& option,
                                     int row) const
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    const NoteListRowFlags flags = m_model.flagsAt(row);
    const NoteListRowContent content = contentAt(row);
    const NoteListRowLayout layout(content, option.rect.width(), flags.selectionMode, theme);
    // The height the view laid out for this row. remember() compares the measured height with it,
    // so it has to be set first.
    m_lastPaintedRowHeight = option.rect.height();
    remember(m_model.index(row), option.rect.width(), static_cast<int>(layout.height()));
    const QRectF rowRect = option.rect;
    painter.translate(rowRect.topLeft());
    const QRectF local(0, 0, rowRect.width(), rowRect.height());

    switch (NoteListRowContent::background(flags)) {
    case NoteListRowBackground::highlight:
        painter.fillRect(local, withAlpha(scheme.primary, 0.07));
        break;
    case NoteListRowBackground::opened:
    case NoteListRowBackground::selected:
        painter.fillRect(local, withAlpha(containerOf(scheme), 0.30));
        break;
    case NoteListRowBackground::none:
        break;
    }
    if (flags.menuTarget) {
        // The row the open menu acts on: the highlight's tint inside an outline.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(local.adjusted(kMenuTargetInset, kMenuTargetInset, -kMenuTargetInset,
                                              -kMenuTargetInset),
                               kMenuTargetRadius, kMenuTargetRadius);
        painter.fillPath(outline, withAlpha(scheme.primary, 0.07));
        painter.setPen(QPen(scheme.primary, kMenuTargetPen));
        painter.drawPath(outline);
        painter.restore();
    }

    const QColor secondary = scheme.onSurfaceVariant;
    painter.setFont(NoteListRowLayout::titleFont(theme));
    painter.setPen(content.titleInPrimary ? scheme.primary : scheme.onSurface);
    const QFontMetricsF titleMetrics(painter.font());
    painter.drawText(layout.titleRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(content.title, Qt::ElideRight,
                                             layout.titleRect().width()));
    if (content.showPin) {
        paintPin(painter, layout.pinRect(), scheme.primary);
    }

    // The text layout draws no ellipsis, so one is added by hand after the last line: at its
    // natural width and on its baseline, which is the line's top plus the ascent.
    if (QTextLayout* summary = layout.summaryLayout()) {
        painter.setPen(secondary);
        const QPointF at = layout.summaryRect().topLeft();
        summary->draw(&painter, at);
        if (layout.summaryElided() && summary->lineCount() > 0) {
            const QTextLine last = summary->lineAt(summary->lineCount() - 1);
            painter.setFont(NoteListRowLayout::summaryFont(theme));
            painter.drawText(at + QPointF(last.naturalTextWidth(), last.y() + last.ascent()),
                             QStringLiteral("\u2026"));
        }
    }

    // Both sides are normalised before the comparison. hasTagFilter is checked apart, so no chip
    // is marked active while no tag is chosen.
    const QString activeTag = spaces::TagUtils::normalizeFullPath(m_filter.state().tagFullPath);
    const bool hasTagFilter = m_filter.state().tagFullPath.has_value();
    for (const NoteListRowLayout::MetaItem& item : layout.metaItems()) {
        // Set for each item, because a chip leaves its own font behind.
        painter.setFont(NoteListRowLayout::metaFont(theme));
        switch (item.kind) {
        case MetaKind::bin:
            ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::deleteOutline, item.rect,
                                    secondary);
            break;
        case MetaKind::folder:
            ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::folder, item.rect, secondary);
            break;
        case MetaKind::time:
        case MetaKind::separator:
        case MetaKind::space:
        case MetaKind::more:
            painter.setPen(secondary);
            painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter, item.text);
            break;
        case MetaKind::chip: {
            const bool active =
                hasTagFilter && spaces::TagUtils::normalizeFullPath(item.text) == activeTag;
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath pill;
            pill.addRoundedRect(item.rect, item.rect.height() / 2, item.rect.height() / 2);
            painter.fillPath(pill, active ? withAlpha(containerOf(scheme), 0.6)
                                          : withAlpha(scheme.onSurface, 0.07));
            painter.setFont(NoteListRowLayout::chipFont(theme, active));
            const QColor textColor = active ? scheme.primary : secondary;
            // A clipped chip gives up its right padding, so its text runs up to the cut.
            const QRectF textRect =
                item.rect.adjusted(NoteListRowLayout::kChipPaddingH, 0,
                                   item.clipped ? 0 : -NoteListRowLayout::kChipPaddingH, 0);
            if (item.clipped) {
                // The cut end fades out instead of ending in the middle of a glyph.
                const double fade = NoteListRowLayout::kChipFontSize + 6;
                // Opaque until `fade` pixels before the text's right edge, transparent from 2
                // pixels before it.
                QLinearGradient gradient(textRect.right() - fade, 0, textRect.right() - 2, 0);
                gradient.setColorAt(0, textColor);
                gradient.setColorAt(1, withAlpha(textColor, 0));
                painter.setPen(QPen(QBrush(gradient), 1));
            } else {
                painter.setPen(textColor);
            }
            // The text rectangle is stretched by 200 pixels, so the clip does the cutting;
            // restore() lifts it again for the items that follow.
            painter.save();
            painter.setClipRect(item.rect.adjusted(1, 0, -1, 0));
            painter.drawText(textRect.adjusted(0, 0, 200, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             item.text);
            painter.restore();
            break;
        }
        }
    }

    if (flags.selectionMode) {
        const QRectF box = layout.checkboxRect();
        painter.setRenderHint(QPainter::Antialiasing);
        if (flags.selected) {
            QPainterPath path;
            path.addRoundedRect(box, 3, 3);
            painter.fillPath(path, scheme.primary);
            ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::check, box.adjusted(2, 2, -2, -2),
                                    scheme.onPrimary);
        } else {
            // Half the pen width of 1.5 is 0.75; with that inset the stroke stays inside the box.
            painter.setPen(QPen(secondary, 1.5));
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }

    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawLine(QPointF(0, local.bottom() - 0.5), QPointF(local.right(), local.bottom() - 0.5));
}

void NoteListItemDelegate::paintLoading(QPainter& painter,
                                        const QStyleOptionViewItem& option) const
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    const double size = 20;
    const QRectF box(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2,
                     size, size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The arc turns with the clock; the view repaints while the entry is shown.
    const int start = static_cast<int>((QDateTime::currentMSecsSinceEpoch() / 4) % 360);
    // drawArc() counts in sixteenths of a degree, counter-clockwise; the minus makes the arc,
    // three quarters of a circle, turn clockwise.
    painter.drawArc(box, -start * 16, 270 * 16);
}

void NoteListItemDelegate::paintEnd(QPainter& painter, const QStyleOptionViewItem& option) const
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    painter.setFont(theme.fontOfSize(12));
    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.drawText(option.rect, Qt::AlignCenter,
                     NoteListPanelTexts::endMarker(m_model.noteCount()));
}

// Turns a button release on a note row into a filter change or a signal. For the left button,
// targets are tried in a fixed order: tag chip, space label, checkbox, then the row itself; the
// first match ends the search. Other events, and releases of other buttons, return false and are
// left to the view.
bool NoteListItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid() ||
        m_model.kindAt(index.row()) != NoteListModel::EntryKind::note) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int row = index.row();
    const core_bridge::NoteItem& note = m_model.noteAt(row);
    if (mouse->button() == Qt::RightButton) {
        emit rowSecondaryTapped(note.id, mouse->globalPosition().toPoint());
        return true;
    }
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const NoteListRowFlags flags = m_model.flagsAt(row);
    const NoteListRowContent content = contentAt(row);
    const NoteListRowLayout layout(content, option.rect.width(), flags.selectionMode,
                                   ui_kit::AppThemeNotifier::of(option.widget));
    const QPointF local = mouse->position() - QPointF(option.rect.topLeft());
    if (const int chip = layout.chipAt(local); chip >= 0) {
        // Chip indices refer to content.chips. `content` is a local value, so a filter change that
        // refreshes the model leaves the path passed here intact.
        m_filter.toggleTagFilter(content.chips[chip]);
        return true;
    }
    if (layout.spaceLabelAt(local)) {
        // A row from the core always carries the id with the name; without one the label
        // has nothing to switch to.
        if (note.spaceId) {
            m_filter.setSpaceFilter(note.spaceId);
        }
        return true;
    }
    const QString id = note.id;
    // The click area reaches 6 pixels beyond the box on each side. A click elsewhere in the row is
    // still a row tap in selection mode, and the receiver decides what it means.
    if (flags.selectionMode && layout.checkboxRect().adjusted(-6, -6, 6, 6).contains(local)) {
        emit rowCheckboxTapped(id);
        return true;
    }
    emit rowTapped(id, row, mouse->modifiers());
    return true;
}

} // namespace mirt::notes
