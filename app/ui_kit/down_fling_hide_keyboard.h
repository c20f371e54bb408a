#pragma once

#include "ui_kit/down_fling_close_helper.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace mirt::ui_kit {

// Watches raw presses and releases over a widget (the note list, the editor) without taking
// part in its gestures; a quick downward swipe removes the focus and hides the on-screen
// keyboard, after `onBeforeHide` (the editor closes its formatting toolbar there).
class DownFlingHideKeyboard final : public QObject {
    Q_OBJECT
public:
    // Lives as long as `child`.
    explicit DownFlingHideKeyboard(QWidget* child, std::function<void()> onBeforeHide = {},
                                   double minVelocity = DownFlingCloseHelper::kMinVelocity,
                                   double minDistance = DownFlingCloseHelper::kMinDistance);
    ~DownFlingHideKeyboard() override;

signals:
    void flung();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hide();

    QPointer<QWidget> m_child;
    std::function<void()> m_onBeforeHide;
    DownFlingCloseHelper m_helper;
};

} // namespace mirt::ui_kit
