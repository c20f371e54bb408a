#pragma once

#include "ui_kit/horizontal_drag_tracker.h"
#include "ui_kit/horizontal_edge_drawer_controller.h"
#include "ui_kit/horizontal_edge_drawer_layer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;
class QKeyEvent;
class QWheelEvent;

namespace mirt::ui_kit {

// A page with a panel that slides in from the right edge on narrow windows. The page stays in
// place; a leftward drag that starts on a strip along the right edge pulls the panel in and the
// panel follows the pointer; a release, a fling or a tap on the dimmed page opens it fully or
// closes it. A rightward sideways scroll inside the panel that its content cannot take any
// further pulls the panel towards closing. Scrim and panel are drawn in the nearest overlay
// portal, above the whole page.
class HorizontalEdgeDrawerScaffold final : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalEdgeDrawerScaffold(QWidget* body, QWidget* parent = nullptr);
    ~HorizontalEdgeDrawerScaffold() override;

    [[nodiscard]] QWidget* body() const { return m_body; }
    // Takes ownership of `drawer`; null removes the panel (and deletes the old content). Each
    // time the panel comes or goes a new handle is announced after the next frame.
    void setRightDrawer(QWidget* drawer);
    [[nodiscard]] QWidget* rightDrawer() const { return m_rightDrawer; }
    // Width of the strip along the right edge where a drag can start; 0 turns the strip off.
    void setRightEdgeWidth(double width) { m_rightEdgeWidth = width; }
    [[nodiscard]] double rightEdgeWidth() const { return m_rightEdgeWidth; }

    [[nodiscard]] HorizontalEdgeDrawerController controller() const;
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool isRightOpen() const { return m_progress == 1.0; }
    [[nodiscard]] bool isEdgeDragCaptured() const { return m_edgeDragCaptured; }
    [[nodiscard]] bool isAnimating() const;

    void openRight();
    void closeRight();
    // Ends a drag released with a horizontal velocity (pixels per second, negative leftwards).
    void settle(double velocity);
    // Drops every drag and snaps the panel closed without animation.
    void forceReset();

    // The widths for the portal the panel is drawn in.
    [[nodiscard]] double panelWidth() const;
    [[nodiscard]] double dragReferenceWidth() const;
    // The scrim and the panel; null until the panel has been shown once.
    [[nodiscard]] HorizontalEdgeDrawerLayer* layer() const { return m_layer; }

    // Moves the panel to `progress` at once, as a drag would.
    void setProgress(double progress);

signals:
    void controllerCreated(mirt::ui_kit::HorizontalEdgeDrawerController controller);
    // Whether the panel is fully open, each time that changes.
    void rightDrawerOpenChanged(bool fullyOpen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class DragSource { none, edge, scrim, panel };

    void ensureLayer();
    void syncLayer();
    void animateTo(double target);
    void prepareOpen();
    void prepareClose();
    void reportOpenState();
    void announceController();
    bool handlePointer(QWidget* target, QEvent* event);
    bool handleOverscroll(QWidget* target, QWheelEvent* event);
    bool handleEscape(QWidget* target, QKeyEvent* event);
    void restoreFocus();
    void endOverscroll();
    bool pressStarts(QWidget* target, QPointF globalPos, DragSource& source) const;
    void cancelForPage(QWidget* target, QEvent* event);
    [[nodiscard]] bool inEdgeStrip(QPointF globalPos) const;
    [[nodiscard]] QWidget* portal() const;

    QPointer<QWidget> m_body;
    QPointer<QWidget> m_rightDrawer;
    QPointer<HorizontalEdgeDrawerLayer> m_layer;
    QVariantAnimation* m_animation = nullptr;
    double m_rightEdgeWidth = 0;
    double m_progress = 0;
    bool m_lastReportedFullyOpen = false;
    bool m_resetting = false;
    int m_generation = 0;

    struct EventKey {
        int type = 0;
        qint64 timeMs = -1;
        QPointF global;
        bool operator==(const EventKey&) const = default;
    };
    EventKey m_lastEvent;
    HorizontalDragTracker m_tracker;
    DragSource m_dragSource = DragSource::none;
    QPointer<QWidget> m_pressTarget;
    QPointer<QWidget> m_focusBeforeOpen;
    QPointer<QWidget> m_focusToRestore;
    bool m_edgeDragCaptured = false;
    bool m_panelDragActive = false;
    bool m_sendingCancel = false;
    bool m_overscrollDragActive = false;
    QTimer m_overscrollEnd;
};

} // namespace mirt::ui_kit
