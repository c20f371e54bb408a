/*
 * Draws the raised card of the recent-notes panel, lays the switcher's content into it and turns
 * the ways of closing into one call. The content's own dismissal, Escape and a press on the margin
 * all end in dismiss, which closes the route at most once. The geometry, the painting and the hit
 * test all start from cardRect, so they agree on where the card is.
 */
#include "notes/recent_opened_notes_overlay_host.h"

#include "notes/note_list_global_key_filter.h"
#include "ui_kit/app_theme_notifier.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mirt::notes {

using ui_kit::DesktopOverlayFocusRestoreReason;

RecentOpenedNotesOverlayHost::RecentOpenedNotesOverlayHost(
    ui_kit::DesktopOverlayRoute route, RecentOpenedNotesContent::Options contentOptions,
    std::function<void()> requestEditorFocus, QWidget* parent)
    : QWidget(parent), m_route(std::move(route)),
      m_requestEditorFocus(std::move(requestEditorFocus))
{
    setObjectName(QStringLiteral("recent-notes-panel"));
    // Set before the options are moved into the content; whatever the caller put in these three
    // fields is overwritten.
    contentOptions.onDismiss = [this](DesktopOverlayFocusRestoreReason reason) {
        dismiss(reason);
    };
    contentOptions.profile = ui_kit::PickerInteractionProfile::desktopOverlay;
    contentOptions.showCloseButton = true;
    m_content = new RecentOpenedNotesContent(std::move(contentOptions), this);
    // Escape closes the panel wherever the focus is, before any field sees it.
    new NoteListGlobalKeyFilter(
        [this](QObject*, const QKeyEvent& event) {
            // Other keys answer false. Escape answers true even when dismiss returns early because
            // the panel is already closing.
            if (event.key() != Qt::Key_Escape) {
                return false;
            }
            dismiss(DesktopOverlayFocusRestoreReason::escape);
            return true;
        },
        this);
}

QRect RecentOpenedNotesOverlayHost::cardRect() const
{
    return rect().adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
}

void RecentOpenedNotesOverlayHost::dismiss(DesktopOverlayFocusRestoreReason reason)
{
    if (m_closing || !m_route.isOpen()) {
        return;
    }
    // Set before the route is closed, so a second dismissal arriving during the close returns at
    // the check above.
    m_closing = true;
    m_route.close(reason, m_requestEditorFocus);
}

void RecentOpenedNotesOverlayHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(cardRect());
    // The card's rounded corners clip what it holds.
    QPainterPath path;
    // The mask is in the content's own coordinates, hence the origin at 0, 0 and not at the card's
    // margin. A box of 580 x 440 gives a card of 532 x 392.
    path.addRoundedRect(QRectF(0, 0, cardRect().width(), cardRect().height()), kCardRadius,
                        kCardRadius);
    m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RecentOpenedNotesOverlayHost::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A raised surface: a soft shadow under the card.
    QColor shadow = theme.scheme.shadow.isValid() ? theme.scheme.shadow : QColor(Qt::black);
    // Six faint layers, each 1 px larger on every side and all shifted 3 px down. Where all six
    // overlap, the opacity adds up to about 19 % (1 - 0.965^6), and it fades outwards to a single
    // layer. The shadow reaches 9 px below the card, well within the 24 px margin.
    for (int i = 1; i <= 6; ++i) {
        shadow.setAlphaF(0.035f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kCardRadius + i,
                                kCardRadius + i);
    }
    const QColor surface = theme.scheme.surfaceContainerHigh.isValid()
                               ? theme.scheme.surfaceContainerHigh
                               : theme.scheme.surface;
    painter.setBrush(surface);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);
}

void RecentOpenedNotesOverlayHost::mousePressEvent(QMouseEvent* event)
{
    // The margin around the card belongs to the scrim.
    if (!cardRect().contains(event->position().toPoint())) {
        dismiss(DesktopOverlayFocusRestoreReason::barrierDismiss);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace mirt::notes
