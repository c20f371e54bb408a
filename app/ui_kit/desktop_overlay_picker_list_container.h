#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;

namespace mirt::ui_kit {

class PickerListFocusController;

// Wraps a picker's scrolling list and tells the focus controller when the mouse leaves the
// list and when the user scrolls it (wheel, scroll bar, keys; not programmatic jumps). Qt has
// no "scrolling stopped" notice: a short single shot restarted by every user scroll stands in,
// and a wheel's end phase ends the scroll at once. onFocusChanged runs when the controller
// moved the highlight.
class DesktopOverlayPickerListContainer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultScrollIdleMs = 120;

    DesktopOverlayPickerListContainer(PickerListFocusController* focusController,
                                      QAbstractScrollArea* list,
                                      std::function<int()> itemCount,
                                      std::function<void()> onFocusChanged,
                                      QWidget* parent = nullptr);

    [[nodiscard]] QAbstractScrollArea* list() const { return m_list; }
    [[nodiscard]] bool isScrollIdlePending() const { return m_idle.isActive(); }

    // Test hooks: the idle delay, and ending a running scroll now.
    void setScrollIdleDelay(int ms) { m_idle.setInterval(ms); }
    void finishUserScroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onUserScroll();
    void reportRowUnderPointer();

    PickerListFocusController* m_controller;
    QAbstractScrollArea* m_list;
    std::function<int()> m_itemCount;
    std::function<void()> m_onFocusChanged;
    QTimer m_idle;
};

} // namespace mirt::ui_kit
