#pragma once

#include "spaces/tag_input_suggestion_list_model.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QListView;

namespace mirt::ui_kit {
class AppProgressRing;
}

namespace mirt::spaces {

class TagSuggestionRowDelegate;

// The content of the tag suggestions popover: one row per suggestion (painted, so thousands of
// matches stay cheap), the highlighted row marked, and a spinner row while the catalogue
// loads. A press on a row is reported before its click picks it; a path cut by the panel's
// width shows whole in a tooltip after 400 ms.
class TagInputSuggestionsPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTooltipDelayMs = 400;
    static constexpr int kSpinnerSize = 16;
    static constexpr double kSpinnerStroke = 2;
    static constexpr int kLoadingPaddingV = 10;

    struct Callbacks {
        std::function<void(int row)> onSelected;
        std::function<void()> onPointerInteract;
    };

    explicit TagInputSuggestionsPanel(Callbacks callbacks, QWidget* parent = nullptr);

    void setContent(const std::vector<TagInputSuggestion>& suggestions, int highlighted,
                    bool loading);
    void setHighlighted(int row);
    // The height everything needs, padding included; 0 with no rows at all.
    [[nodiscard]] int contentHeight() const;

    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] bool showsLoading() const;
    [[nodiscard]] int highlighted() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPathTooltip();

    Callbacks m_callbacks;
    TagInputSuggestionListModel m_model;
    QListView* m_list = nullptr;
    TagSuggestionRowDelegate* m_delegate = nullptr;
    QWidget* m_loadingRow = nullptr;
    ui_kit::AppProgressRing* m_spinner = nullptr;
    QTimer m_tooltipTimer;
    QPoint m_tooltipPosition;
    int m_tooltipRow = -1;
};

} // namespace mirt::spaces
