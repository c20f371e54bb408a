#pragma once

#include "editor_tools/find/find_replace_open_request.h"
#include "ui_kit/desktop_overlay.h"

#include <QRect>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor_tools {

class FindReplaceScreen;

// The find panel of wide windows: a card over the dimmed window under the modal surface
// `findReplaceOverlay`, centred across and above the middle. Escape, the scrim, the close
// button and a chosen match dismiss it, once.
class FindReplaceOverlayHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxWidth = 580;
    static constexpr int kMaxBoxHeight = 560;
    static constexpr double kBoxHeightShare = 0.65;
    static constexpr double kAlignmentY = -0.35;
    static constexpr double kScrimOpacity = 0.45;
    static constexpr int kCardMargin = 24;
    static constexpr double kCardRadius = 16;

    // The box of the card (margin included) in a window area.
    [[nodiscard]] static QRect boxRect(const QRect& area);
    // Completes once the overlay has closed; `onClosed` of the request runs then.
    static QCoro::Task<void> show(FindReplaceOpenRequest request);

    FindReplaceOverlayHost(ui_kit::DesktopOverlayRoute route, const FindReplaceOpenRequest& request,
                           platform::PreferencesStore* preferences, QWidget* parent = nullptr);

    [[nodiscard]] FindReplaceScreen* screen() const { return m_screen; }
    [[nodiscard]] QRect cardRect() const;
    void dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ui_kit::DesktopOverlayRoute m_route;
    std::function<void()> m_requestEditorFocus;
    FindReplaceScreen* m_screen = nullptr;
    bool m_closing = false;
};

} // namespace mirt::editor_tools
