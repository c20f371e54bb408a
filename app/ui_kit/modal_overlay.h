#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirt::ui_kit {

// A full-window layer over a top-level window: a barrier (scrim) under one surface widget.
// Every dialog, sheet and desktop overlay is drawn in one of these, so that there are no
// nested event loops and no extra native windows. Presses on the barrier, Escape and Tab
// stay inside the layer, and so does the keyboard while it is the window's top layer: when the
// widget holding it goes (a page rebuilt after a language switch) and leaves it with no one,
// the surface gets it back.
class ModalOverlay final : public QWidget {
    Q_OBJECT
public:
    // Where the surface goes inside the layer's rectangle.
    using Placement = std::function<QRect(const QRect& area, const QWidget& surface)>;

    // The layer covers the top-level window of `anchor`.
    explicit ModalOverlay(QWidget* anchor);
    ~ModalOverlay() override;

    void setBarrierColor(const QColor& color);
    // Takes ownership of `surface`.
    void setSurface(QWidget* surface, Placement placement);
    [[nodiscard]] QWidget* surface() const { return m_surface; }

    // A layer that holds every key while it is the window's top layer: a widget below that
    // takes the keyboard gives it back to the surface at once, and a press the surface left
    // unhandled goes no further, so the window's application-wide chords stay silent too.
    // Off by default: other layers let their unhandled chords bubble to the window, where the
    // shortcut scopes decide.
    void setHoldsEveryKey(bool holds) { m_holdsEveryKey = holds; }
    [[nodiscard]] bool holdsEveryKey() const { return m_holdsEveryKey; }

    // Shows the layer above everything else in the window.
    void open();
    // Hides the layer, emits closed() once and deletes it later. When the layer held the
    // keyboard, it goes back to where it was when the layer opened (a layer below, such as the
    // settings under an update dialog), so Escape and typing reach what the user sees again.
    void close();
    [[nodiscard]] bool isClosing() const { return m_closing; }

    // Places the surface again (after its content changed size).
    void relayout();

    // Space at the bottom of the layer that the surface keeps clear (an on-screen keyboard).
    void setBottomInset(double inset);
    [[nodiscard]] double bottomInset() const { return m_bottomInset; }
    // The rectangle the surface is placed in: the layer less its bottom inset.
    [[nodiscard]] QRect placementArea() const;

    // Every open layer of the window of `widget`, oldest first.
    [[nodiscard]] static QList<ModalOverlay*> openOverlays(const QWidget* widget);

signals:
    // A press outside the surface.
    void barrierPressed();
    // Escape reached the layer without being handled inside the surface.
    void escapePressed();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void keepKeyboard(QWidget* now);
    [[nodiscard]] bool isTopLayer() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_surface;
    // What held the keyboard when the layer opened.
    QPointer<QWidget> m_focusBefore;
    // The surface's control that last held the keyboard.
    QPointer<QWidget> m_lastFocusInside;
    Placement m_placement;
    QColor m_barrierColor = Qt::transparent;
    double m_bottomInset = 0;
    bool m_closing = false;
    bool m_holdsEveryKey = false;
};

} // namespace mirt::ui_kit
