#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace mirt::ui_kit {

// Scrolling of anchored lists: the mouse can drag the list like a finger (a drag that starts
// on a row scrolls and does not tap it), and scroll bars can be switched off. Qt draws no
// overscroll glow or bounce, so there is nothing to switch for that.
class AnchoredDropdownMenuScrollBehavior final : public QObject {
    Q_OBJECT
public:
    // Distance the mouse must travel before a press becomes a drag.
    static constexpr int kDragThreshold = 4;

    // Installs the behaviour on `area` (it lives as long as the area).
    static AnchoredDropdownMenuScrollBehavior* apply(QAbstractScrollArea* area,
                                                     bool scrollbars = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AnchoredDropdownMenuScrollBehavior(QAbstractScrollArea* area);

    QPointer<QAbstractScrollArea> m_area;
    QPointer<QWidget> m_pressed;
    QPoint m_pressGlobal;
    int m_pressScroll = 0;
    bool m_dragging = false;
    bool m_cancelling = false;
};

} // namespace mirt::ui_kit
