#pragma once

#include "ui_kit/horizontal_drag_tracker.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace mirt::shell {

// The narrow home screen's drawer: the navigation sidebar sliding in from the left over a
// scrim, 304 px wide (never closer than 56 px to the window's right edge). A tap on the scrim,
// Escape or a drag towards the left closes it; a drag that starts in the left third of the
// page opens it while edge dragging is enabled.
class HomeNavigationDrawer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;
    static constexpr int kMinRightGap = 56;
    static constexpr int kSettleMs = 246;
    static constexpr double kFlingVelocity = 365;
    static constexpr double kScrimOpacity = 0.54;
    static constexpr double kDragSlop = 10;

    // Covers `page`, whose edge drags it watches.
    explicit HomeNavigationDrawer(QWidget* page);
    ~HomeNavigationDrawer() override;

    // Takes ownership of the drawer's content (the navigation sidebar).
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] QWidget* panel() const { return m_panel; }

    void open();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] double progress() const { return m_progress; }
    void setEdgeDragEnabled(bool enabled) { m_edgeDragEnabled = enabled; }
    [[nodiscard]] bool isEdgeDragEnabled() const { return m_edgeDragEnabled; }
    // Finishes a running slide at once (tests and screenshots).
    void finishAnimation();

    [[nodiscard]] static int panelWidth(int pageWidth);

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setProgress(double progress);
    void animateTo(double target);
    void place();
    void applyTheme();
    void endPagePress(QObject* target);

    QPointer<QWidget> m_page;
    QWidget* m_panel;
    QPointer<QWidget> m_content;
    QVariantAnimation* m_animation;
    ui_kit::HorizontalDragTracker m_tracker{kDragSlop};
    QPointer<QObject> m_pressTarget;
    double m_progress = 0;
    double m_dragStartProgress = 0;
    double m_pressX = 0;
    bool m_open = false;
    bool m_edgeDragEnabled = true;
    bool m_sendingRelease = false;
    QColor m_scrim = Qt::black;
};

} // namespace mirt::shell
