/*
 * Shows the find screen as a rounded card on a desktop overlay and controls how it closes. show()
 * builds the host once the overlay's route exists. Escape, a press outside the card and the
 * screen's own pop all go through dismiss(), while a close by the modal layer arrives by signal;
 * both ways call the screen's handlePopped(). Geometry flows from boxRect() to the host, then
 * through cardRect() to the screen, its mask and the painting.
 */
#include "editor_tools/find/find_replace_overlay_host.h"

#include "editor_tools/find/find_replace_screen.h"
#include "notes/note_list_global_key_filter.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/app_modal_surface_id.h"
#include "ui_kit/app_theme_notifier.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mirt::editor_tools {

using ui_kit::DesktopOverlayFocusRestoreReason;

// Width and height are capped, and the rest of the area is shared out around the box. Vertically,
// an alignment of -1 means top, 0 centre and 1 bottom: 400 free pixels at -0.5 would put (1 - 0.5)
// / 2 of them, 100, above the box.
QRect FindReplaceOverlayHost::boxRect(const QRect& area)
{
    const int width = std::min(kBoxWidth, area.width());
    const int height = static_cast<int>(std::lround(
        std::min(area.height() * kBoxHeightShare, static_cast<double>(kMaxBoxHeight))));
    const int left = area.left() + (area.width() - width) / 2;
    const int top = area.top() +
                    static_cast<int>(std::lround((area.height() - height) * (1 + kAlignmentY) / 2));
    return {left, top, width, height};
}

// The request is taken by value and so lives in the coroutine frame, which keeps it valid for the
// callback that captures it by reference while the overlay is awaited. Without a container or a
// context widget nothing is opened.
QCoro::Task<void> FindReplaceOverlayHost::show(FindReplaceOpenRequest request)
{
    if (request.ref == nullptr || request.context == nullptr)
        co_return;
    platform::ProviderContainer& ref = *request.ref;
    platform::PreferencesStore* preferences = &ref.read(platform::preferencesStoreProvider);
    co_await ui_kit::showDesktopOverlay(
        request.context, ref, ui_kit::AppModalSurfaceId::findReplaceOverlay,
        [&](const ui_kit::DesktopOverlayRoute& route) {
            const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(route.overlay());
            QColor scrim = theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black);
            scrim.setAlphaF(static_cast<float>(kScrimOpacity));
            route.overlay()->setBarrierColor(scrim);
            // The overlay is the host's parent, so Qt deletes the host with it. Naming the host as
            // the connection's context ends the connection when the host goes.
            auto* host = new FindReplaceOverlayHost(route, request, preferences, route.overlay());
            // Closed by the modal layer (another surface opening) without passing dismiss():
            // the session and the history are kept all the same.
            QObject::connect(route.overlay(), &ui_kit::ModalOverlay::closed, host,
                             [host] { host->screen()->handlePopped(); });
            return ui_kit::DesktopOverlayContent{
                host, [](const QRect& area, const QWidget&) { return boxRect(area); }};
        },
        ui_kit::DesktopOverlayOptions{.onClosed = request.onClosed});
}

FindReplaceOverlayHost::FindReplaceOverlayHost(ui_kit::DesktopOverlayRoute route,
                                               const FindReplaceOpenRequest& request,
                                               platform::PreferencesStore* preferences,
                                               QWidget* parent)
    : QWidget(parent), m_route(std::move(route)), m_requestEditorFocus(request.onClosed)
{
    setObjectName(QStringLiteral("find-replace-overlay"));
    // The screen is a child of this host and its pop callback captures the host, so a close asked
    // for by the screen passes through the same guard as the others.
    m_screen = new FindReplaceScreen(
        FindReplaceScreen::Config{
            .adapter = request.adapter,
            .isEditorAlive = request.isEditorAlive,
            .readOnly = request.readOnly,
            .initialQuery = request.initialQuery,
            .onMatchSelected = request.onMatchSelected,
            .onSessionChanged = request.onSessionChanged,
            .searchIndicator = request.searchIndicator,
            .presentation = FindReplacePresentation::overlay,
            .preferences = preferences,
            .pop = [this] { dismiss(DesktopOverlayFocusRestoreReason::activate); },
        },
        this);
    // Escape closes the panel wherever the focus is, before any field sees it, and only once.
    new notes::NoteListGlobalKeyFilter(
        [this](QObject*, const QKeyEvent& event) {
            if (event.key() != Qt::Key_Escape)
                return false;
            dismiss(DesktopOverlayFocusRestoreReason::escape);
            return true;
        },
        this);
}

QRect FindReplaceOverlayHost::cardRect() const
{
    return rect().adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
}

// The flag is set before anything else runs, so a nested call made during handlePopped() or the
// close returns at once. handlePopped() comes first, while the route is still open, and the stored
// focus callback goes along with the close.
void FindReplaceOverlayHost::dismiss(DesktopOverlayFocusRestoreReason reason)
{
    if (m_closing || !m_route.isOpen())
        return;
    m_closing = true;
    m_screen->handlePopped();
    m_route.close(reason, m_requestEditorFocus);
}

void FindReplaceOverlayHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_screen->setGeometry(cardRect());
    // The card clips what it holds to its rounded corners.
    QPainterPath path;
    // A mask is in the screen's own coordinates, so the path starts at 0,0 and not at the card's
    // offset within the host. It must be rebuilt on each resize because it fixes the visible size.
    path.addRoundedRect(QRectF(0, 0, cardRect().width(), cardRect().height()), kCardRadius,
                        kCardRadius);
    m_screen->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FindReplaceOverlayHost::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // Elevation: a soft shadow under the card.
    QColor shadow = theme.scheme.shadow.isValid() ? theme.scheme.shadow : QColor(Qt::black);
    shadow.setAlphaF(0.035f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Six faint layers overlap, so the shadow is darkest next to the card and fades outwards.
    // Layer i reaches i pixels past the sides, and the shift of 3 pushes it downwards: layer 6
    // extends 6 pixels at the sides, 3 above and 9 below.
    for (int i = 1; i <= 6; ++i) {
        painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kCardRadius + i,
                                kCardRadius + i);
    }
    // Painted after the shadow to cover its middle, leaving only the rim visible.
    painter.setBrush(theme.scheme.surface);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);
}

void FindReplaceOverlayHost::mousePressEvent(QMouseEvent* event)
{
    // The margin around the card belongs to the scrim.
    if (!cardRect().contains(event->position().toPoint())) {
        // The event is accepted so that the press does not travel on to the parent widget after
        // the dismissal.
        dismiss(DesktopOverlayFocusRestoreReason::barrierDismiss);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace mirt::editor_tools
