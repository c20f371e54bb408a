#pragma once

#include "spaces/tag_input_suggestions.h"
#include "ui_kit/anchored_overlay_panel_chrome.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace mirt::spaces {

class TagInputSuggestionsPanel;
class TagInputTapGroup;

// The anchored popover under a tag field that lists suggestions. A child panel of the nearest
// overlay layer holding the field (never a popup window), at least 200 wide, below the field
// or above it when there is clearly more room there. While open it measures its field once a
// frame and follows it; a field that disappears or leaves the layer closes it. The editor
// decides when it opens and what a pick does; clicks outside the editor's tap group are
// reported, not acted on.
class TagInputSuggestionsOverlay final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    struct Callbacks {
        std::function<void(const TagInputSuggestion&)> onSelected;
        // A press on a row, before its click picks it.
        std::function<void()> onPointerInteract;
        // The field disappeared or left the layer, and the popover closed.
        std::function<void()> onClosedByAnchor;
        // A press outside the popover and the editor's tap group.
        std::function<void()> onDismissedByOutside;
    };

    TagInputSuggestionsOverlay(Callbacks callbacks, quintptr tapGroupId,
                               QObject* parent = nullptr);
    ~TagInputSuggestionsOverlay() override;

    // Opens the popover under `anchor`, or replaces its content when open; the first row is
    // highlighted. Any other open popover or dropdown list closes first.
    void show(QWidget* anchor, bool loading, std::vector<TagInputSuggestion> suggestions);
    // Nothing while closed. The highlight goes to the first row when asked, else stays (pulled
    // back inside a shorter list).
    void update(bool loading, bool resetHighlight, std::vector<TagInputSuggestion> suggestions);
    // Moves the highlight by `step`, wrapping at both ends; nothing for an empty list.
    void moveHighlight(int step);
    [[nodiscard]] std::optional<TagInputSuggestion> highlighted() const;
    void dismiss();

    [[nodiscard]] bool isOpen() const { return m_chrome != nullptr; }
    [[nodiscard]] int highlightedIndex() const { return m_highlight; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const std::vector<TagInputSuggestion>& suggestions() const
    {
        return m_suggestions;
    }
    [[nodiscard]] QWidget* anchor() const { return m_anchor; }
    // The panel as placed in its layer (with its chrome); null while closed.
    [[nodiscard]] QWidget* panel() const;
    [[nodiscard]] TagInputSuggestionsPanel* content() const { return m_panel; }

private:
    void refreshContent();
    void place();
    void frameCheck();
    // The anchor's rectangle in the layer; none when it is not shown or clipped away.
    [[nodiscard]] std::optional<QRectF> anchorRect() const;
    [[nodiscard]] double bottomInset() const;

    Callbacks m_callbacks;
    quintptr m_tapGroupId;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_anchor;
    QPointer<ui_kit::AnchoredOverlayPanelChrome> m_chrome;
    TagInputSuggestionsPanel* m_panel = nullptr;
    std::unique_ptr<TagInputTapGroup> m_outside;
    std::vector<TagInputSuggestion> m_suggestions;
    int m_highlight = 0;
    bool m_loading = false;
    QTimer m_frame;
    std::optional<QRectF> m_lastAnchor;
    std::optional<QSizeF> m_lastSize;
};

} // namespace mirt::spaces
