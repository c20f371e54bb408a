/*
 * Shows the suggestion panel as a child widget of the layer that holds the field and keeps it in
 * step with that field. Showing builds the panel or refills the open one, registers it as the open
 * popover and starts the frame timer. Each tick measures the anchor again and either places the
 * panel anew when something moved, or dismisses it and reports that. Whether the popover is open
 * is read from the chrome pointer, so dismissal nulls it and resets the content along with it.
 */
#include "spaces/tag_input_suggestions_overlay.h"

#include "spaces/tag_input_suggestions_layout.h"
#include "spaces/tag_input_suggestions_panel.h"
#include "spaces/tag_input_tap_group.h"
#include "ui_kit/anchored_overlay_panel_chrome.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_overlay.h"

#include <QWidget>
#include <cmath>

namespace mirt::spaces {

TagInputSuggestionsOverlay::TagInputSuggestionsOverlay(Callbacks callbacks, quintptr tapGroupId,
                                                       QObject* parent)
    : QObject(parent), m_callbacks(std::move(callbacks)), m_tapGroupId(tapGroupId)
{
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { frameCheck(); });
}

TagInputSuggestionsOverlay::~TagInputSuggestionsOverlay()
{
    // The chrome is a child of the host layer, not of this object, so it must be removed here,
    // together with the registration whose callback captures this object.
    dismiss();
}

QWidget* TagInputSuggestionsOverlay::panel() const
{
    return m_chrome;
}

void TagInputSuggestionsOverlay::show(QWidget* anchor, bool loading,
                                      std::vector<TagInputSuggestion> suggestions)
{
    // Every other popover and dropdown list closes first; this one stays and is refilled.
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
    // The registration has to be gone before this sweep, or the sweep would reach this popover's
    // own dismiss callback and tear down the panel that is to be refilled.
    ui_kit::AppAnchoredPopover::dismissAnyOpen();
    ui_kit::AppAnchoredDropdownOverlay::dismissAnyOpen();

    // Another field may sit in another layer, so the panel is rebuilt. Dismissing clears the
    // suggestions and the highlight, which is why the new values are stored after it.
    if (isOpen() && anchor != m_anchor)
        dismiss();
    m_anchor = anchor;
    m_suggestions = std::move(suggestions);
    m_loading = loading;
    m_highlight = 0;

    if (!isOpen()) {
        QWidget* host = ui_kit::AppAnchoredDropdownOverlay::hostFor(anchor);
        // Without a layer to live in, the popover stays closed, so the content stored above is
        // taken back.
        if (host == nullptr) {
            m_suggestions.clear();
            m_loading = false;
            return;
        }
        m_host = host;
        m_lastAnchor.reset();
        m_lastSize.reset();
        m_panel = new TagInputSuggestionsPanel(TagInputSuggestionsPanel::Callbacks{
            [this](int row) {
                if (row >= 0 && row < int(m_suggestions.size()) && m_callbacks.onSelected) {
                    // A copy, because the handler may dismiss or refill the popover, and both
                    // change the vector this row lives in.
                    const TagInputSuggestion picked = m_suggestions[size_t(row)];
                    m_callbacks.onSelected(picked);
                }
            },
            [this] {
                if (m_callbacks.onPointerInteract)
                    m_callbacks.onPointerInteract();
            }});
        m_chrome = ui_kit::AnchoredOverlayPanelChrome::wrap(m_panel);
        m_chrome->setObjectName(QStringLiteral("TagInputSuggestionsPopover"));
        m_chrome->setParent(host);
        // Stays hidden until it has a geometry, so it is not seen at a wrong spot first.
        m_chrome->hide();
        // Joining the editor's tap group keeps a press on the panel itself from counting as a
        // press outside.
        TagInputTapGroup::mark(m_chrome, m_tapGroupId);
        m_outside = std::make_unique<TagInputTapGroup>(m_tapGroupId, [this] {
            if (isOpen() && m_callbacks.onDismissedByOutside)
                m_callbacks.onDismissedByOutside();
        });
    }
    // Needed for a refill too, since the registration was removed at the top.
    ui_kit::AppAnchoredPopover::registerOpen(this, [this] { dismiss(); });
    refreshContent();
    m_frame.start();
}

void TagInputSuggestionsOverlay::update(bool loading, bool resetHighlight,
                                        std::vector<TagInputSuggestion> suggestions)
{
    if (!isOpen())
        return;
    m_suggestions = std::move(suggestions);
    m_loading = loading;
    // A kept highlight of 7 becomes 2 when the new list has 3 rows.
    m_highlight = resetHighlight
                      ? 0
                      : TagInputSuggestionsLayout::keptHighlight(m_highlight,
                                                                 int(m_suggestions.size()));
    refreshContent();
}

void TagInputSuggestionsOverlay::moveHighlight(int step)
{
    if (m_suggestions.empty())
        return;
    m_highlight =
        TagInputSuggestionsLayout::movedHighlight(m_highlight, step, int(m_suggestions.size()));
    // A move changes just the marked row, so content and placement are left alone.
    if (m_panel != nullptr)
        m_panel->setHighlighted(m_highlight);
}

std::optional<TagInputSuggestion> TagInputSuggestionsOverlay::highlighted() const
{
    if (m_suggestions.empty())
        return std::nullopt;
    return m_suggestions[size_t(
        TagInputSuggestionsLayout::keptHighlight(m_highlight, int(m_suggestions.size())))];
}

// Each step also works while closed, which the destructor relies on. No callback is sent from
// here; the frame check reports a lost anchor itself.
void TagInputSuggestionsOverlay::dismiss()
{
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
    m_frame.stop();
    m_outside.reset();
    if (m_chrome) {
        m_chrome->hide();
        // Deletion is deferred because a pick handler can dismiss the popover while the panel is
        // still delivering that click.
        m_chrome->deleteLater();
    }
    m_chrome = nullptr;
    m_panel = nullptr;
    m_suggestions.clear();
    m_highlight = 0;
    m_loading = false;
    m_lastAnchor.reset();
    m_lastSize.reset();
}

void TagInputSuggestionsOverlay::refreshContent()
{
    if (m_panel == nullptr)
        return;
    m_panel->setContent(m_suggestions, m_highlight, m_loading);
    // If placing fails now because the anchor is not in sight, the empty value makes the next
    // frame with a usable anchor try again.
    m_lastAnchor.reset();
    place();
}

std::optional<QRectF> TagInputSuggestionsOverlay::anchorRect() const
{
    // The ancestor test must pass before any mapping below, because mapTo requires the host to be
    // a parent of the mapped widget.
    if (!m_anchor || !m_host || !m_host->isVisible() || !m_host->isAncestorOf(m_anchor) ||
        !m_anchor->isVisibleTo(m_host))
        return std::nullopt;
    const QRect rect(m_anchor->mapTo(m_host.data(), QPoint(0, 0)), m_anchor->size());
    // A field scrolled out of its scroll area is out of sight even inside the layer.
    QRect visible = rect;
    // Clips the field by each ancestor below the host. A field spanning 90 to 120 in an area
    // ending at 100 still counts as shown, and its full rectangle is returned, so the panel hangs
    // from the whole field and not from the visible strip.
    for (QWidget* w = m_anchor->parentWidget(); w != nullptr && w != m_host;
         w = w->parentWidget()) {
        visible &= QRect(w->mapTo(m_host.data(), QPoint(0, 0)), w->size());
        if (visible.isEmpty())
            return std::nullopt;
    }
    return QRectF(rect);
}

double TagInputSuggestionsOverlay::bottomInset() const
{
    if (!m_host)
        return 0;
    if (const auto* modal = qobject_cast<const ui_kit::ModalOverlay*>(m_host.data()))
        return modal->bottomInset();
    const QWidget* window = m_host->window();
    const int hostBottom = m_host->mapTo(window, QPoint(0, m_host->height())).y();
    // The keyboard is measured from the window's bottom, so the space below the host is taken off:
    // a 300 high keyboard and a host ending 50 above the bottom leave an inset of 250.
    return std::max(0.0, ui_kit::ModalKeyboardAvoidance::keyboardInset(window) -
                             (window->height() - hostBottom));
}

void TagInputSuggestionsOverlay::place()
{
    if (!m_chrome || !m_host || m_panel == nullptr)
        return;
    const std::optional<QRectF> anchor = anchorRect();
    const QSizeF hostSize(m_host->size());
    if (!anchor || hostSize.isEmpty())
        return;
    const double inset = bottomInset();
    // Recorded before the return for empty content, so that a popover without rows is not placed
    // again on every frame.
    m_lastAnchor = *anchor;
    m_lastSize = QSizeF(hostSize.width(), std::max(0.0, hostSize.height() - inset));
    const int content = m_panel->contentHeight();
    if (content <= 0) {
        // With no rows at all nothing is drawn.
        m_chrome->hide();
        return;
    }
    const TagInputSuggestionsLayout::Panel panel =
        TagInputSuggestionsLayout::panel(*anchor, hostSize, inset, content);
    const QRectF box = panel.rect;
    m_chrome->setGeometry(QRect(int(std::lround(box.left())), int(std::lround(box.top())),
                                int(std::lround(box.width())), int(std::lround(box.height()))));
    if (!m_chrome->isVisible()) {
        m_chrome->show();
        m_chrome->raise();
    }
}

void TagInputSuggestionsOverlay::frameCheck()
{
    if (!isOpen()) {
        m_frame.stop();
        return;
    }
    const std::optional<QRectF> anchor = anchorRect();
    const QSizeF hostSize = m_host ? QSizeF(m_host->size()) : QSizeF();
    if (!anchor || TagInputSuggestionsLayout::anchorLost(*anchor, hostSize)) {
        dismiss();
        // The popover is already closed when the handler runs, so the handler sees the closed
        // state and can show it again.
        if (m_callbacks.onClosedByAnchor)
            m_callbacks.onClosedByAnchor();
        return;
    }
    // Computed just as when placing, so an on-screen keyboard that opens or closes moves the panel
    // even if field and host stay put.
    const QSizeF reduced(hostSize.width(), std::max(0.0, hostSize.height() - bottomInset()));
    if (anchor != m_lastAnchor || reduced != m_lastSize)
        place();
}

} // namespace mirt::spaces
