#pragma once

#include "editor_tools/touch/primary_toolbar_items.h"
#include "editor_tools/touch/toolbar_page_layout.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace mirt::editor_tools {

class TouchToolButton;

// The accessory row's centre: its buttons cut into pages of the row's width, moved sideways by
// a finger and brought to rest on a page by the row's own snapping (a page on at 42 %, flings
// of several pages). A touch that does not move presses the button under it. Every page
// change is reported once the layout is done.
class PagedToolbarCentre final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDragSlop = 8;
    static constexpr int kSettleMs = 260;

    explicit PagedToolbarCentre(QWidget* parent = nullptr);

    // `svgFor`: the drawing of an item; `onPress`: an enabled button was pressed.
    void setItems(const QList<PrimaryToolbarItem>& items,
                  const std::function<QString(const PrimaryToolbarItem&)>& svgFor,
                  std::function<void(const PrimaryToolbarItem&)> onPress);

    [[nodiscard]] const QList<TouchToolButton*>& buttons() const { return m_buttons; }
    [[nodiscard]] const QList<PrimaryToolbarItem>& items() const { return m_items; }
    [[nodiscard]] ToolbarPageLayout pageLayout() const;
    [[nodiscard]] double scrollOffset() const { return m_offset; }
    [[nodiscard]] int currentPage() const { return m_page; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    // Jumps to an offset (kept within the pages) without snapping.
    void jumpTo(double offset);
    // A drag let go at `velocity` (pixels per second, positive forward): snaps to a page.
    void settle(double velocity);
    // Ends a running snap at its target (tests and screenshots).
    void finishAnimation();
    // Back to the first page, animated (a template session starts).
    void animateToStart();

signals:
    void pageMetricsChanged(int page, int pageCount);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();
    void reportMetrics();
    [[nodiscard]] double maxOffset() const;
    [[nodiscard]] TouchToolButton* buttonAt(QPointF local) const;
    void animateTo(double target);

    QWidget* m_strip;
    QList<TouchToolButton*> m_buttons;
    QList<PrimaryToolbarItem> m_items;
    std::function<void(const PrimaryToolbarItem&)> m_onPress;
    QVariantAnimation* m_animation;
    double m_offset = 0;
    int m_page = 0;
    int m_pageCount = 1;
    bool m_reportPending = false;
    // The finger on the strip.
    bool m_touching = false;
    bool m_dragging = false;
    QPointF m_touchStart;
    double m_offsetAtStart = 0;
    QPointF m_lastPoint;
    double m_velocity = 0;
    QElapsedTimer m_lastMove;
};

} // namespace mirt::editor_tools
