#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace mirt::notes {

// The narrow layout's swipe to the left over the note list that opens the editor: the list
// body slides left and uncovers an action panel at the right edge ("Continue editing" or
// "New Note"); let go past the threshold and the editor opens, earlier and the body springs
// back. It watches the pointer on the views it is given without taking any event from them,
// so taps, scrolling and pull to refresh work as before.
class NoteListSwipeToOpen final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPanelWidth = 124;
    static constexpr double kOpenReveal = 120;
    static constexpr double kOverdragFactor = 0.35;
    // The horizontal distance must be this many times the vertical one.
    static constexpr double kHorizontalDominance = 1.2;
    static constexpr int kAnimationMs = 180;
    static constexpr int kResetAfterNavigationMs = 260;

    // Takes ownership of `body`.
    explicit NoteListSwipeToOpen(QWidget* body, QWidget* parent = nullptr);

    // Reports the pointer on `view` (a list viewport, a panel) from now on.
    void watch(QWidget* view);
    // Enabled only in a narrow window, outside selection mode and outside the trash; switching
    // to selection mode puts the body back at once.
    void setSwipeEnabled(bool enabled, bool selectionMode);
    // "Continue editing" when a note is open or selected, "New Note" otherwise.
    void setContinueEditing(bool continueEditing);
    // Runs when a swipe opens; the wrapper stays put until the next press or reset.
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }

    // The pointer in global coordinates; the event filter calls these, tests may too.
    void pointerDown(const QPointF& global);
    void pointerMove(const QPointF& global);
    void pointerUp();
    void pointerCancel();
    // The body unshifted at once, the gesture forgotten.
    void resetReveal();
    // After a navigation: puts the body back after the next frame and a further 260 ms,
    // unless a drag is under way by then.
    void resetAfterNavigation();

    [[nodiscard]] double reveal() const { return m_reveal; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isOpening() const { return m_opening; }
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] QString panelText() const;
    [[nodiscard]] QWidget* body() const { return m_body; }

    // How far the body moves for a leftward drag of `distance` pixels.
    [[nodiscard]] static double revealFor(double distance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setReveal(double reveal);
    void animateBack();
    void layoutChildren();
    void updatePanel();

    QWidget* m_body;
    QWidget* m_panel;
    QLabel* m_panelIcon;
    QLabel* m_panelLabel;
    QVariantAnimation* m_animation;
    std::function<void()> m_onOpen;
    std::optional<QPointF> m_down;
    double m_reveal = 0;
    bool m_enabled = false;
    bool m_selectionMode = false;
    bool m_dragging = false;
    bool m_opening = false;
    bool m_continueEditing = false;
    bool m_touchActive = false;
};

} // namespace mirt::notes
