/*
 * Draws the title bar's search row as one widget without child widgets. setState stores the query
 * and the ready-made counter text, and the widths of both decide where each part lies. partRect is
 * the single source of that layout: painting, hover, clicks and tooltips all go through it, so
 * what is drawn and what reacts stay together. Clicks run the callbacks given at construction and
 * leave the widget's own state alone.
 */
#include "editor_tools/find/note_editor_search_indicator_title.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace mirt::editor_tools {

using platform::localized;

namespace {

// Horizontal gaps of the row. chipWidth, partRect, sizeHint and minimumSizeHint each add them up,
// so a new gap has to go into all four.
constexpr int kClearGap = 8;
constexpr int kChipGap = 3;
constexpr int kCounterGap = 2;

QFont indicatorFont(const QWidget* widget)
{
    return ui_kit::AppThemeNotifier::of(widget).font(ui_kit::AppTextRole::bodySmall);
}

// The chip shows the query on one line.
QString oneLine(const QString& keyword)
{
    // replace() works in place, hence the copy; the caller's query keeps its line breaks.
    return QString(keyword).replace(u'\n', u' ');
}

} // namespace

NoteEditorSearchIndicatorTitle::NoteEditorSearchIndicatorTitle(Callbacks callbacks,
                                                               std::optional<int> maxKeywordWidth,
                                                               QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)), m_maxKeywordWidth(maxKeywordWidth)
{
    setObjectName(QStringLiteral("search-indicator-title"));
    // Without tracking, move events come only while a button is held, and the hover effect would
    // not show.
    setMouseTracking(true);
    // With a width limit the row asks for what its text needs; without one it takes the spare room
    // of the title bar.
    setSizePolicy(m_maxKeywordWidth ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                  QSizePolicy::Fixed);
    m_counter = QStringLiteral("0/0");
}

QString NoteEditorSearchIndicatorTitle::formatMatchCounter(const NoteEditorSearchIndicatorState& state,
                                                           std::optional<int> currentIndex)
{
    if (state.matches.isEmpty())
        return QStringLiteral("0/0");
    // An index counts from 0 and the counter from 1: index 2 of 12 matches reads "3/12".
    const std::optional<int> index = currentIndex ? currentIndex : state.currentMatchIndex;
    const QString total = QString::number(state.totalMatches());
    if (!index)
        return QStringLiteral("?/") + total;
    return QString::number(*index + 1) + u'/' + total;
}

void NoteEditorSearchIndicatorTitle::setState(const NoteEditorSearchIndicatorState& state,
                                              const QString& counterText)
{
    // The host may call this on every selection move; when neither drawn text differs, layout and
    // painting are spared.
    if (m_keyword == state.keyword && m_counter == counterText)
        return;
    m_keyword = state.keyword;
    m_counter = counterText;
    // The size hints depend on both texts, so the layout has to ask for them again.
    updateGeometry();
    update();
}

int NoteEditorSearchIndicatorTitle::counterWidth() const
{
    return QFontMetrics(indicatorFont(this)).horizontalAdvance(m_counter);
}

int NoteEditorSearchIndicatorTitle::chipWidth() const
{
    // Everything but the chip: 24 + 8 + 3 + 24 + 2 * 2 + 24 = 87 plus the counter. With a counter
    // 30 wide and a widget 400 wide, 283 is left for the chip.
    const int fixed = kButtonSize + kClearGap + kChipGap + kButtonSize + 2 * kCounterGap +
                      counterWidth() + kButtonSize;
    // The lower bound keeps the chip from getting a negative width in a very narrow widget; it
    // then consists of its padding alone.
    const int room = std::max(2 * kChipPadding, width() - fixed);
    if (!m_maxKeywordWidth)
        return room;
    // Given less than it asked for, the chip shrinks rather than pushing the buttons out.
    const int natural =
        QFontMetrics(indicatorFont(this)).horizontalAdvance(oneLine(m_keyword)) + 2 * kChipPadding;
    // The smallest of the three wins: a query needing 300 with a limit of 220 and room for 283
    // gives 220.
    return std::min({natural, *m_maxKeywordWidth, room});
}

QString NoteEditorSearchIndicatorTitle::shownKeyword() const
{
    // Measured on the same box the chip's width was made from: the border is drawn inside
    // the padding, so a query that fits is never cut by it.
    const int room = partRect(Part::keyword).width() - 2 * kChipPadding;
    return QFontMetrics(indicatorFont(this))
        .elidedText(oneLine(m_keyword), Qt::ElideRight, room);
}

QRect NoteEditorSearchIndicatorTitle::partRect(Part part) const
{
    const int top = (height() - kButtonSize) / 2;
    const int chipLeft = kButtonSize + kClearGap;
    // Left to right, each part starts where the one before it ends. With a chip of 100 and a
    // counter of 30, the previous button starts at 32 + 100 + 3 = 135 and the next one at 135 + 24
    // + 2 + 30 + 2 = 193. A longer counter, such as "10/12" after "9/12", therefore moves the
    // buttons.
    const int previousLeft = chipLeft + chipWidth() + kChipGap;
    const int nextLeft = previousLeft + kButtonSize + kCounterGap + counterWidth() + kCounterGap;
    switch (part) {
    case Part::clear:
        return {0, top, kButtonSize, kButtonSize};
    case Part::keyword:
        return {chipLeft, (height() - kChipHeight) / 2, chipWidth(), kChipHeight};
    case Part::previous:
        return {previousLeft, top, kButtonSize, kButtonSize};
    case Part::next:
        return {nextLeft, top, kButtonSize, kButtonSize};
    case Part::none:
        break;
    }
    return {};
}

NoteEditorSearchIndicatorTitle::Part NoteEditorSearchIndicatorTitle::partAt(const QPoint& point) const
{
    // The gaps and the counter belong to no part, so a click there does nothing.
    for (const Part part : {Part::clear, Part::keyword, Part::previous, Part::next}) {
        if (partRect(part).contains(point))
            return part;
    }
    return Part::none;
}

QSize NoteEditorSearchIndicatorTitle::sizeHint() const
{
    // The same sum as in chipWidth, with the chip at its wanted width: a widget given exactly this
    // size shows the query uncut, unless the limit cuts it.
    const int natural =
        QFontMetrics(indicatorFont(this)).horizontalAdvance(oneLine(m_keyword)) + 2 * kChipPadding;
    const int chip = m_maxKeywordWidth ? std::min(natural, *m_maxKeywordWidth) : natural;
    return {kButtonSize + kClearGap + chip + kChipGap + kButtonSize + 2 * kCounterGap +
                counterWidth() + kButtonSize,
            kChipHeight};
}

QSize NoteEditorSearchIndicatorTitle::minimumSizeHint() const
{
    // The chip may shrink to its padding, but the three buttons and the counter keep their full
    // width.
    return {kButtonSize * 3 + kClearGap + kChipGap + 2 * kCounterGap + counterWidth() +
                2 * kChipPadding,
            kChipHeight};
}

void NoteEditorSearchIndicatorTitle::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = indicatorFont(this);
    painter.setFont(font);

    auto paintButton = [&](Part part, ui_kit::AppIcon icon, bool mirrored) {
        const QRectF box = partRect(part);
        if (m_hovered == part) {
            QColor hover = scheme.onSurface;
            hover.setAlphaF(0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawEllipse(box);
        }
        const QRectF iconRect(box.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0),
                              QSizeF(kIconSize, kIconSize));
        painter.save();
        // Flips the icon about its own centre, so one right-pointing chevron serves both
        // directions. The save and restore around it keep the flip from reaching whatever is
        // painted next.
        if (mirrored) {
            painter.translate(iconRect.center());
            painter.scale(-1, 1);
            painter.translate(-iconRect.center());
        }
        ui_kit::AppIcons::paint(painter, icon, iconRect, scheme.onSurfaceVariant);
        painter.restore();
    };
    paintButton(Part::clear, ui_kit::AppIcon::close, false);
    paintButton(Part::previous, ui_kit::AppIcon::chevronRight, true);
    paintButton(Part::next, ui_kit::AppIcon::chevronRight, false);

    const QRect keywordBox = partRect(Part::keyword);
    // A pen 1 wide is centred on the outline; the inset of half a pixel keeps the border inside
    // the box.
    const QRectF chip = QRectF(keywordBox).adjusted(0.5, 0.5, -0.5, -0.5);
    // A theme may leave the container colour unset; the plain surface colour then stands in.
    QColor fill = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest
                                                           : scheme.surface;
    fill.setAlphaF(0.35f);
    painter.setBrush(fill);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawRoundedRect(chip, kChipRadius, kChipRadius);
    painter.setPen(scheme.onSurface);
    painter.drawText(keywordBox.adjusted(kChipPadding, 0, -kChipPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     shownKeyword());

    const QRect previous = partRect(Part::previous);
    // QRect::right() is left + width - 1, so the 1 is added to reach the button's true edge.
    const QRect counter(previous.right() + 1 + kCounterGap, 0, counterWidth(), height());
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(counter, Qt::AlignCenter, m_counter);
}

void NoteEditorSearchIndicatorTitle::mouseMoveEvent(QMouseEvent* event)
{
    const Part part = partAt(event->position().toPoint());
    setCursor(part == Part::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Repaints when the pointer enters another part, not on every move.
    if (part != m_hovered) {
        m_hovered = part;
        update();
    }
}

void NoteEditorSearchIndicatorTitle::leaveEvent(QEvent* event)
{
    m_hovered = Part::none;
    update();
    QWidget::leaveEvent(event);
}

void NoteEditorSearchIndicatorTitle::mouseReleaseEvent(QMouseEvent* event)
{
    // The part under the pointer at the moment of release decides which callback runs; the press
    // is not recorded.
    if (event->button() != Qt::LeftButton)
        return;
    // Calling an empty std::function would throw, so a host may leave callbacks out.
    const auto run = [](const std::function<void()>& fn) {
        if (fn)
            fn();
    };
    switch (partAt(event->position().toPoint())) {
    case Part::clear:
        run(m_callbacks.onClear);
        break;
    case Part::keyword:
        run(m_callbacks.onTap);
        break;
    case Part::previous:
        run(m_callbacks.onPrevious);
        break;
    case Part::next:
        run(m_callbacks.onNext);
        break;
    case Part::none:
        break;
    }
}

bool NoteEditorSearchIndicatorTitle::event(QEvent* event)
{
    // One widget holds several parts, so the text is chosen by position here instead of being set
    // once with setToolTip.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        switch (partAt(help->pos())) {
        case Part::clear:
            tip = localized("Clear", "清除");
            break;
        case Part::previous:
            tip = localized("Previous match", "上一处");
            break;
        case Part::next:
            tip = localized("Next match", "下一处");
            break;
        case Part::keyword:
            // The whole query, as the chip may show it shortened.
            tip = m_keyword;
            break;
        case Part::none:
            break;
        }
        // Off the parts an earlier tip has to go, or it would linger over a gap.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace mirt::editor_tools
